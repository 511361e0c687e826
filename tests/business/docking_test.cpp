// The docking pages end to end: the real HallWindow on the offscreen
// platform against the platform simulator on loopback. Page 2 lists, joins,
// pauses, resumes, deletes and copies the user's docking codes; page 3 loads
// the published entries on a worker, searches them by project and joins one.
#include "business/docking.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QTableWidget>
#include <QtTest>
#include <memory>
#include <mutex>

#include "business/docking_rows.h"
#include "core/gbk.h"
#include "core/text.h"
#include "core/timing.h"
#include "hall/projects.h"
#include "simulator.h"
#include "support/join.h"
#include "support/hall_fixture.h"
#include "support/message_boxes.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"

using namespace lanxi;

namespace {

using Rows = std::vector<std::vector<std::string>>;

using testing::Join;

std::string Show(const Rows& rows) {
  std::string out;
  for (const auto& r : rows) out += Join(r, "|") + "\n";
  return out;
}

using Boxes = lanxi::testing::MessageBoxRecorder;

// A record of the docking-list replies: status, code, project, price,
// merchant, supply and `fields` fields in all.
std::string Record(const std::string& status, const std::string& code, const std::string& project,
                   const std::string& supply = "可用:1/在线:1", int fields = 9) {
  const std::string all[] = {status, code, project, "0.50", "卡商", supply, "1000", "2026-10-01", "专属对接"};
  std::string out;
  for (int i = 0; i < fields; ++i) out += (i ? "#c-" : "") + all[i];
  return out;
}

std::string Records(const std::vector<std::string>& records) { return Join(records, "#c+"); }

// Calls `onShow` each time the watched widget is shown.
class ShowWatcher : public QObject {
 public:
  explicit ShowWatcher(std::function<void()> onShow) : onShow_(std::move(onShow)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) onShow_();
    return false;
  }

 private:
  std::function<void()> onShow_;
};

struct Hall {
  HallWindow w;
  ui::ReportList own;
  ui::ReportList pub;
  Hall() {
    AttachDocking(w);
    own = w.exclusiveDocking.dockings;
    pub = w.publicDocking.dockings;
  }
  ~Hall() { w.Threads().StopAll(); }
  bool Open() {
    w.show();
    w.activateWindow();
    return QTest::qWaitFor([&] { return w.FirstActivationDone(); }, 10000);
  }
  static Rows RowsOf(const ui::ReportList& list) {
    Rows rows;
    for (int r = 0; r < list.RowCount(); ++r) rows.push_back(list.Row(r));
    return rows;
  }
  static std::vector<std::string> Codes(const ui::ReportList& list) {
    std::vector<std::string> out;
    for (int r = 0; r < list.RowCount(); ++r) out.push_back(list.CellText(r, dockcol::kCode));
    return out;
  }
  int RowOf(const ui::ReportList& list, const std::string& code) const {
    for (int r = 0; r < list.RowCount(); ++r)
      if (list.CellText(r, dockcol::kCode) == code) return r;
    return -1;
  }
  // Page 2 through its large button (the page change loads the list).
  void ShowOwn() {
    w.frame.pages.SetCurrentPage(kPageReceiveSms);
    QTest::mouseClick(w.frame.exclusiveDockingButton.Get(), Qt::LeftButton);
  }
  // Page 3 through its large button; waits for the load's worker.
  bool ShowPublic() {
    w.frame.pages.SetCurrentPage(kPageReceiveSms);
    QTest::mouseClick(w.frame.publicDockingButton.Get(), Qt::LeftButton);
    return Settled();
  }
  // Every load finished and its last step on the window done. A finished
  // worker's steps are all queued by then; they are run here before the
  // hall's state counts (a busy machine may end the worker before the GUI
  // thread got to its first step).
  bool Settled(int ms = 20000) {
    return QTest::qWaitFor(
        [&] {
          if (w.Threads().Running() != 0) return false;
          QCoreApplication::sendPostedEvents();
          return w.Threads().Running() == 0 && w.isEnabled();
        },
        ms);
  }
  std::string State() const {
    return std::string(w.isEnabled() ? "on" : "off") + (w.exclusiveDocking.loading.Visible() ? "+bar3" : "") +
           (w.publicDocking.loading.Visible() ? "+bar7" : "");
  }
  // The popup a right click in `list` opens now, as "title:item,item".
  std::string Popup(const ui::ReportList& list) {
    auto menu = w.PopupFor(list);
    return menu ? menu->Title() + ":" + Join(menu->CommandTexts()) : "none";
  }
  bool Run(const ui::ReportList& list, const std::string& command) {
    auto menu = w.PopupFor(list);
    return menu && menu->Run(command);
  }
};

}  // namespace

class DockingTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  Boxes boxes_;
  Timing saved_;

  std::vector<sim::LoggedRequest> Requests(const std::string& endpoint) const {
    return lanxi::testing::RequestsTo(*sim_, endpoint);
  }
  std::vector<std::string> SentCodes(const std::string& endpoint) const {
    std::vector<std::string> out;
    for (auto& r : Requests(endpoint)) out.push_back(r.query.count("d") ? r.query.at("d") : "<no d>");
    return out;
  }
  void LogIn() {
    const std::string why = testing::LogInDemoUser(*sim_);
    QVERIFY2(why.empty(), why.c_str());
  }
  // Seeded dockings by project id.
  sim::DockingInfo DockingOf(int projectId) const {
    for (const auto& d : sim_->Dockings())
      if (d.projectId == projectId) return d;
    return {};
  }
  std::string CodeOf(int projectId) const { return DockingOf(projectId).code; }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    saved_ = Timings();
    Timings().loadAnimationStepMs = 5;
    Timings().publicDockingAnimationStepMs = 5;
  }
  void cleanupTestCase() { Timings() = saved_; }
  void init() {
    sim_->Reset();
    LogIn();
    boxes_.Restart();
  }
  void cleanup() { ui::SetMessageBoxHandler(nullptr); }

  // Page 2 loads on its page change: one row per record of more than 8
  // fields, the type rule, the bar and the hall state, no message.
  void exclusiveListLoads() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(!h.w.exclusiveDocking.loading.Visible());
    h.ShowOwn();
    QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPageExclusiveDocking));
    const Rows want = {{CodeOf(1003), "[1003]抖音", "0.60", "收短信", "正常", "可用:5/在线:9"},
                       {CodeOf(1005), "[1005]支付宝", "0.80", "收短信", "暂停", "可用:2/在线:2"},
                       {CodeOf(1000), "[1000]淘宝", "0.50", "收短信", "正常", "可用:12/在线:30"}};
    QCOMPARE(Show(Hall::RowsOf(h.own)), Show(want));
    QCOMPARE(h.State(), std::string("on"));
    QCOMPARE(h.w.exclusiveDocking.loading.Position(), 100);
    QVERIFY(boxes_.Take().empty());

    struct Case {
      const char* name;
      std::string reply;
      Rows rows;
    } cases[] = {
        {"8 fields are skipped, 9 shown",
         Records({Record("正常", "CODE-EIGHT-FIELDS", "甲", "可用:1/在线:1", 8),
                  Record("正常", "CODE-NINE-FIELDS", "乙", "可用:1/在线:1", 9)}),
         {{"CODE-NINE-FIELDS", "乙", "0.50", "收短信", "正常", "可用:1/在线:1"}}},
        {"send projects, the marker at the start, odd status, empty supply",
         Records({Record("审核中", "CODE-SEND-PROJECT", "[1014]闲鱼(发送短信)", ""),
                  Record("暂停", "CODE-MARKER-FIRST", "(发送短信)微博", "可用:0/在线:0")}),
         {{"CODE-SEND-PROJECT", "[1014]闲鱼", "0.50", "发短信", "审核中", ""},
          {"CODE-MARKER-FIRST", "", "0.50", "发短信", "暂停", "可用:0/在线:0"}}},
        {"an empty reply", "", {}},
        {"a refusal", "账号或密码错误", {}},
    };
    for (const auto& c : cases) {
      sim_->SetRawReply("yh_zs_lb", c.reply);
      QVERIFY(h.Run(h.own, "刷新(Q)") || h.Run(h.own, "刷新(W)") || h.Run(h.own, "刷新(K)"));
      QVERIFY2(Show(Hall::RowsOf(h.own)) == Show(c.rows),
               (c.name + std::string(":\n") + Show(Hall::RowsOf(h.own))).c_str());
      QVERIFY2(h.State() == "on", c.name);
      QVERIFY2(boxes_.Take().empty(), c.name);
    }
  }

  // The popup follows the selected row; "暂停对接(Z)" on a row whose status is
  // neither "正常" nor "暂停" does nothing at all.
  void exclusivePopupsByRow() {
    QVERIFY(sim_->SetDockingStatus("demo001", CodeOf(1002), "审核中"));
    Hall h;
    QVERIFY(h.Open());
    h.ShowOwn();
    QCOMPARE(h.own.RowCount(), 4);
    struct Case {
      int projectId;  // 0: no selection
      const char* popup;
    } cases[] = {
        {0, "专属刷新:刷新(Q)"},
        {1003, "暂停对接:复制对接码,暂停对接(Z),删除对接(H),刷新(W)"},
        {1005, "恢复对接:复制对接码(Y),恢复对接码(H),删除对接码(P),刷新(K)"},
        {1002, "暂停对接:复制对接码,暂停对接(Z),删除对接(H),刷新(W)"},
    };
    for (const auto& c : cases) {
      h.own.SetSelectedRow(c.projectId ? h.RowOf(h.own, CodeOf(c.projectId)) : -1);
      QCOMPARE(h.Popup(h.own), std::string(c.popup));
    }
    h.own.SetSelectedRow(h.RowOf(h.own, CodeOf(1002)));
    sim_->ClearRequestLog();
    QVERIFY(h.Run(h.own, "暂停对接(Z)"));
    QVERIFY(boxes_.Take().empty());
    QVERIFY(Requests("yh_zs_fhzt").empty());
    QCOMPARE(h.own.CellText(h.RowOf(h.own, CodeOf(1002)), dockcol::kStatus), std::string("审核中"));
  }

  // Join by code: the 12-byte rule, trimming, codes that need escaping reach
  // the server intact, the list reloads after a success and the edit keeps
  // its text; a refusal shows the reply.
  void joinByCode() {
    const std::vector<std::string> odd = {"A&B=C#D/E F 1234", "岚汐对接码一二", "中文 & 符号#/混合码"};
    for (const auto& code : odd) {
      sim::DockingInfo d;
      d.code = code;
      d.projectId = 1001;
      d.available = 1;
      d.online = 1;
      sim_->AddDocking(d);
    }
    Hall h;
    QVERIFY(h.Open());
    h.ShowOwn();
    struct Case {
      std::string typed;
      std::string sent;  // empty: nothing sent
      std::string box;   // empty: no message
    } cases[] = {
        {"ABCDEFGHIJKL", "", "对接码输入错误/32"},
        {"   ABCDEFGHIJKL   ", "", "对接码输入错误/32"},
        {"岚汐对接码一", "", "对接码输入错误/32"},
        {" ABCDEFGHIJKLM ", "ABCDEFGHIJKLM", "对接码不存在/32"},
        {odd[0], odd[0], ""},
        {"  " + odd[1] + "  ", odd[1], ""},
        {odd[2], odd[2], ""},
        {odd[2], odd[2], "您已加入该对接码，请勿重复加入/32"},
    };
    for (const auto& c : cases) {
      sim_->ClearRequestLog();
      h.w.exclusiveDocking.code.SetText(c.typed);
      QTest::mouseClick(h.w.exclusiveDocking.join.Get(), Qt::LeftButton);
      const auto boxes = boxes_.Take();
      QVERIFY2(Join(boxes) == c.box, (c.typed + ": " + Join(boxes)).c_str());
      QCOMPARE(Join(SentCodes("yh_zs_jr")), c.sent);
      QCOMPARE(h.w.exclusiveDocking.code.Text(), c.typed);
      const bool joined = c.box.empty() && !c.sent.empty();
      QVERIFY2(Requests("yh_zs_lb").size() == (joined ? 1u : 0u), c.typed.c_str());
      if (joined) QVERIFY2(h.RowOf(h.own, c.sent) >= 0, Show(Hall::RowsOf(h.own)).c_str());
      QCOMPARE(h.State(), std::string("on"));
    }
    QCOMPARE(h.own.RowCount(), 6);
  }

  // Pause, resume and delete: the 12-byte rule with its own message for
  // each, the questions, the status cell or the row changed without a
  // reload, the server's refusal shown.
  void pauseResumeDelete() {
    Hall h;
    QVERIFY(h.Open());
    // A list with a 12-byte and a 13-byte code the server does not know.
    sim_->SetRawReply("yh_zs_lb",
                      Records({Record("正常", "ABCDEFGHIJKL", "甲"), Record("暂停", "ABCDEFGHIJKLM", "乙")}));
    h.ShowOwn();
    QCOMPARE(h.own.RowCount(), 2);
    struct Refusal {
      int row;
      const char* command;
      const char* box;
    } refusals[] = {
        {-1, "deleteButton", "请选择要删除的对接/32"},
        {0, "暂停对接(Z)", "操作对接失败/32"},
        {0, "删除对接(H)", "请选择要删除的对接/32"},
        {0, "deleteButton", "请选择要删除的对接/32"},
        {1, "恢复对接码(H)", "恢复对接码/4,操作失败，您未加入该对接码/32"},
        {1, "删除对接码(P)", "删除对接/4,删除失败，您未加入该对接码/32"},
    };
    for (const auto& c : refusals) {
      h.own.SetSelectedRow(c.row);
      if (std::string(c.command) == "deleteButton")
        QTest::mouseClick(h.w.exclusiveDocking.remove.Get(), Qt::LeftButton);
      else
        QVERIFY2(h.Run(h.own, c.command), c.command);
      QCOMPARE(Join(boxes_.Take()), std::string(c.box));
      QCOMPARE(h.own.RowCount(), 2);
    }
    // A 12-byte code picked by the row with the resume menu: sent neither.
    sim_->SetRawReply("yh_zs_lb", Records({Record("暂停", "ABCDEFGHIJKL", "甲")}));
    QVERIFY(h.Run(h.own, "刷新(Q)") || h.Run(h.own, "刷新(W)") || h.Run(h.own, "刷新(K)"));
    h.own.SetSelectedRow(0);
    sim_->ClearRequestLog();
    QVERIFY(h.Run(h.own, "恢复对接码(H)"));
    QCOMPARE(Join(boxes_.Take()), std::string("操作对接失败/32"));
    QVERIFY(Requests("yh_zs_fhzt").empty());
    sim_->SetRawReply("yh_zs_lb", std::nullopt);

    // The seeded entries: 1003 正常, 1005 暂停, 1000 正常.
    QVERIFY(h.Run(h.own, "刷新(W)") || h.Run(h.own, "刷新(K)") || h.Run(h.own, "刷新(Q)"));
    QCOMPARE(h.own.RowCount(), 3);
    sim_->ClearRequestLog();
    boxes_.answer = ui::No;
    h.own.SetSelectedRow(0);
    QVERIFY(h.Run(h.own, "暂停对接(Z)"));
    QCOMPARE(Join(boxes_.Take()), std::string("暂停对接/4"));
    QVERIFY(Requests("yh_zs_fhzt").empty());

    boxes_.answer = ui::Yes;
    QVERIFY(h.Run(h.own, "暂停对接(Z)"));
    QCOMPARE(Join(boxes_.Take()), std::string("暂停对接/4"));
    QCOMPARE(Join(SentCodes("yh_zs_fhzt")), CodeOf(1003));
    QCOMPARE(h.own.CellText(0, dockcol::kStatus), std::string("暂停"));
    QCOMPARE(h.Popup(h.own), std::string("恢复对接:复制对接码(Y),恢复对接码(H),删除对接码(P),刷新(K)"));
    h.own.SetSelectedRow(1);
    QVERIFY(h.Run(h.own, "恢复对接码(H)"));
    QCOMPARE(Join(boxes_.Take()), std::string("恢复对接码/4"));
    QCOMPARE(h.own.CellText(1, dockcol::kStatus), std::string("正常"));
    QVERIFY2(Requests("yh_zs_lb").empty(), "pause and resume change the cell, never reload");

    // Delete the middle row: the others keep their order, no reload. The
    // resume menu's "删除对接码(P)" deletes as well.
    h.own.SetSelectedRow(1);
    QVERIFY(h.Run(h.own, "删除对接(H)"));
    QCOMPARE(Join(boxes_.Take()), std::string("删除对接/4"));
    QCOMPARE(Join(Hall::Codes(h.own)), Join({CodeOf(1003), CodeOf(1000)}));
    h.own.SetSelectedRow(0);
    QVERIFY(h.Run(h.own, "删除对接码(P)"));
    QCOMPARE(Join(boxes_.Take()), std::string("删除对接/4"));
    QCOMPARE(Join(Hall::Codes(h.own)), CodeOf(1000));
    QVERIFY(Requests("yh_zs_lb").empty());
    QCOMPARE(Join(SentCodes("yh_zs_sc")), Join({CodeOf(1005), CodeOf(1003)}));
    // The server agrees.
    QVERIFY(h.Run(h.own, "刷新(W)"));
    QCOMPARE(Join(Hall::Codes(h.own)), CodeOf(1000));
  }

  void copyCode() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowOwn();
    ui::SetClipboardText("before");
    h.own.SetSelectedRow(2);
    QVERIFY(h.Run(h.own, "复制对接码"));
    QCOMPARE(ui::ClipboardText(), CodeOf(1000));
    h.own.SetSelectedRow(1);
    QVERIFY(h.Run(h.own, "复制对接码(Y)"));
    QCOMPARE(ui::ClipboardText(), CodeOf(1005));
    QVERIFY(boxes_.Take().empty());
  }

  // A server that never answers: the loads end with an empty list and the
  // hall enabled; where a reply is shown, the box says why there is none.
  // The reason has a line of its own: a developer's balance in the status
  // bar stays readable beside it.
  void serverNeverAnswers() {
    CurrentLogin().Update([](LoginState& s) {
      s.role = "开发者";
      s.developerBalance = "12.50";
    });
    const std::string kDeveloperBalance = "开发者余额：12.50";
    Hall h;
    QVERIFY(h.Open());
    QCOMPARE(h.w.frame.status.CellText(5), kDeveloperBalance);
    h.ShowOwn();
    QVERIFY(h.ShowPublic());
    QVERIFY(h.pub.RowCount() > 0);
    const Timing before = Timings();
    Timings().hallRequestMs = 300;
    sim_->SetServiceDelayMs("docking", 3000);
    // The loads show no message; the status bar says why the lists are empty.
    const ui::StatusBar status = h.w.frame.status;
    h.ShowOwn();
    QCOMPARE(h.own.RowCount(), 0);
    QCOMPARE(h.State(), std::string("on"));
    QVERIFY2(StartsWith(h.w.frame.failure.Text(), "网络连接失败："),
             h.w.frame.failure.Text().c_str());
    QCOMPARE(status.CellText(5), kDeveloperBalance);
    h.w.frame.failureLine.SetText("");
    QVERIFY(h.ShowPublic());
    QCOMPARE(h.pub.RowCount(), 0);
    QCOMPARE(h.State(), std::string("on"));
    QVERIFY2(StartsWith(h.w.frame.failure.Text(), "网络连接失败："),
             h.w.frame.failure.Text().c_str());
    QCOMPARE(status.CellText(5), kDeveloperBalance);
    QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPagePublicDocking));
    QVERIFY(boxes_.Take().empty());

    h.w.exclusiveDocking.code.SetText("ABCDEFGHIJKLMN");
    QTest::mouseClick(h.w.exclusiveDocking.join.Get(), Qt::LeftButton);
    const auto boxes = boxes_.Take();
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY2(StartsWith(boxes[0], "网络连接失败：") && boxes[0].size() > std::string("网络连接失败：/32").size() &&
                 !Contains(boxes[0], "demo123456"),
             boxes[0].c_str());
    // The search finds its project but no list: nothing shown, no message.
    h.w.publicDocking.searchText.SetText("淘宝");
    QTest::mouseClick(h.w.publicDocking.search.Get(), Qt::LeftButton);
    QVERIFY(h.Settled());
    QCOMPARE(h.pub.RowCount(), 0);
    QCOMPARE(h.State(), std::string("on"));
    QVERIFY(boxes_.Take().empty());
    QVERIFY(StartsWith(h.w.frame.failure.Text(), "网络连接失败："));
    // Pause and the public join show why there is no reply. A load that
    // works again takes the reason away.
    sim_->SetServiceDelayMs("docking", 0);
    h.ShowOwn();
    QCOMPARE(h.w.frame.failure.Text(), std::string());
    QVERIFY(h.ShowPublic());
    sim_->SetServiceDelayMs("docking", 3000);
    h.own.SetSelectedRow(0);
    QVERIFY(h.Run(h.own, "暂停对接(Z)"));
    h.pub.SetSelectedRow(0);
    QVERIFY(h.Run(h.pub, "加入专属(J)"));
    const auto more = boxes_.Take();
    QCOMPARE(more.size(), size_t(3));
    QCOMPARE(more[0], std::string("暂停对接/4"));
    for (size_t i = 1; i < more.size(); ++i) QVERIFY2(StartsWith(more[i], "网络连接失败："), more[i].c_str());
    QCOMPARE(h.own.CellText(0, dockcol::kStatus), std::string("正常"));
    QCOMPARE(h.State(), std::string("on"));
    sim_->SetServiceDelayMs("docking", 0);
    Timings() = before;
  }

  // Page 3: the published entries with supply, in reply order; the status
  // rides in the hidden column 4.
  void publicListLoads() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(!h.w.publicDocking.loading.Visible());
    QVERIFY(h.ShowPublic());
    const std::vector<std::string> want = {CodeOf(1000), CodeOf(1002), CodeOf(1014), CodeOf(1010),
                                           CodeOf(1018), CodeOf(1016), CodeOf(1012), CodeOf(1019)};
    QCOMPARE(Join(Hall::Codes(h.pub), "\n"), Join(want, "\n"));
    QCOMPARE(h.pub.Row(0),
             (std::vector<std::string>{CodeOf(1000), "[1000]淘宝", "0.50", "收短信", "正常", "可用:12/在线:30"}));
    QCOMPARE(h.pub.Row(2),
             (std::vector<std::string>{CodeOf(1014), "[1014]闲鱼发送号码", "1.00", "发短信", "正常", "可用:3/在线:8"}));
    QCOMPARE(h.pub.Row(5)[dockcol::kProject], std::string(""));
    QCOMPARE(h.pub.ColumnWidth(dockcol::kStatus), 0);
    QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPagePublicDocking));
    QCOMPARE(h.State(), std::string("on"));
    QCOMPARE(h.w.publicDocking.loading.Position(), 100);
    QVERIFY(boxes_.Take().empty());

    // Records of 8 fields, and 5,000 records in one reply.
    sim_->SetRawReply("yh_zs_gk_lb", Records({Record("正常", "EIGHT-FIELDS-CODE", "甲", "可用:1/在线:1", 8),
                                              Record("正常", "NINE-FIELDS-CODE", "乙", "可用:1/在线:1", 9)}));
    QTest::mouseClick(h.w.publicDocking.refresh.Get(), Qt::LeftButton);
    QVERIFY(h.Settled());
    QCOMPARE(Join(Hall::Codes(h.pub)), std::string("NINE-FIELDS-CODE"));
    std::vector<std::string> many;
    for (int i = 0; i < 5000; ++i)
      many.push_back(Record("正常", "BULK" + std::to_string(100000 + i), "[" + std::to_string(i) + "]项目",
                            i % 2 ? "可用:0/在线:0" : "可用:1/在线:" + std::to_string(i)));
    sim_->SetRawReply("yh_zs_gk_lb", Records(many));
    h.pub.SetSelectedRow(0);
    QVERIFY(h.Run(h.pub, "刷新(R)"));
    QVERIFY(h.Settled());
    QCOMPARE(h.pub.RowCount(), 2500);
    QCOMPARE(h.pub.Row(0),
             (std::vector<std::string>{"BULK100000", "[0]项目", "0.50", "收短信", "正常", "可用:1/在线:0"}));
    QCOMPARE(h.pub.CellText(2499, dockcol::kCode), std::string("BULK104998"));
    QCOMPARE(h.State(), std::string("on"));
  }

  // The search: the last project found, the prefix match, entries without
  // an id, nothing for a search that finds no project, and the empty text.
  void search() {
    sim::DockingInfo shortId;
    shortId.code = "SHORT-ID-CODE-101";
    shortId.projectId = 1001;
    shortId.published = true;
    shortId.available = 1;
    shortId.projectText = "[101]短号项目";
    sim_->AddDocking(shortId);
    sim::DockingInfo tail = shortId;
    tail.code = "TAIL-ID-CODE-018";
    tail.projectText = "[018]尾号项目";
    sim_->AddDocking(tail);
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(h.ShowPublic());
    const std::string unbracketed = Join({CodeOf(1016), CodeOf(1012), CodeOf(1019)});
    struct Case {
      std::string text;
      std::string codes;
      std::string box;
    } cases[] = {
        // 淘宝 finds 1000 and then 1018: the last one counts; 101 is a prefix of it, 018 is not.
        {"淘宝", Join({CodeOf(1018), unbracketed, shortId.code}), ""},
        {"1000", Join({CodeOf(1000), unbracketed}), ""},
        {"没有这个项目", "", ""},
        {" 淘宝", "", ""},  // sent as typed: the blank is part of the search
    };
    for (const auto& c : cases) {
      sim_->ClearRequestLog();
      h.w.publicDocking.searchText.SetText(c.text);
      QTest::mouseClick(h.w.publicDocking.search.Get(), Qt::LeftButton);
      QVERIFY(h.Settled());
      QVERIFY2(Join(Hall::Codes(h.pub)) == c.codes, (c.text + ": " + Join(Hall::Codes(h.pub))).c_str());
      QCOMPARE(Join(boxes_.Take()), c.box);
      QCOMPARE(Requests("liebiao_xm").size(), size_t(1));
      QCOMPARE(Requests("liebiao_xm")[0].query.at("ss"), c.text);
      QCOMPARE(h.State(), std::string("on"));
      QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPagePublicDocking));
    }
    // An empty text: the message, then the whole list again from a worker.
    boxes_.probe = [&] { return std::to_string(h.pub.RowCount()); };
    h.w.publicDocking.searchText.SetText("");
    sim_->ClearRequestLog();
    QTest::mouseClick(h.w.publicDocking.search.Get(), Qt::LeftButton);
    QVERIFY(h.Settled());
    QCOMPARE(Join(boxes_.Take()), std::string("请输入搜索内容/32 0"));
    QVERIFY(Requests("liebiao_xm").empty());
    QCOMPARE(h.pub.RowCount(), 10);
  }

  // "加入专属(J)": the reply is shown after the own list was reloaded; the
  // page stays 3; no menu without a selection.
  void joinFromPublicList() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(h.ShowPublic());
    h.pub.SetSelectedRow(-1);
    QCOMPARE(h.Popup(h.pub), std::string("none"));
    h.pub.SetSelectedRow(h.RowOf(h.pub, CodeOf(1010)));
    QCOMPARE(h.Popup(h.pub), std::string("公开加入专属:加入专属(J),刷新(R)"));
    boxes_.probe = [&] { return Join(Hall::Codes(h.own)); };
    sim_->ClearRequestLog();
    QVERIFY(h.Run(h.pub, "加入专属(J)"));
    QCOMPARE(Join(boxes_.Take()), "加入对接成功/32 " + Join({CodeOf(1003), CodeOf(1005), CodeOf(1000), CodeOf(1010)}));
    QCOMPARE(h.w.frame.pages.CurrentPage(), int(kPagePublicDocking));
    QCOMPARE(h.RowOf(h.pub, CodeOf(1010)) >= 0, true);
    // Joined already: the refusal is shown, the own list is not reloaded.
    sim_->ClearRequestLog();
    QVERIFY(h.Run(h.pub, "加入专属(J)"));
    QCOMPARE(Join(boxes_.Take()),
             "您已加入该对接码，请勿重复加入/32 " + Join({CodeOf(1003), CodeOf(1005), CodeOf(1000), CodeOf(1010)}));
    QVERIFY(Requests("yh_zs_lb").empty());
    QCOMPARE(h.State(), std::string("on"));
  }

  // The code of the selected entry is sent trimmed: blanks a cell may carry
  // around it never reach the server.
  void publicJoinSendsTrimmedCode() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(h.ShowPublic());
    const int row = h.RowOf(h.pub, CodeOf(1010));
    QVERIFY(row >= 0);
    h.pub.SetCellText(row, dockcol::kCode, "  " + CodeOf(1010) + " ");
    h.pub.SetSelectedRow(row);
    sim_->ClearRequestLog();
    QVERIFY(h.Run(h.pub, "加入专属(J)"));
    QCOMPARE(Join(SentCodes("yh_zs_jr")), CodeOf(1010));
    boxes_.Take();
  }

  // Every trigger of the public load (the page change, "刷新(R)", "刷新页面")
  // disables the hall in the event that asked for it, so nothing else can
  // start under it, and the hall stays disabled until the rows are in.
  void publicLoadDisablesHallAtOnce() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(h.ShowPublic());
    sim_->SetServiceDelayMs("docking", 300);
    const std::vector<std::pair<const char*, std::function<void()>>> triggers = {
        {"page change",
         [&] {
           h.w.frame.pages.SetCurrentPage(kPageReceiveSms);
           QTest::mouseClick(h.w.frame.publicDockingButton.Get(), Qt::LeftButton);
         }},
        {"刷新(R)",
         [&] {
           h.pub.SetSelectedRow(0);
           QVERIFY(h.Run(h.pub, "刷新(R)"));
         }},
        {"刷新页面", [&] { QTest::mouseClick(h.w.publicDocking.refresh.Get(), Qt::LeftButton); }},
    };
    for (const auto& [name, trigger] : triggers) {
      QVERIFY2(h.Settled(), name);
      trigger();
      QVERIFY2(!h.w.isEnabled(), name);  // before any event was processed
      bool enabledWithoutRows = false;
      QVERIFY2(QTest::qWaitFor(
                   [&] {
                     if (h.w.isEnabled() && h.pub.RowCount() == 0) enabledWithoutRows = true;
                     return h.w.isEnabled();
                   },
                   20000),
               name);
      QVERIFY2(!enabledWithoutRows, name);
      QVERIFY2(h.pub.RowCount() > 0, name);
    }
    sim_->SetServiceDelayMs("docking", 0);
    QVERIFY(h.Settled());
  }

  // The codes users read and copy show whole in both lists; narrowing the
  // column makes this fail.
  void codeColumnsHoldWholeCodes() {
    Hall h;
    QVERIFY(h.Open());
    h.ShowOwn();
    QVERIFY(h.ShowPublic());
    for (const ui::ReportList& list : {h.own, h.pub}) {
      QVERIFY(list.RowCount() > 0);
      for (const std::string& code : Hall::Codes(list))
        QVERIFY2(ui::CellTextFits(list.Get(), dockcol::kCode, QString::fromStdString(code)),
                 (list.Get()->objectName().toStdString() + ": " + code + " is cut").c_str());
    }
  }

  // The loading bars of pages 1 to 3 share one rule: they start empty (never
  // with the last run's full bar) on a range of 0 to 100 and step to full.
  void loadingBarSteps() {
    Hall h;
    AttachProjects(h.w);
    QVERIFY(h.Open());
    struct Page {
      const char* name;
      ui::ProgressBar bar;
      ui::Button button;
      const char* steps;
    };
    const std::vector<Page> pages = {
        {"page 1", h.w.projects.loading, h.w.frame.projectsButton, "show@0,25,50,75,100"},
        {"page 2", h.w.exclusiveDocking.loading, h.w.frame.exclusiveDockingButton, "show@0,30,60,90,100"},
        {"page 3", h.w.publicDocking.loading, h.w.frame.publicDockingButton, "show@0,25,50,75,100"},
    };
    for (const Page& p : pages) {
      QVERIFY(h.Settled());
      h.w.frame.pages.SetCurrentPage(kPageReceiveSms);
      QProgressBar* bar = p.bar.Get();
      bar->setRange(0, 100);
      bar->setValue(100);  // as the last run left it
      std::vector<std::string> seen;
      ShowWatcher watcher([&] { seen.push_back("show@" + std::to_string(bar->value())); });
      bar->installEventFilter(&watcher);
      auto link = QObject::connect(bar, &QProgressBar::valueChanged, [&](int v) {
        if (bar->isVisible()) seen.push_back(std::to_string(v));
      });
      QTest::mouseClick(p.button.Get(), Qt::LeftButton);
      QVERIFY2(h.Settled(), p.name);
      QObject::disconnect(link);
      bar->removeEventFilter(&watcher);
      QCOMPARE(Join(seen), std::string(p.steps));
    }
  }

  // Page changes made by code while a public load runs: every trigger gets a
  // run of its own, the runs never overlap, and the list is that of one whole run.
  void publicLoadsNeverInterleave() {
    Hall h;
    QVERIFY(h.Open());
    QVERIFY(h.ShowPublic());
    const std::vector<std::string> whole = Hall::Codes(h.pub);
    sim_->ClearRequestLog();
    sim_->SetServiceDelayMs("docking", 150);
    const ui::PageSwitcher pages = h.w.frame.pages;
    for (int i = 0; i < 3; ++i) {
      pages.SetCurrentPage(kPageReceiveSms);
      pages.SetCurrentPage(kPagePublicDocking);  // a new load each time
      QTest::qWait(20);
    }
    QVERIFY(h.Settled());
    sim_->SetServiceDelayMs("docking", 0);
    QCOMPARE(Join(Hall::Codes(h.pub), "\n"), Join(whole, "\n"));
    QCOMPARE(Requests("yh_zs_gk_lb").size(), size_t(3));
    QCOMPARE(sim_->MostInFlight("docking"), 1);
    QCOMPARE(h.State(), std::string("on"));
    QCOMPARE(pages.CurrentPage(), int(kPagePublicDocking));
  }
};

QTEST_MAIN(DockingTest)
#include "docking_test.moc"
