// Page 1 of the service hall and the project application, end to end: the
// real HallWindow and ApplyProjectWindow on the offscreen platform against
// the platform simulator on loopback (its API, its request log and its mail
// sink).
#include "hall/projects.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <mutex>

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "hall/apply_project_window.h"
#include "hall/operator_mail.h"
#include "hall/project_application.h"
#include "hall/project_list.h"
#include "net/web_request.h"
#include "protocol/request.h"
#include "simulator.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace QTest {
template <>
inline char* toString(const std::string& s) {
  return qstrdup(s.c_str());
}
}  // namespace QTest

namespace {

constexpr const char* kOperator = "operator@lanxi.test";

// Message boxes shown while a test runs, each kept as "text/style" and
// followed by what `probe` saw at that moment.
struct Boxes {
  std::mutex mutex;
  std::vector<std::string> texts;
  std::function<std::string()> probe;
  void Install() {
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      std::string seen = text + "/" + std::to_string(style);
      if (probe) seen += " " + probe();
      std::lock_guard lock(mutex);
      texts.push_back(seen);
      return int(ui::Ok);
    });
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(texts, {});
  }
};

std::string Join(const std::vector<std::string>& v, const char* sep = ",") {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : sep) + s;
  return out;
}

// One row of the project list as "id|name|price|type|mark".
std::string RowText(const ui::ReportList& list, int row) { return Join(list.Row(row), "|"); }

// The row whose id column is `id`, -1 when none.
int RowOf(const ui::ReportList& list, const std::string& id) {
  for (int r = 0; r < list.RowCount(); ++r)
    if (list.CellText(r, projcol::kId) == id) return r;
  return -1;
}

// The hall of the logged-in user with page 1 attached.
struct Hall {
  HallWindow w;
  ProjectsPage page;
  Hall() {
    AttachProjects(w);
    page = ProjectsPage::Of(w);
  }
  bool Open() {
    w.show();
    w.activateWindow();
    return QTest::qWaitFor([&] { return w.FirstActivationDone() && w.isEnabled(); }, 10000);
  }
  // Makes page 1 current as the user does; its load runs before this returns.
  void ShowPage() { QTest::mouseClick(w.超级按钮_项目列表.Get(), Qt::LeftButton); }
  std::string Row(const std::string& id) const {
    const int r = RowOf(page.list, id);
    return r < 0 ? "<no row " + id + ">" : RowText(page.list, r);
  }
  // Runs a command of the popup the list offers for row `row`.
  bool Popup(int row, const std::string& command) {
    page.list.SetSelectedRow(row);
    auto menu = w.PopupFor(page.list);
    return menu && menu->Run(command);
  }
};

}  // namespace

class ProjectsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  Boxes boxes_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    std::vector<sim::LoggedRequest> out;
    for (auto& r : sim_->RequestLog())
      if (r.endpoint == endpoint) out.push_back(r);
    return out;
  }
  static std::string Key(const sim::LoggedRequest& r, const std::string& key) {
    auto it = r.query.find(key);
    return it == r.query.end() ? "<missing " + key + ">" : it->second;
  }
  void LogIn(const std::string& account = "demo001", const std::string& password = "demo123456") {
    LoginState s;
    s.apiHost = sim_->ApiHost();
    s.bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    const std::string reply =
        protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, account, password), 15000);
    QVERIFY2(FillLoginState(s, account, password, reply), reply.c_str());
    CurrentLogin().Set(s);
  }
  void SetLoginBalance(const std::string& balance) {
    CurrentLogin().Update([&](LoginState& s) { s.balance = balance; });
  }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    Config c = AppConfig();
    c.smtpHost = "127.0.0.1";
    c.smtpPort = sim_->SmtpPort();
    c.smtpUser = "noreply@lanxi.test";
    c.smtpPassword = "abcdefghijklmnop";
    c.mailRecipient = kOperator;
    c.extraCaFile = sim_->CaFile();
    SetAppConfig(c);
    WebRequest::SetExtraCaFile(sim_->CaFile());
    Timings().loadAnimationStepMs = 5;
  }
  void init() {
    sim_->Reset();
    LogIn();
    boxes_.probe = nullptr;
    boxes_.Take();
    boxes_.Install();
  }
  void cleanup() { ui::SetMessageBoxHandler(nullptr); }

  // Rows of list replies: type words and marks per view, and the records each
  // view leaves out, from replies the server might send.
  void rowsOfReplies() {
    using V = ProjectView;
    struct Case {
      const char* what;
      std::string reply;
      V view;
      std::vector<std::string> rows;  // "id|name|price|type|mark"
    };
    const std::vector<Case> cases = {
        {"full list: types and marks", "1000#c-淘宝#c-0.50#c-x#c-1#c+1014#c-闲鱼发送号码#c-1.00#c-x#c-0", V::FullList,
         {"1000|淘宝|0.50|短信|√", "1014|闲鱼发送号码|1.00|发短信|"}},
        {"search: receiving projects are 收短信", "1000#c-淘宝#c-0.50#c-x#c-0#c+1014#c-闲鱼发送号码#c-1.00#c-x#c-1",
         V::Search, {"1000|淘宝|0.50|收短信|", "1014|闲鱼发送号码|1.00|发短信|√"}},
        {"favourites: every row marked", "1000#c-淘宝#c-0.50#c+1014#c-闲鱼发送号码#c-1.00#c-x#c-0", V::Favourites,
         {"1000|淘宝|0.50|收短信|√", "1014|闲鱼发送号码|1.00|发短信|√"}},
        {"field 5 empty or other than 0 is a favourite",
         "1#c-a#c-1#c-x#c-#c-y#c+2#c-b#c-1#c-x#c-00#c+3#c-c#c-1#c-x#c-0", V::FullList,
         {"1|a|1|短信|√", "2|b|1|短信|√", "3|c|1|短信|"}},
        {"an empty last field is no field", "1#c-a#c-1#c-x#c-", V::FullList, {}},
        {"four fields are too few for a list", "1001#c-京东#c-0.40#c-x#c+1003#c-抖音#c-0.60#c-x#c-0", V::FullList,
         {"1003|抖音|0.60|短信|"}},
        {"three fields are enough for favourites", "1001#c-京东#c-0.40#c+1003#c-抖音", V::Favourites,
         {"1001|京东|0.40|收短信|√"}},
        {"blanks are removed, '|' in a name kept", "1000#c-淘 宝|特价#c- 0.50#c-x#c-0", V::Search,
         {"1000|淘宝|特价|0.50|收短信|"}},
        {"empty fields stay empty", "#c-#c-#c-#c-0", V::FullList, {"|||短信|"}},
        {"empty reply", "", V::FullList, {}},
        {"a refusal text is no record", "账号或密码错误", V::Favourites, {}},
        {"a final separator adds nothing", "1000#c-淘宝#c-0.50#c-x#c-0#c+", V::FullList, {"1000|淘宝|0.50|短信|"}},
    };
    for (const Case& c : cases) {
      std::vector<std::string> got;
      for (const ProjectRow& r : ProjectRows(c.reply, c.view))
        got.push_back(r.id + "|" + r.name + "|" + r.price + "|" + r.type + "|" + r.mark);
      QVERIFY2(Join(got, "\n") == Join(c.rows, "\n"), (std::string(c.what) + ": got\n" + Join(got, "\n")).c_str());
    }
  }
};

QTEST_MAIN(ProjectsTest)
#include "projects_test.moc"
