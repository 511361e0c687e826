// HallWindow frame on real widgets: first activation, page buttons and the
// refresh each page change starts, popup conditions, closing.
#include <atomic>
#include <mutex>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "core/login_state.h"
#include "hall/hall_window.h"
#include "support/join.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"

using namespace lanxi;

namespace {

// Records the hooks a window calls, from any thread.
struct Calls {
  // The mutex guards names because Add can run on a worker thread (the public docking load) while
  // the test reads the list on the GUI thread.
  std::mutex mutex;
  std::vector<std::string> names;
  // Counts loadPublicDockings calls that ran on the GUI thread; every test that checks it expects
  // 0.
  std::atomic<int> offGui{0};
  void Add(const std::string& n) {
    std::lock_guard lock(mutex);
    names.push_back(n);
  }
  // Returns a copy taken under the lock, so a comparison never reads the vector while a worker is
  // still appending to it.
  std::vector<std::string> Get() {
    std::lock_guard lock(mutex);
    return names;
  }
};

void RecordHooks(HallWindow& w, Calls& calls) {
  // rec turns a name into a hook that appends that name; the name is a string literal, so the
  // captured pointer stays valid for as long as the hook lives.
  auto rec = [&calls](const char* name) { return [&calls, name] { calls.Add(name); }; };
  w.hooks.loadProjectList = rec("loadProjectList");
  w.hooks.loadExclusiveDockings = rec("loadExclusiveDockings");
  w.hooks.loadRechargeRecords = rec("loadRechargeRecords");
  w.hooks.refreshSmsRecords = rec("refreshSmsRecords");
  // Like the real load, its last step on the window enables the hall again.
  w.hooks.loadPublicDockings = [&calls, &w](const CancelToken&) {
    if (ui::IsGuiThread()) ++calls.offGui;  // counts the wrong thread
    calls.Add("loadPublicDockings");
    // The enabling goes through ui::Post instead of a direct call, because this hook is expected
    // to run off the GUI thread and the widget must change on its own thread.
    ui::Post(&w, [&w] { w.frame.hall.SetEnabled(true); });
  };
  w.hooks.addFavourite = rec("addFavourite");
  w.hooks.removeFavourite = rec("removeFavourite");
  w.hooks.pauseDocking = rec("pauseDocking");
  w.hooks.deleteDocking = rec("deleteDocking");
  w.hooks.copyOrderNumber = rec("copyOrderNumber");
  // Recorded as "exit", the one name the closing test expects after the user confirms.
  w.hooks.exitProgram = rec("exit");
}

// QTRY_VERIFY2 keeps processing events until the first activation is done or Qt's default timeout
// passes; on failure it returns from this helper and the test is marked failed.
void Activate(HallWindow& w) {
  w.show();
  w.activateWindow();
  QTRY_VERIFY2(w.FirstActivationDone(), "the hall was never activated");
}

// Installs a fixed login that firstActivation reads back from the status cells; only role changes
// between calls, and with "开发者" cell 5 shows the developer balance 12.5.
void SetLogin(const std::string& role) {
  LoginState s;
  s.account = "demo01";
  s.balance = "88.50";
  s.developerBalance = "12.5";
  s.serviceQq = "123456";
  s.version = "6.6";
  s.role = role;
  CurrentLogin().Set(s);
}

using testing::Join;

}  // namespace

// Each private slot is one test run by QtTest; initTestCase runs once before all of them and
// cleanup after each one.
class HallFrameTest : public QObject {
  Q_OBJECT
 private slots:
  // Installed once, before any window is built, for all the tests in this class.
  void initTestCase() { ui::InstallGuiBlockingWaiter(); }
  // Both handlers are reset after every test, so a lambda that captured a finished test's locals
  // is never called by a later test.
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    ui::SetPopupHandler(nullptr);
  }

  // Each row gives the role to log in with and the text expected in status cell 5: empty for a
  // user, "开发者余额：12.5" for a developer.
  void firstActivation_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("cell5");
    QTest::newRow("user") << "用户" << "";
    QTest::newRow("developer") << "开发者" << "开发者余额：12.5";
  }
  void firstActivation() {
    QFETCH(QString, role);
    QFETCH(QString, cell5);
    SetLogin(role.toStdString());
    // A plain widget serves as the login window, so the test can see the hall hide it on first
    // activation and leave it alone on the second.
    QWidget login;
    login.show();
    // Atomics, because the four workers count from their own threads.
    std::atomic<int> started{0}, stopped{0};
    {
      // The inner block ends the window's life before the check below, which needs the destructor
      // to have ended all four workers.
      HallWindow w;
      w.SetLoginWindow(&login);
      // Each worker loops on SleepFor(5) while it returns true and counts itself stopped only
      // after the loop ends, so stopped shows how many workers saw their token end.
      for (int i = 0; i < 4; ++i) {
        w.hooks.workers.push_back([&](const CancelToken& token) {
          ++started;
          while (token.SleepFor(5)) {
          }
          ++stopped;
        });
      }
      // Starting on the recharge page shows that first activation switches back to page 0, which
      // is checked further down.
      w.frame.pages.SetCurrentPage(kPageRecharge);
      Activate(w);
      QVERIFY2(!login.isVisible(), "the login window must be closed");
      QVERIFY(w.numbers.documentation.IsLink());
      QCOMPARE(w.frame.status.CellText(0), std::string("用 户 ："));
      QCOMPARE(w.frame.status.CellText(1), std::string("demo01"));
      QCOMPARE(w.frame.status.CellText(3), std::string("88.50"));
      QCOMPARE(w.frame.status.CellText(4), std::string("联系客服QQ：123456"));
      QCOMPARE(QString::fromStdString(w.frame.status.CellText(5)), cell5);
      QCOMPARE(w.frame.status.CellText(6), std::string("版本：6.6"));
      // The region chooser is filled on first activation with 33 items, from "默认" at index 0 to
      // "香港" at index 32.
      QCOMPARE(w.numbers.region.Count(), 33);
      QCOMPARE(w.numbers.region.ItemText(0), std::string("默认"));
      QCOMPARE(w.numbers.region.ItemText(32), std::string("香港"));
      QCOMPARE(w.numbers.region.CurrentText(), std::string("默认"));
      QCOMPARE(w.frame.pages.CurrentPage(), 0);
      // QTRY, because the workers start on their own threads some time after activation.
      QTRY_COMPARE(started.load(), 4);
      // A second activation repeats nothing.
      login.show();
      w.activateWindow();
      // Lets the event loop deliver the activation before the checks run.
      QTest::qWait(20);
      QCOMPARE(w.numbers.region.Count(), 33);
      QVERIFY(login.isVisible());
      QCOMPARE(stopped.load(), 0);
    }
    QCOMPARE(stopped.load(), 4);  // the window's threads end with it
  }

  // Each large button selects its page and takes the focus; the page change
  // starts that page's refresh.
  void pageButtons_data() {
    // Columns: the button's object name, the page index it must select, that page's title, and the
    // one hook its refresh must call ("" for none).
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("refresh");
    QTest::newRow("接收短信") << "超级按钮_接收短信" << 0 << "接收短信" << "";
    QTest::newRow("项目列表") << "超级按钮_项目列表" << 1 << "项目列表" << "loadProjectList";
    QTest::newRow("专属对接") << "超级按钮_专属对接" << 2 << "专属对接" << "loadExclusiveDockings";
    QTest::newRow("公开对接") << "超级按钮_公开对接" << 3 << "公开对接" << "loadPublicDockings";
    // The 消费记录 button leads to a page titled 短信记录 whose refresh is refreshSmsRecords.
    QTest::newRow("消费记录") << "超级按钮_消费记录" << 4 << "短信记录" << "refreshSmsRecords";
    QTest::newRow("补充余额") << "超级按钮_补充余额" << 5 << "充值" << "";
    QTest::newRow("充值记录") << "超级按钮_充值记录" << 6 << "充值记录" << "loadRechargeRecords";
    QTest::newRow("更改资料") << "超级按钮_更改资料" << 7 << "修改资料" << "";
  }
  void pageButtons() {
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, refresh);
    SetLogin("用户");
    // A new window for each data row, so hooks recorded for one row cannot show up in another.
    HallWindow w;
    Calls calls;
    RecordHooks(w, calls);
    Activate(w);
    auto* b = w.findChild<QAbstractButton*>(button);
    QVERIFY2(b, qPrintable("no button " + button));
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(w.frame.pages.CurrentPage(), page);
    QCOMPARE(QString::fromStdString(w.frame.pages.PageTitle(page)), title);
    // (A public docking load holds the hall disabled; the button has the
    // focus again when it ends.)
    QTRY_VERIFY2(b->hasFocus(), "the button must take the focus");
    // At most one refresh per page change: either nothing or exactly the named hook.
    const std::vector<std::string> want =
        refresh.isEmpty() ? std::vector<std::string>{} : std::vector<std::string>{refresh.toStdString()};
    // QTRY, because the public docking load runs on a worker thread and records its name later.
    QTRY_COMPARE(calls.Get(), want);
    QCOMPARE(calls.offGui.load(), 0);
    // calls is declared after w and so is destroyed first; ending the window's threads here keeps
    // a load that is still running from reaching it after that.
    w.Threads().StopAll();
  }

  // The page is read afresh before each test: a refresh that switches to
  // another page leads the same handler on to that page's refresh.
  void pageReadAfreshBetweenRefreshes() {
    SetLogin("用户");
    HallWindow w;
    Calls calls;
    RecordHooks(w, calls);
    // This hook switches to the recharge records page from inside the project list refresh, which
    // starts a page change nested in the first one.
    w.hooks.loadProjectList = [&] {
      calls.Add("loadProjectList");
      w.frame.pages.SetCurrentPage(kPageRechargeRecords);
    };
    Activate(w);
    // No QTRY is needed: all three recorded calls happen on the GUI thread before SetCurrentPage
    // returns.
    w.frame.pages.SetCurrentPage(kPageProjects);
    // The inner change reports page 6 itself; the outer handler then finds 6 too.
    QCOMPARE(Join(calls.Get()), std::string("loadProjectList,loadRechargeRecords,loadRechargeRecords"));
  }

  // Enter in a search box runs its search, in a form's box the form's button.
  void enterRunsTheButton() {
    SetLogin("开发者");
    HallWindow w;
    Activate(w);
    // Pairs of an edit box and the button that Return in that box must click exactly once.
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"编辑框1", "按钮_查找"},
        {"编辑框_项目列表_收短信_搜索项目", "按钮_项目列表_收短信_搜索"},
        {"编辑框_加入对接", "按钮1_加入对接"},
        {"编辑框_公开专属列表", "按钮3"},
        {"编辑框_短信明细_搜索", "按钮_短信明细_搜索"},
        {"编辑框_金额", "超级按钮2"},
        {"编辑框_开发者提现申请", "超级按钮3"},
        {"编辑框_要修改的密保答案", "按钮_修改安全信息_保存"},
        {"编辑框_修改密码_确认码", "按钮_修改密码_保存"},
    };
    for (const auto& [boxName, buttonName] : keys) {
      auto* box = w.findChild<QWidget*>(boxName);
      auto* button = w.findChild<QAbstractButton*>(buttonName);
      QVERIFY2(box && button, boxName);
      for (int p = 0; p < w.frame.pages.PageCount(); ++p)  // the box's page is the one shown
        if (w.frame.pages.Page(p)->isAncestorOf(box)) w.frame.pages.SetCurrentPage(p);
      int clicks = 0;
      // The connection is dropped right after the key press, so no later click reaches this
      // iteration's clicks after it is gone.
      auto link = connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
      QTest::keyClick(box, Qt::Key_Return);
      disconnect(link);
      // Exactly one click: 0 means Return is not wired to the button, 2 means it is wired twice.
      QVERIFY2(clicks == 1, qPrintable(QString("%1: %2 clicks of %3").arg(boxName).arg(clicks).arg(buttonName)));
    }
    w.Threads().StopAll();
  }

  // The column titles users read above the project and docking lists.
  void listColumnTitles() {
    SetLogin("用户");
    HallWindow w;
    // Pairs of a list and its header titles joined with commas; the public list's fifth title is
    // empty, which shows as ",," in the expected string.
    const std::vector<std::pair<const char*, const char*>> lists = {
        {"超级列表框_项目列表_收短信", "项目ID,名称,价格,类型,收藏"},
        {"超级列表框_专属列表", "对接码,项目名称,价格,类型,状态,供卡数量"},
        {"超级列表框_公开专属列表", "对接码,项目名称,价格,类型,,供卡数量"},
    };
    for (const auto& [name, titles] : lists) {
      auto* table = w.findChild<QTableWidget*>(name);
      QVERIFY2(table, name);
      QStringList seen;
      for (int c = 0; c < table->columnCount(); ++c) seen << table->horizontalHeaderItem(c)->text();
      QCOMPARE(seen.join(","), QString(titles));
    }
  }

  // Right-clicks in the lists: which popup opens in which state, and that a
  // picked command runs its hook.
  void popupConditions() {
    // rows holds one vector per row: the first string goes into column 0 through AppendRow, the
    // rest into columns 1 and on. favourites sets the favourites-only box, commands are the
    // popup's expected entries and hook the one name expected after the pick ("" for none).
    struct Case {
      const char* name;
      const char* list;
      const char* chooser;  // item of the project chooser (numbers list cases)
      std::vector<std::vector<std::string>> rows;
      int clickRow;  // -1: click below the rows (no selection)
      bool favourites;
      const char* title;  // "" = no popup
      std::vector<std::string> commands;
      int pick;  // command index to pick, -1 none
      const char* hook;
    };
    // The seven commands the numbers list popup offers for a selected row.
    const std::vector<std::string> numberCommands = {"复制手机号码(A)", "复制验证码(B)", "复制全部手机号码(D)",
                                                     "复制短信内容(C)", "再次使用号码", "释放号码", "拉黑号码"};
    // The cases mark the bounds by their numbers: in the numbers list, project 1001 opens the
    // popup while 1000 and the placeholder do not; in the project list, ids 1000 and 2000 open one
    // while 999 does not.
    const std::vector<Case> cases = {
        {"numbers, project 1001", "超级列表框_取码_列表框", "[1001]某站 - [价格]：1.5", {{"1", "13800000000"}}, 0,
         false, "获取号码功能", numberCommands, -1, ""},
        {"numbers, project 1000", "超级列表框_取码_列表框", "[1000]某站 - [价格]：1.5", {{"1", "13800000000"}}, 0,
         false, "", {}, -1, ""},
        {"numbers, placeholder", "超级列表框_取码_列表框", "您未收藏[短信项目]，可通过关键字或项目ID进行搜索。",
         {{"1", "13800000000"}}, 0, false, "", {}, -1, ""},
        {"projects, id 1000", "超级列表框_项目列表_收短信", "", {{"1000", "某站"}}, 0, false, "短信收藏项目",
         {"收藏(S)"}, 0, "addFavourite"},
        {"projects, favourites", "超级列表框_项目列表_收短信", "", {{"2000", "某站"}}, 0, true, "取消收藏项目",
         {"取消收藏(A)"}, 0, "removeFavourite"},
        // "取消收藏(A)" only where the command acts: not for more than 9 digits or a blank in the id.
        {"projects, favourites, 10 digits", "超级列表框_项目列表_收短信", "", {{"1234567890", "某站"}}, 0, true, "", {},
         -1, ""},
        {"projects, favourites, trailing blank", "超级列表框_项目列表_收短信", "", {{"2000 ", "某站"}}, 0, true, "", {},
         -1, ""},
        {"projects, id 999", "超级列表框_项目列表_收短信", "", {{"999", "某站"}}, 0, false, "", {}, -1, ""},
        {"projects, no selection", "超级列表框_项目列表_收短信", "", {{"2000", "某站"}}, -1, false, "", {}, -1, ""},
        {"public, code", "超级列表框_公开专属列表", "", {{"ABCDEFGHIJKLM", "某站"}}, 0, false, "公开加入专属",
         {"加入专属(J)", "刷新(R)"}, 1, "loadPublicDockings"},
        {"public, blank code", "超级列表框_公开专属列表", "", {{"  ", "某站"}}, 0, false, "", {}, -1, ""},
        {"exclusive, empty code", "超级列表框_专属列表", "", {{"", "某站"}}, 0, false, "专属刷新", {"刷新(Q)"}, 0,
         "loadExclusiveDockings"},
        {"exclusive, no selection", "超级列表框_专属列表", "", {{"CODE", "某站"}}, -1, false, "专属刷新",
         {"刷新(Q)"}, -1, ""},
        {"exclusive, paused", "超级列表框_专属列表", "", {{"CODE", "某站", "1", "收短信", "暂停"}}, 0, false,
         "恢复对接", {"复制对接码(Y)", "恢复对接码(H)", "删除对接码(P)", "刷新(K)"}, 2, "deleteDocking"},
        {"exclusive, running", "超级列表框_专属列表", "", {{"CODE", "某站", "1", "收短信", "正常"}}, 0, false,
         "暂停对接", {"复制对接码", "暂停对接(Z)", "删除对接(H)", "刷新(W)"}, 1, "pauseDocking"},
        {"details, row", "超级列表框_短信明细", "", {{"1", "1001"}}, 0, false, "资金明细复制",
         {"复制手机号码(E)", "复制短信内容(W)"}, -1, ""},
        {"details, no selection", "超级列表框_短信明细", "", {{"1", "1001"}}, -1, false, "", {}, -1, ""},
        {"recharge, no selection", "超级列表框_充值记录", "", {}, -1, false, "复制订单",
         {"复制订单号(F)", "刷新(Y)"}, 0, "copyOrderNumber"},
    };
    SetLogin("用户");
    // A new window per case, so rows, chooser items and the favourites box of one case cannot
    // affect the next.
    for (const Case& c : cases) {
      HallWindow w;
      Calls calls;
      RecordHooks(w, calls);
      Activate(w);
      auto* table = w.findChild<QTableWidget*>(c.list);
      QVERIFY2(table, c.name);
      // Show the list's page so the click lands on it.
      for (int p = 0; p < w.frame.pages.PageCount(); ++p)
        if (w.frame.pages.Page(p)->isAncestorOf(table)) w.frame.pages.SetCurrentPage(p);
      // ui::ReportList is built on the found table and fills its cells.
      ui::ReportList list = table;
      for (const auto& row : c.rows) {
        const int r = list.AppendRow(row[0]);
        for (size_t col = 1; col < row.size(); ++col) list.SetCellText(r, int(col), row[col]);
      }
      // Only the numbers list cases give a chooser item; an empty string adds none.
      if (*c.chooser) w.numbers.chooser.AddItem(c.chooser);
      w.projects.favouritesOnly.SetChecked(c.favourites);
      w.Threads().StopAll();  // the page's own refresh is not what this case checks
      // Showing the public page starts a load that holds the hall disabled until its posted
      // SetEnabled(true) runs; QTRY processes events until it has, so the right-click is not sent
      // to a disabled window.
      QTRY_VERIFY2(w.isEnabled(), c.name);
      // Drops the names recorded by the page change's refresh, so only the hook run by the picked
      // command is compared.
      calls.names.clear();

      std::string title = "";
      std::vector<std::string> commands;
      // The handler is called only if a popup opens; it records the popup's title and commands and
      // returns c.pick as the chosen index, where -1 chooses nothing. Without a popup, title stays
      // "".
      ui::SetPopupHandler([&](const ui::PopupMenu& m) {
        title = m.Title();
        commands = m.CommandTexts();
        return c.pick;
      });
      // The click lands on the centre of the row's first cell, or for -1 at 20 px in and 5 px
      // above the viewport's bottom edge; with a viewport 200 px high that is (20, 195).
      QPoint at = c.clickRow >= 0 ? table->visualItemRect(table->item(c.clickRow, 0)).center()
                                  : QPoint(20, table->viewport()->height() - 5);
      // Mapped into window coordinates, because the click is sent to the window's handle and not
      // to the table.
      at = table->viewport()->mapTo(&w, at);
      QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, at);
      // The right-click must also select the row under it, or leave no row selected (-1) below the
      // rows.
      QVERIFY2(list.SelectedRow() == c.clickRow,
               qPrintable(QString("%1: selected row %2").arg(c.name).arg(list.SelectedRow())));
      QVERIFY2(title == c.title, qPrintable(QString("%1: popup '%2'").arg(c.name, title.c_str())));
      QVERIFY2(commands == c.commands, qPrintable(QString("%1: commands %2").arg(c.name, Join(commands).c_str())));
      const std::vector<std::string> want = *c.hook ? std::vector<std::string>{c.hook} : std::vector<std::string>{};
      // QTRY, because a picked refresh such as loadPublicDockings records its name from a worker
      // thread.
      QTRY_VERIFY2(calls.Get() == want, qPrintable(QString("%1: hooks %2").arg(c.name, Join(calls.Get()).c_str())));
      QVERIFY2(calls.offGui == 0, c.name);
    }
  }

  // Cancel in the closing confirmation keeps everything; OK ends the program.
  void closing() {
    SetLogin("用户");
    HallWindow w;
    Calls calls;
    RecordHooks(w, calls);
    std::atomic<bool> workerStopped{false};
    // One worker that keeps running until its token ends, so the test can see that Cancel leaves
    // the window's threads alone.
    w.hooks.workers = {[&](const CancelToken& token) {
      while (token.SleepFor(5)) {
      }
      workerStopped = true;
    }};
    Activate(w);
    w.frame.pages.SetCurrentPage(kPageRecharge);
    // A row, a chooser item and the recharge page are set up so the test can check that Cancel
    // clears none of them.
    w.numbers.numbers.Control().AppendRow("1");
    w.numbers.chooser.AddItem("[1001]某站 - [价格]：1.5");
    std::vector<std::pair<std::string, int>> boxes;
    // The handler reads answer each time it is called, so the same handler answers Cancel first
    // and OK later.
    int answer = ui::Cancel;
    ui::SetMessageBoxHandler([&](const std::string& text, int style) {
      boxes.push_back({text, style});
      return answer;
    });
    // close() returns false when the close is refused.
    QVERIFY2(!w.close(), "Cancel must keep the window open");
    // Exactly one box, the OK/Cancel confirmation "退出用户端".
    QCOMPARE(boxes, (std::vector<std::pair<std::string, int>>{{"退出用户端", ui::StyleOkCancel}}));
    QVERIFY(w.isVisible());
    QCOMPARE(w.frame.pages.CurrentPage(), int(kPageRecharge));
    QCOMPARE(w.numbers.numbers.Control().RowCount(), 1);
    QCOMPARE(w.numbers.chooser.Count(), 1);
    // One thread still running: the worker added above.
    QCOMPARE(w.Threads().Running(), 1);
    QVERIFY(!workerStopped);
    QVERIFY(calls.Get().empty());

    answer = ui::Ok;
    // With OK the close goes through, and the exit hook is the only one that runs.
    QVERIFY(w.close());
    QCOMPARE(calls.Get(), std::vector<std::string>{"exit"});
  }

  // Page controls sit where the design puts them, relative to the switcher
  // (tab row included) or to their group box, on every page.
  void controlsAtDesignPlaces() {
    SetLogin("用户");
    HallWindow w;
    Activate(w);
    // Each case names a control, the page to show and the control's expected top-left corner; the
    // y values are kept as sums, for example 56 + 152 = 208 for the numbers list.
    const struct {
      const char* name;
      int page;
      QPoint at;  // in window coordinates
    } cases[] = {
        {"超级按钮_更改资料", 0, {671, 0}},
        {"超级列表框_取码_列表框", 0, {8, 56 + 152}},
        {"透明标签_开发文档", 0, {680, 56 + 32}},
        {"超级列表框_项目列表_收短信", 1, {8, 56 + 28}},
        {"编辑框_金额", 5, {14 + 100, 56 + 48 + 130}},
        {"按钮_修改密码_保存", 7, {331 + 120, 56 + 288 + 176}},
        {"状态条1", 0, {0, 586}},
    };
    for (const auto& c : cases) {
      w.frame.pages.SetCurrentPage(c.page);
      auto* control = w.findChild<QWidget*>(c.name);
      QVERIFY2(control, c.name);
      // The control's own origin mapped into window coordinates, compared with the expected point.
      const QPoint at = control->mapTo(&w, QPoint(0, 0));
      QVERIFY2(at == c.at, qPrintable(QString("%1 at %2,%3").arg(c.name).arg(at.x()).arg(at.y())));
      // Each control must also be visible once its page is the one shown.
      QVERIFY2(control->isVisible(), c.name);
    }
  }

  // The texts the client puts into page 0's controls fit them whole at the
  // design size: a whole mobile number in "指定号码", the chooser's
  // placeholders and an item.
  void textsFitTheirControls() {
    SetLogin("用户");
    HallWindow w;
    Activate(w);
    // Each case pairs a control with a text it must show whole and the design size it must keep.
    const struct {
      const char* name;
      const char* text;
      QSize size;  // the design size, kept
    } cases[] = {
        {"编辑框_取号_指定", "18888888888", {85, 24}},
        {"编辑框_取号_指定", "13800000000", {85, 24}},
        {"组合框_取号_项目列表", "您未收藏[短信项目]，可通过关键字或项目ID进行搜索。", {288, 22}},
        {"组合框_取号_项目列表", "未搜索到相关项目", {288, 22}},
        {"组合框_取号_项目列表", "[1001]京东 - [价格]：0.40", {288, 22}},
    };
    for (const auto& c : cases) {
      auto* control = w.findChild<QWidget*>(c.name);
      QVERIFY2(control, c.name);
      // The text's width is measured in the control's own font and compared with what ui::TextRoom
      // reports for that control.
      const int needed = QFontMetrics(control->font()).horizontalAdvance(QString::fromUtf8(c.text));
      const int room = ui::TextRoom(control);
      QVERIFY2(needed <= room, qPrintable(QString("%1: \"%2\" needs %3 px, the control has %4 px")
                                              .arg(c.name, QString::fromUtf8(c.text))
                                              .arg(needed)
                                              .arg(room)));
      // The control must still have its design size, so the text does not fit because the control
      // grew.
      QCOMPARE(control->size(), c.size);
    }
  }

  // Every member of every page bundle holds the control of its design name,
  // and every bundle carries the window and the status bar.
  void pageBundlesHoldTheirControls() {
    // No login or activation here: every checked handle already exists once the window is built.
    HallWindow w;
    // Pairs of a page bundle member and the object name its widget must have.
    const std::pair<ui::Control, const char*> cases[] = {
        {w.frame.receiveSmsButton, "超级按钮_接收短信"},
        {w.frame.projectsButton, "超级按钮_项目列表"},
        {w.frame.exclusiveDockingButton, "超级按钮_专属对接"},
        {w.frame.publicDockingButton, "超级按钮_公开对接"},
        {w.frame.smsRecordsButton, "超级按钮_消费记录"},
        {w.frame.rechargeButton, "超级按钮_补充余额"},
        {w.frame.rechargeRecordsButton, "超级按钮_充值记录"},
        {w.frame.profileButton, "超级按钮_更改资料"},
        {w.frame.animation, "动画框1"},
        {w.frame.pages, "高级选择夹2"},
        {w.frame.status, "状态条1"},
        {w.frame.idleProgress, "进度条8"},
        {w.frame.reading, "标签_读取2"},
        {w.projects.loading, "进度条1"},
        {w.rechargeRecords.loading, "进度条2"},
        {w.exclusiveDocking.loading, "进度条3"},
        {w.smsRecords.loading, "进度条4"},
        {w.publicDocking.loading, "进度条7"},
        {w.numbers.chooserCaption, "透明标签15"},
        {w.numbers.chooser, "组合框_取号_项目列表"},
        {w.numbers.refreshChooser, "按钮_取号刷新"},
        {w.numbers.searchText, "编辑框1"},
        {w.numbers.search, "按钮_查找"},
        {w.numbers.regionCaption, "透明标签17"},
        {w.numbers.region, "组合框_地区"},
        {w.numbers.cardCaption, "透明标签18"},
        {w.numbers.card, "组合框_卡型"},
        {w.numbers.carrierCaption, "透明标签1"},
        {w.numbers.carrier, "组合框_运营商"},
        {w.numbers.countCaption, "透明标签19"},
        {w.numbers.count, "编辑框_取号_获取数量"},
        {w.numbers.take, "按钮_取号_获取号码"},
        {w.numbers.namedCaption, "透明标签20"},
        {w.numbers.namedNumber, "编辑框_取号_指定"},
        {w.numbers.takeNamed, "按钮_取号_指定"},
        {w.numbers.blacklistAll, "按钮_取号_全部加黑"},
        {w.numbers.releaseAll, "按钮_取号全部释放"},
        {w.numbers.progress, "透明标签_取号_状态提示"},
        {w.numbers.numbers.Control(), "超级列表框_取码_列表框"},
        {w.numbers.documentation, "透明标签_开发文档"},
        {w.projects.projects, "超级列表框_项目列表_收短信"},
        {w.projects.searchCaption, "透明标签_项目列表_收短信_搜索标签"},
        {w.projects.searchText, "编辑框_项目列表_收短信_搜索项目"},
        {w.projects.search, "按钮_项目列表_收短信_搜索"},
        {w.projects.refresh, "按钮_项目列表_收短信_刷新"},
        {w.projects.favouritesOnly, "选择框_已收藏项目列表"},
        {w.projects.applyProject, "超级按钮1"},
        {w.exclusiveDocking.dockings, "超级列表框_专属列表"},
        {w.exclusiveDocking.codeCaption, "透明标签12"},
        {w.exclusiveDocking.code, "编辑框_加入对接"},
        {w.exclusiveDocking.join, "按钮1_加入对接"},
        {w.exclusiveDocking.remove, "超级按钮_删除对接"},
        {w.publicDocking.dockings, "超级列表框_公开专属列表"},
        {w.publicDocking.searchCaption, "标签1"},
        {w.publicDocking.searchText, "编辑框_公开专属列表"},
        {w.publicDocking.search, "按钮3"},
        {w.publicDocking.refresh, "按钮1"},
        {w.smsRecords.records, "超级列表框_短信明细"},
        {w.smsRecords.totalCaption, "透明标签33"},
        {w.smsRecords.total, "透明标签34"},
        {w.smsRecords.searchCaption, "透明标签31"},
        {w.smsRecords.searchText, "编辑框_短信明细_搜索"},
        {w.smsRecords.search, "按钮_短信明细_搜索"},
        {w.smsRecords.refresh, "超级按钮_短信明细_刷新"},
        {w.smsRecords.firstPage, "超级按钮_短信明细_首页"},
        {w.smsRecords.previousPage, "超级按钮_短信明细_上一页"},
        {w.smsRecords.nextPage, "超级按钮_短信明细_下一页"},
        {w.smsRecords.pageNumber, "透明标签_短信明细_页数"},
        {w.recharge.orderBox, "分组框3"},
        {w.recharge.notice, "透明标签4"},
        {w.recharge.amountCaption, "透明标签14"},
        {w.recharge.amount, "编辑框_金额"},
        {w.recharge.submitOrder, "超级按钮2"},
        {w.recharge.closeOrder, "超级按钮4"},
        {w.recharge.wechatQr, "单选框1"},
        {w.recharge.wechatQrLabel, "透明标签16"},
        {w.recharge.alipayQr, "单选框3"},
        {w.recharge.alipayQrLabel, "透明标签26"},
        {w.recharge.wechatWeb, "单选框4"},
        {w.recharge.wechatWebLabel, "透明标签32"},
        {w.recharge.alipayWeb, "单选框2"},
        {w.recharge.alipayWebLabel, "透明标签21"},
        {w.recharge.divider, "分隔条1"},
        {w.recharge.paymentCode, "图片框1"},
        {w.recharge.pageNote, "透明标签6"},
        {w.rechargeRecords.records, "超级列表框_充值记录"},
        {w.profile.withdrawalCaption, "透明标签24"},
        {w.profile.withdrawalAmount, "编辑框_开发者提现申请"},
        {w.profile.applyWithdrawal, "超级按钮3"},
        {w.profile.withdrawalRules, "透明标签25"},
        {w.profile.editProfile, "透明标签2"},
        {w.profile.securityBox, "分组框2"},
        {w.profile.oldQuestionCaption, "透明标签3"},
        {w.profile.oldQuestion, "编辑框_旧密保问题"},
        {w.profile.oldAnswerCaption, "透明标签5"},
        {w.profile.oldAnswer, "编辑框_旧的密保答案"},
        {w.profile.newQuestionCaption, "透明标签7"},
        {w.profile.newQuestion, "编辑框_要修改的密保问题"},
        {w.profile.newAnswerCaption, "透明标签13"},
        {w.profile.newAnswer, "编辑框_要修改的密保答案"},
        {w.profile.saveSecurity, "按钮_修改安全信息_保存"},
        {w.profile.passwordBox, "分组框1"},
        {w.profile.passwordQuestionCaption, "透明标签8"},
        {w.profile.passwordQuestion, "编辑框_密码的密保问题"},
        {w.profile.passwordAnswerCaption, "透明标签9"},
        {w.profile.passwordAnswer, "编辑框_修改密码_密保答案"},
        {w.profile.newPasswordCaption, "透明标签10"},
        {w.profile.newPassword, "编辑框_修改密码_新密码"},
        {w.profile.confirmPasswordCaption, "透明标签11"},
        {w.profile.confirmPassword, "编辑框_修改密码_确认码"},
        {w.profile.savePassword, "按钮_修改密码_保存"},
        {w.numbers.smsDetails, "超级列表框_短信明细"},
        {w.numbers.recharges, "超级列表框_充值记录"},
    };
    // Each handle must wrap a widget that has that object name and sits inside this window.
    for (const auto& [handle, name] : cases) {
      QVERIFY2(handle.Widget(), name);
      QCOMPARE(handle.Widget()->objectName(), QString::fromUtf8(name));
      QVERIFY2(w.isAncestorOf(handle.Widget()), name);
    }
    // Before any activation the payment code timer has period 0.
    QCOMPARE(w.recharge.paymentCodeTimer.Period(), 0);
    // Every page bundle's hall handle is the window itself.
    for (const ui::Window& hall : {w.frame.hall, w.numbers.hall, w.projects.hall, w.exclusiveDocking.hall,
                                   w.publicDocking.hall, w.smsRecords.hall, w.recharge.hall, w.rechargeRecords.hall,
                                   w.profile.hall})
      QCOMPARE(hall.Widget(), static_cast<QWidget*>(&w));
    // Every page bundle's status bar is the frame's status bar.
    for (const ui::StatusBar& status : {w.numbers.status, w.projects.status, w.exclusiveDocking.status,
                                        w.publicDocking.status, w.smsRecords.status, w.recharge.status,
                                        w.rechargeRecords.status, w.profile.status})
      QCOMPARE(status.Widget(), w.frame.status.Widget());
    // NumbersPage::Of(w) must reach the same chooser widget as w.numbers.
    QCOMPARE(NumbersPage::Of(w).chooser.Widget(), w.numbers.chooser.Widget());
  }

  // The number in the leading brackets of a chooser item is its project id, for example 88888 for
  // "[88888]发码 - [价格]：0.2"; the placeholders and the empty string give 0.
  void chooserProjectIds() {
    const std::pair<const char*, int> cases[] = {
        {"[1001]某站 - [价格]：1.5", 1001},
        {"[88888]发码 - [价格]：0.2", 88888},
        {"您未收藏[短信项目]，可通过关键字或项目ID进行搜索。", 0},
        {"未搜索到相关项目", 0},
        {"", 0},
    };
    for (const auto& [text, id] : cases)
      QVERIFY2(ProjectIdOfChooserItem(text) == id, text);
  }
};

// QTEST_MAIN supplies main() and runs the slots; the moc include is needed because the Q_OBJECT
// classes are declared in this .cpp file.
QTEST_MAIN(HallFrameTest)
#include "hall_frame_test.moc"
