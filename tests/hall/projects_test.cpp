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

#include "core/config.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "hall/apply_project_window.h"
#include "hall/numbers.h"
#include "hall/project_chooser.h"
#include "hall/operator_mail.h"
#include "hall/project_application.h"
#include "hall/project_list.h"
#include "net/web_request.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/join.h"
#include "support/message_boxes.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

constexpr const char* kOperator = "operator@lanxi.test";

using testing::Join;

bool EndsWithQuestion(const std::string& box) { return box.size() > 3 && box.substr(box.size() - 3) == "/32"; }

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
    page = w.projects;
  }
  bool Open() {
    w.show();
    w.activateWindow();
    return QTest::qWaitFor([&] { return w.FirstActivationDone() && w.isEnabled(); }, 10000);
  }
  // Makes page 1 current as the user does; its load runs before this returns.
  void ShowPage() { QTest::mouseClick(w.frame.projectsButton.Get(), Qt::LeftButton); }
  std::string Row(const std::string& id) const {
    const int r = RowOf(page.projects, id);
    return r < 0 ? "<no row " + id + ">" : RowText(page.projects, r);
  }
  // Runs a command of the popup the list offers for row `row`.
  bool Popup(int row, const std::string& command) {
    page.projects.SetSelectedRow(row);
    auto menu = w.PopupFor(page.projects);
    return menu && menu->Run(command);
  }
};

}  // namespace

class ProjectsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  testing::MessageBoxRecorder boxes_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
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
    c.segmentHost = sim_->SegmentHost();
    SetAppConfig(c);
    WebRequest::SetExtraCaFile(sim_->CaFile());
    Timings().loadAnimationStepMs = 5;
  }
  void init() {
    sim_->Reset();
    LogIn();
    boxes_.Restart();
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

  // Page 1 becoming current loads the full list: every project of the
  // catalogue with its price, type word and mark, the hall disabled and the
  // bar shown meanwhile, the bar hidden at the end.
  void fullListOnPageChange() {
    Hall h;
    QVERIFY(h.Open());
    boxes_.probe = [&] { return std::string(); };
    std::string during;
    sim_->SetServiceDelayMs("project", 150);
    QTimer::singleShot(60, [&] {
      during = std::string(h.w.isEnabled() ? "hall on" : "hall off") + (h.page.loading.Visible() ? ", bar" : ", no bar");
    });
    h.ShowPage();
    sim_->SetServiceDelayMs("project", 0);
    QCOMPARE(during, std::string("hall off, bar"));
    QVERIFY(h.w.isEnabled());
    QVERIFY(!h.page.loading.Visible());
    QCOMPARE(h.page.projects.RowCount(), static_cast<int>(sim_->Projects().size()));
    QCOMPARE(h.Row("1000"), std::string("1000|淘宝|0.50|短信|√"));
    QCOMPARE(h.Row("1001"), std::string("1001|京东|0.40|短信|"));
    QCOMPARE(h.Row("1014"), std::string("1014|闲鱼发送号码|1.00|发短信|√"));
    QCOMPARE(h.Row("1016"), std::string("1016|微博发送验证|0.90|短信|"));  // "发送" alone is no sending project
    // Names whose GBK bytes hold "|" or a backslash arrive whole.
    for (const auto& p : sim_->Projects()) {
      if (p.name != "東方甄選" && p.name != "運動世界发送号码") continue;
      const std::string id = std::to_string(p.id);
      const std::string type = Contains(p.name, "发送号码") ? "发短信" : "短信";
      QCOMPARE(h.Row(id), id + "|" + p.name + "|" + p.price + "|" + type + "|");
    }
    QVERIFY(boxes_.Take().empty());
    const auto lists = Requests("liebiao_xm");
    QCOMPARE(lists.size(), size_t(1));
    QCOMPARE(Key(lists[0], "ss"), std::string());
    QCOMPARE(Key(lists[0], "lx"), std::string("1"));

    // A list request that fails leaves the list empty, shows no box, says
    // why in the status bar and gives the hall back; each view's next load
    // clears the reason.
    const std::vector<std::pair<const char*, std::function<void()>>> loads = {
        {"刷新(R)", [&] { QTest::mouseClick(h.page.refresh.Get(), Qt::LeftButton); }},
        {"搜索", [&] {
           h.page.searchText.SetText("淘宝");
           QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
         }},
        {"favourites", [&] {
           h.page.favouritesOnly.SetChecked(false);
           QTest::mouseClick(h.page.favouritesOnly.Get(), Qt::LeftButton);
         }},
    };
    for (const auto& [what, load] : loads) {
      sim_->SetServiceDown("project", true);
      load();
      sim_->SetServiceDown("project", false);
      QVERIFY2(h.page.projects.RowCount() == 0, what);
      QVERIFY2(StartsWith(h.page.failure.Text(), "网络连接失败："), (what + std::string(": ") + h.page.failure.Text()).c_str());
      QVERIFY(h.w.isEnabled());
      QVERIFY(!h.page.loading.Visible());
      load();
      QVERIFY2(h.page.projects.RowCount() > 0, what);
      QCOMPARE(h.page.failure.Text(), std::string());
    }
    QVERIFY(boxes_.Take().empty());
  }

  // The search sends the text as typed, whatever it holds, and lists the
  // result with the search's type words; an empty text asks for one.
  void search() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowPage();
    sim_->AddProject({2001, "A&B#1%/x 淘宝", "2.00", "AB"});
    struct Case {
      std::string text;
      std::vector<std::string> rows;  // expected rows, in order; empty: no row
      std::string box;
    };
    const std::vector<Case> cases = {
        {"淘宝", {"1000|淘宝|0.50|收短信|√", "1018|淘宝特价版|0.45|收短信|", "2001|A&B#1%/x淘宝|2.00|收短信|"}, ""},
        {"1014", {"1014|闲鱼发送号码|1.00|发短信|√"}, ""},
        {"&B#1%/x 淘", {"2001|A&B#1%/x淘宝|2.00|收短信|"}, ""},
        {"B#", {"2001|A&B#1%/x淘宝|2.00|收短信|"}, ""},
        {"%/", {"2001|A&B#1%/x淘宝|2.00|收短信|"}, ""},
        {"東方", {}, ""},  // filled below from the catalogue
        {"没有这个项目", {}, ""},
        {"", {}, "请输入搜索内容/32"},
    };
    for (Case c : cases) {
      if (c.text == "東方")
        for (const auto& p : sim_->Projects())
          if (Contains(p.name, "東方")) c.rows.push_back(std::to_string(p.id) + "|" + p.name + "|" + p.price + "|收短信|");
      sim_->ClearRequestLog();
      h.page.favouritesOnly.SetChecked(true);
      h.page.projects.AppendRow("stale");
      h.page.searchText.SetText(c.text);
      QTest::mouseClick(h.page.search.Get(), Qt::LeftButton);
      QCOMPARE(Join(boxes_.Take()), c.box);
      const auto sent = Requests("liebiao_xm");
      if (!c.box.empty()) {
        QVERIFY2(sent.empty(), "an empty search was sent");
        continue;
      }
      QCOMPARE(sent.size(), size_t(1));
      QCOMPARE(Key(sent[0], "ss"), c.text);  // intact: no key added, nothing cut
      std::vector<std::string> rows;
      for (int r = 0; r < h.page.projects.RowCount(); ++r) rows.push_back(RowText(h.page.projects, r));
      QCOMPARE(Join(rows, "\n"), Join(c.rows, "\n"));
      QVERIFY2(!h.page.favouritesOnly.Checked(), c.text.c_str());
      QVERIFY(h.w.isEnabled());
    }
  }

  // The check box switches to the favourites view; "刷新(R)" and the user's
  // unchecking both give the full list with the box unchecked; the popup
  // follows the box.
  void checkBoxAndRefresh() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowPage();
    const int all = h.page.projects.RowCount();
    QVERIFY(all > 300);
    QCOMPARE(h.w.PopupFor(h.page.projects).has_value(), false);  // no selection
    h.page.projects.SetSelectedRow(RowOf(h.page.projects, "1001"));
    QCOMPARE(h.w.PopupFor(h.page.projects)->Title(), std::string("短信收藏项目"));

    sim_->ClearRequestLog();
    QTest::mouseClick(h.page.favouritesOnly.Get(), Qt::LeftButton);
    QVERIFY(h.page.favouritesOnly.Checked());
    std::vector<std::string> rows;
    for (int r = 0; r < h.page.projects.RowCount(); ++r) rows.push_back(RowText(h.page.projects, r));
    QCOMPARE(Join(rows, "\n"), Join({"1000|淘宝|0.50|收短信|√", "1003|抖音|0.60|收短信|√", "1014|闲鱼发送号码|1.00|发短信|√"}, "\n"));
    QCOMPARE(Requests("xiangmu_ysc").size(), size_t(1));
    QVERIFY(Requests("liebiao_xm").empty());
    h.page.projects.SetSelectedRow(0);
    QCOMPARE(h.w.PopupFor(h.page.projects)->Title(), std::string("取消收藏项目"));

    QTest::mouseClick(h.page.refresh.Get(), Qt::LeftButton);
    QVERIFY(!h.page.favouritesOnly.Checked());
    QCOMPARE(h.page.projects.RowCount(), all);

    QTest::mouseClick(h.page.favouritesOnly.Get(), Qt::LeftButton);
    QCOMPARE(h.page.projects.RowCount(), 3);
    QTest::mouseClick(h.page.favouritesOnly.Get(), Qt::LeftButton);  // the user unchecks
    QVERIFY(!h.page.favouritesOnly.Checked());
    QCOMPARE(h.page.projects.RowCount(), all);
    QVERIFY(h.w.isEnabled());
    QVERIFY(boxes_.Take().empty());
  }

  // "收藏(S)" marks the row on success and says nothing; a refusal shows the
  // server's reply; a failed request shows why, never an empty box.
  // "取消收藏(A)" deletes the row on success; a refusal leaves it, silently.
  void addAndRemoveFavourites() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowPage();
    const int jd = RowOf(h.page.projects, "1001");
    QVERIFY(h.Popup(jd, "收藏(S)"));
    QCOMPARE(h.Row("1001"), std::string("1001|京东|0.40|短信|√"));
    QVERIFY(boxes_.Take().empty());
    QCOMPARE(sim_->Favourites("demo001"), (std::vector<int>{1000, 1003, 1014, 1001}));
    const auto added = Requests("xiangmu_shouchan");
    QCOMPARE(added.size(), size_t(1));
    QCOMPARE(Key(added[0], "id"), std::string("1001#c-京东#c-0.40"));

    const int taobao = RowOf(h.page.projects, "1000");  // already a favourite: refused
    QVERIFY(h.Popup(taobao, "收藏(S)"));
    QCOMPARE(Join(boxes_.Take()), std::string("该项目已在收藏列表中/32"));

    sim_->SetServiceDown("project", true);
    const int douyin = RowOf(h.page.projects, "1004");
    QVERIFY(h.Popup(douyin, "收藏(S)"));
    sim_->SetServiceDown("project", false);
    const auto boxes = boxes_.Take();
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY2(StartsWith(boxes[0], "网络连接失败：") && EndsWithQuestion(boxes[0]), boxes[0].c_str());
    QCOMPARE(h.Row("1004"), std::string("1004|美团|0.45|短信|"));

    // Removing, in the favourites view.
    QTest::mouseClick(h.page.favouritesOnly.Get(), Qt::LeftButton);
    QCOMPARE(h.page.projects.RowCount(), 4);
    std::string during;
    sim_->SetServiceDelayMs("project", 150);
    QTimer::singleShot(60, [&] { during = h.w.isEnabled() ? "hall on" : "hall off"; });
    QVERIFY(h.Popup(RowOf(h.page.projects, "1003"), "取消收藏(A)"));
    sim_->SetServiceDelayMs("project", 0);
    QCOMPARE(during, std::string("hall off"));
    QCOMPARE(RowOf(h.page.projects, "1003"), -1);
    QCOMPARE(h.page.projects.RowCount(), 3);
    QCOMPARE(sim_->Favourites("demo001"), (std::vector<int>{1000, 1014, 1001}));

    // Unreachable: the row stays, the status bar says why.
    sim_->SetServiceDown("project", true);
    QVERIFY(h.Popup(RowOf(h.page.projects, "1001"), "取消收藏(A)"));
    sim_->SetServiceDown("project", false);
    QVERIFY(RowOf(h.page.projects, "1001") >= 0);
    QVERIFY2(StartsWith(h.page.failure.Text(), "网络连接失败："), h.page.failure.Text().c_str());

    // The server no longer holds 1014 as a favourite: refused, row stays.
    sim_->ClearRequestLog();
    QCOMPARE(protocol::Request(protocol::Api::xiangmu_qxsc, protocol::LoggedInUrl(protocol::Api::xiangmu_qxsc, {"1014"})),
             std::string("取消收藏成功"));
    QVERIFY(h.Popup(RowOf(h.page.projects, "1014"), "取消收藏(A)"));
    QCOMPARE(Requests("xiangmu_qxsc").size(), size_t(2));
    QVERIFY(RowOf(h.page.projects, "1014") >= 0);
    QCOMPARE(h.page.failure.Text(), std::string());  // a refusal is no network failure
    QVERIFY(boxes_.Take().empty());
    QVERIFY(h.w.isEnabled());
    QVERIFY(!h.page.loading.Visible());
  }

  // The checks before any request, in order, each with its message; a check
  // that fails sends nothing.
  void applicationChecks() {
    struct Case {
      const char* balance;
      std::string name, sms;
      std::string message;
    };
    const std::string sms = "【新站点】您的验证码是123456，5分钟内有效。";
    const std::vector<Case> cases = {
        {"19.90", "", "", "余额小于20不能自助添加项目"},
        {"abc", "新站点", sms, "余额小于20不能自助添加项目"},
        {"20", "", sms, "请输入项目名"},
        {"20.00", "新站点", "", "短信内容不能为空"},
        {"100", "新站点", "您的验证码是123456", "请复制完整的短信内容"},
        {"100", "新站点", "[新站点]您的验证码是123456", "请复制完整的短信内容"},
        {"100", "新站点", "【新站点您的验证码是123456", "请复制完整的短信内容"},  // no "】": no signature
        {"100", "新站点", "【】您的验证码是123456", "请复制完整的短信内容"},
        {"100", "x", "【联通营业厅】验证码1", "不支持添加联通项目"},
        {"100", "x", "【移动】验证码1", "不支持添加移动项目"},
        {"100", "x", "【电信】验证码1", "不支持添加电信项目"},
        {"100", "x", "【国家反诈中心】验证码1", "不支持添加国家项目"},
        {"100", "x", "【腾讯】验证码1", "不支持添加腾讯项目"},
        {"100", "x", "【移动联通】验证码1", "不支持添加移动项目"},  // the order of the prefixes
    };
    for (const Case& c : cases) {
      SetLoginBalance(c.balance);
      sim_->ClearRequestLog();
      const ApplicationResult r = SubmitApplication(c.name, c.sms, [](auto&&...) { return std::string("unused"); });
      QCOMPARE(r.message, c.message);
      QVERIFY(!r.accepted);
      QVERIFY2(r.mailFailure.empty(), "a refused application was mailed");
      QVERIFY2(sim_->RequestLog().empty(), c.sms.c_str());
    }
    QCOMPARE(ApplicationKeyword("前【岚汐】中【二】"), std::string("岚汐"));
    QCOMPARE(CheckApplication("20", "x", "【大腾讯】1"), std::string());  // 腾讯 not at the start
  }

  // The window: a duplicate is named by the last matching project; an
  // accepted application is recorded by the server, mailed to the operator
  // and closes the window; a refusal keeps it with its contents.
  void applicationWindow() {
    struct Case {
      const char* what;
      std::string name, sms;
      double serverBalance;         // the server's own check
      bool mailDown;
      std::string box;              // the window's message
      bool recorded;                // the server keeps an application
      bool mailed;                  // the operator mail arrived
      bool open;                    // the window is still open
      std::string status;           // how the status line starts; empty: no line
    };
    const std::string longSms = "【长短信】" + std::string(10000, 'x') + "验证码123456";
    const std::vector<Case> cases = {
        {"duplicate", "淘宝", "【淘宝】您的验证码是1234", 100, false, "项目已经存在，请勿重新添加，项目ID：1018/0", false, false, true, ""},
        {"accepted", "新站点 & 名#1", "您好【新站点】验证码5678，勿告诉他人", 100, false, "申请成功/0", true, true, false, ""},
        {"refused by the server", "新站点", "【新站点】验证码5678", 5, false, "申请失败/0", false, true, true, ""},
        {"mail server down", "新站点", "【新站点】验证码5678", 100, true, "申请成功/0", true, false, false, apply_text::kMailFailed},
        {"ten thousand characters", "长短信", longSms, 100, false, "申请成功/0", true, true, false, ""},
        {"server unreachable", "新站点", "【新站点】验证码5678", 100, false, "申请失败/0", false, true, true, "网络连接失败："},
        // Only "添加成功" exactly counts as accepted.
        {"reply with a full stop", "新站点", "【新站点】验证码5678", 100, false, "申请失败/0", false, true, true, ""},
        // The duplicate check gets no answer (its short time-out), the application does: the status line says why
        // nothing was checked.
        {"duplicate check times out", "新站点", "【新站点】验证码5678", 100, false, "申请成功/0", true, true, false,
         "网络连接失败："},
    };
    for (const Case& c : cases) {
      sim_->Reset();
      LogIn();
      sim_->SetBalance("demo001", c.serverBalance);
      sim_->SetServiceDown("mail", c.mailDown);
      const bool unreachable = std::string(c.what) == "server unreachable";
      sim_->SetServiceDown("project", unreachable);
      const Timing savedTimings = Timings();
      if (std::string(c.what) == "reply with a full stop") sim_->SetRawReply("yhsqxm", "添加成功。");
      if (std::string(c.what) == "duplicate check times out") {
        Timings().hallRequestMs = 300;  // the check's time-out; the application waits longer
        Timings().accountRequestMs = 15000;
        sim_->SetServiceDelayMs("project", 1500);
      }
      std::vector<std::string> statusLines;
      ApplyProjectWindow::Options o;
      o.statusLine = [&](const std::string& t) { statusLines.push_back(t); };
      auto* w = new ApplyProjectWindow(o);
      w->setAttribute(Qt::WA_DeleteOnClose);
      QPointer<ApplyProjectWindow> alive(w);
      w->show();
      w->projectName.SetText(c.name);
      w->smsText.SetText(c.sms);
      QTest::mouseClick(w->submit.Get(), Qt::LeftButton);
      sim_->SetServiceDown("mail", false);
      sim_->SetServiceDown("project", false);
      sim_->SetServiceDelayMs("project", 0);
      Timings() = savedTimings;
      QCOMPARE(Join(boxes_.Take()), c.box);
      QTest::qWait(0);
      QVERIFY2(bool(alive) == c.open, c.what);
      if (alive) {
        QCOMPARE(w->projectName.Text(), c.name);
        QCOMPARE(w->smsText.Text(), c.sms);
        QVERIFY(w->submit.Enabled());
        delete w;
      }

      const auto apps = sim_->Applications();
      QVERIFY2(apps.size() == (c.recorded ? 1u : 0u), c.what);
      if (c.recorded) {
        QCOMPARE(apps[0].account, std::string("demo001"));
        QCOMPARE(apps[0].projectName, c.name);
        QCOMPARE(apps[0].keyword, ApplicationKeyword(c.sms));
      }
      // The first status line clears an old one; at most one more says what failed.
      QVERIFY2(!statusLines.empty() && statusLines[0].empty(), c.what);
      statusLines.erase(statusLines.begin());
      QCOMPARE(statusLines.size(), size_t(c.status.empty() ? 0 : 1));
      if (!c.status.empty())
        QVERIFY2(StartsWith(statusLines[0], c.status) && statusLines[0].size() > c.status.size(),
                 statusLines[0].c_str());
      const auto mails = sim_->Mails();
      QVERIFY2(mails.size() == (c.mailed ? 1u : 0u), c.what);
      if (c.mailed) {
        QCOMPARE(mails[0].subject, std::string("申请项目"));
        QCOMPARE(ReplaceAll(mails[0].body, "\r\n", "\n"),
                 "用户名：demo001\n项目名称：" + c.name + "\n短信内容：" + c.sms);
        QCOMPARE(Join(mails[0].to), std::string(kOperator));
        QVERIFY(mails[0].tls);
      }
      if (unreachable) continue;  // the simulator saw no request

      const auto asked = Requests("liebiao_xm");
      QCOMPARE(asked.size(), size_t(1));
      QCOMPARE(Key(asked[0], "ss"), ApplicationKeyword(c.sms));  // without the brackets
      const auto applied = Requests("yhsqxm");
      QCOMPARE(applied.size(), size_t(c.box == "项目已经存在，请勿重新添加，项目ID：1018/0" ? 0 : 1));
      if (!applied.empty()) {
        QCOMPARE(Key(applied[0], "gjz"), "【" + ApplicationKeyword(c.sms) + "】");
        QCOMPARE(Key(applied[0], "xmmc"), c.name);
      }

    }
  }

  // Favourites starred and unstarred on page 1 fill the project chooser of
  // page 0 after its "刷新" (not before).
  void favouritesReachTheChooser() {
    HallWindow w;
    AttachNumbers(w);
    AttachProjects(w);
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return w.FirstActivationDone() && w.Threads().Running() == 2 && w.isEnabled(); },
                            10000));
    const std::vector<std::string> before = w.numbers.chooser.Items();
    QCOMPARE(Join(before, "\n"), std::string("[1003]抖音 - [价格]：0.60\n[1000]淘宝 - [价格]：0.50"));

    QTest::mouseClick(w.frame.projectsButton.Get(), Qt::LeftButton);
    const ProjectsPage& p = w.projects;
    p.projects.SetSelectedRow(RowOf(p.projects, "1001"));
    QVERIFY(w.PopupFor(p.projects)->Run("收藏(S)"));
    QTest::mouseClick(p.favouritesOnly.Get(), Qt::LeftButton);
    p.projects.SetSelectedRow(RowOf(p.projects, "1003"));
    QVERIFY(w.PopupFor(p.projects)->Run("取消收藏(A)"));
    QCOMPARE(w.numbers.chooser.Items(), before);  // untouched until its "刷新"

    QTest::mouseClick(w.frame.receiveSmsButton.Get(), Qt::LeftButton);
    const int running = w.Threads().Running();
    QTest::mouseClick(w.numbers.refreshChooser.Get(), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return w.Threads().Running() == running && w.isEnabled(); }, 10000));
    QCOMPARE(Join(w.numbers.chooser.Items(), "\n"), std::string("[1001]京东 - [价格]：0.40\n[1000]淘宝 - [价格]：0.50"));
    QVERIFY(boxes_.Take().empty());
    w.Threads().StopAll();
  }

  // While the server is asked the button says so and takes no clicks; a
  // close asked for meanwhile waits for the submission's end: the message is
  // shown, then the window closes.
  void closeDuringSubmission() {
    SetLoginBalance("100");
    sim_->SetBalance("demo001", 5);  // the server refuses: the window would stay
    auto* w = new ApplyProjectWindow({});
    w->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ApplyProjectWindow> alive(w);
    w->show();
    w->projectName.SetText("新站点");
    w->smsText.SetText("【新站点】验证码5678");
    boxes_.probe = [&] { return std::string(alive && alive->isVisible() ? "window open" : "window gone"); };
    sim_->SetServiceDelayMs("project", 200);
    std::string during;
    QTimer::singleShot(60, w, [w, &during] {
      during = w->submit.Text() + (w->submit.Enabled() ? " on" : " off");
      w->close();
    });
    QTest::mouseClick(w->submit.Get(), Qt::LeftButton);
    sim_->SetServiceDelayMs("project", 0);
    QCOMPARE(during, std::string("正在提交… off"));
    QCOMPARE(Join(boxes_.Take()), std::string("申请失败/0 window open"));
    QVERIFY(QTest::qWaitFor([&] { return !alive; }, 5000));
  }

  // "自己添加项目" opens the window modally over the hall with the design's
  // texts; closing it returns to the hall.
  void openedModallyFromTheHall() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowPage();
    std::string seen;
    QTimer::singleShot(0, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* w = qobject_cast<ApplyProjectWindow*>(top);
        if (!w || !w->isVisible()) continue;
        seen = w->windowTitle().toStdString() + "|" + (w->isModal() ? "modal" : "modeless") + "|" +
               w->submit.Text() + "|" + w->smsCaption.Text() + "|" + w->nameCaption.Text() + "|" +
               (w->notice.Text() == ReplaceAll(apply_text::kNotice, "\r\n", "\n") ? "notice" : "wrong notice") + "|" +
               (qobject_cast<QPlainTextEdit*>(w->smsText.Widget()) ? "multi-line" : "single-line");
        w->close();
      }
    });
    QTest::mouseClick(h.page.applyProject.Get(), Qt::LeftButton);
    QCOMPARE(seen, std::string("申请项目|modal|提交项目|短信内容：|项目名称：|notice|multi-line"));
    QVERIFY(h.w.isEnabled());
  }
};

QTEST_MAIN(ProjectsTest)
#include "projects_test.moc"
