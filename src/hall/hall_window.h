#pragma once
// HallWindow: the service hall. A frame of eight pages on `高级选择夹2`, the
// eight large buttons that select them, the status bar, the popup menus of
// the lists, the refresh each page change starts, the first activation and
// the closing confirmation.
//
// The controls are public bundles of handles, one per page (`frame`,
// `numbers`, `projects`, ...; see hall/hall_pages.h). The work on each page
// is attached from outside, in the page's own files, by a function such as
// AttachNumbers(HallWindow&) or AttachProjects(HallWindow&, ...): it takes
// the page's bundle, connects the page's own controls and fills the `hooks`
// the frame calls (page loads, popup commands, the documentation link, the
// background workers of the first activation). A hook left empty does
// nothing.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/cancel.h"
#include "hall/background_threads.h"
#include "hall/hall_pages.h"
#include "hall/numbers_page.h"
#include "ui/dialogs.h"

namespace lanxi {

// Page indexes of `高级选择夹2`.
enum HallPage : int {
  kPageReceiveSms = 0,
  kPageProjects = 1,
  kPageExclusiveDocking = 2,
  kPagePublicDocking = 3,
  kPageSmsRecords = 4,
  kPageRecharge = 5,
  kPageRechargeRecords = 6,
  kPageProfile = 7,
};

// The project id of a project chooser item "[id]name - [价格]：price": the text
// between the first "[" and the "]" after it, as an integer; 0 when missing
// or not a number (the placeholder items give 0).
int ProjectIdOfChooserItem(const std::string& itemText);

// The closing question: "退出用户端", naming the numbers still held when there are any.
std::string ExitQuestion(int heldNumbers);

// The 33 items of the region chooser, "默认" first.
std::vector<std::string> RegionItems();

struct HallHooks {
  using Command = std::function<void()>;
  using Worker = std::function<void(const CancelToken&)>;

  // Page refreshes, run when the page becomes current.
  Command loadProjectList;        // page 1, on the GUI thread
  Worker loadPublicDockings;      // page 3 and its "刷新(R)": each time on a new thread
  Command loadExclusiveDockings;  // page 2, and the refresh commands of its popups
  Command loadRechargeRecords;    // page 6, and "刷新(Y)"
  Command refreshSmsRecords;      // page 4

  // Popup "获取号码功能" of the numbers list.
  Command copyPhone;         // "复制手机号码(A)"
  Command copyCode;          // "复制验证码(B)"
  Command copyAllPhones;     // "复制全部手机号码(D)"
  Command copySms;           // "复制短信内容(C)"
  Command reuseNumber;       // "再次使用号码"
  Command releaseNumber;     // "释放号码"
  Command blacklistNumber;   // "拉黑号码"
  // Popups of the project list.
  Command addFavourite;      // "收藏(S)"
  Command removeFavourite;   // "取消收藏(A)"
  // Popup of the public docking list.
  Command joinPublicDocking;  // "加入专属(J)"
  // Popups of the exclusive docking list.
  Command copyDockingCode;   // "复制对接码", "复制对接码(Y)"
  Command pauseDocking;      // "暂停对接(Z)"
  Command deleteDocking;     // "删除对接(H)", "删除对接码(P)"
  Command resumeDocking;     // "恢复对接码(H)"
  // Popup of the SMS detail list.
  Command copyDetailPhone;   // "复制手机号码(E)"
  Command copyDetailSms;     // "复制短信内容(W)"
  // Popup of the recharge records.
  Command copyOrderNumber;   // "复制订单号(F)"

  // Re-reads the balance into the status bar (RefreshBalance); called once
  // after a payment.
  Command refreshBalance;

  // Events of SmsPoller: a code arrived (on the GUI thread, after the row
  // shows it), and a row reached the SMS time-out (on the poller's thread;
  // true when the number was released for it, the row then says so).
  std::function<void(const NumberRow& row, const std::string& code)> codeArrived;
  std::function<bool(const NumberRow& row)> numberTimedOut;

  // Left press on `透明标签_开发文档`.
  Command openDocumentation;

  // Started at the first activation, in this order, each on its own thread
  // (SmsPoller, BalancePoller, AttributionWorker, LoadProjectChooser). A
  // worker waits through ui::PumpDelay (or its token) so that it ends when
  // the window stops it.
  std::vector<Worker> workers;

  // How many numbers the user still holds, named by the closing question
  // (empty: none), and what must be written before the program ends (the
  // kept numbers list). Both on the GUI thread.
  std::function<int()> heldNumbers;
  Command beforeExit;

  // Ends the program once the user confirmed the closing. Empty: the process
  // ends at once with exit code 0 (std::_Exit), without further clean-up.
  Command exitProgram;
};

class HallWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HallWindow(QWidget* parent = nullptr);
  ~HallWindow() override;

  HallHooks hooks;

  // The controls, built with the window; each page's bundle by value is all
  // the page's code needs.
  HallFrame frame;
  NumbersPage numbers;                  // page 0 "接收短信"
  ProjectsPage projects;                // page 1 "项目列表"
  ExclusiveDockingPage exclusiveDocking;  // page 2 "专属对接"
  PublicDockingPage publicDocking;      // page 3 "公开对接"
  SmsRecordsPage smsRecords;            // page 4 "短信记录"
  RechargePage recharge;                // page 5 "充值"
  RechargeRecordsPage rechargeRecords;  // page 6 "充值记录"
  ProfilePage profile;                  // page 7 "修改资料"

  // The login window, closed at the first activation.
  void SetLoginWindow(QWidget* loginWindow) { loginWindow_ = loginWindow; }

  // The chooser's current project id (see ProjectIdOfChooserItem). Any thread.
  int CurrentProjectId() const;

  // The popup a right-click in `list` opens in the present state, or none.
  // Any thread.
  std::optional<ui::PopupMenu> PopupFor(const ui::ReportList& list);

  // Threads of the hall (workers, public docking loads); stopped and joined
  // when the window is destroyed.
  BackgroundThreads& Threads() { return threads_; }

  bool FirstActivationDone() const { return activated_; }

  // Starts a public docking load (hooks.loadPublicDockings) on a new thread.
  // The hall is disabled at once, in the event that asked for the load, so
  // no other load can start under it; the load's last step enables it again.
  // Every trigger goes through here: the page change, "刷新(R)", "刷新页面".
  void StartPublicDockingLoad();

 protected:
  bool event(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void onPageChanged();

 private:
  void FirstActivation();
  void SelectPage(const ui::Button& button, int page);
  void ShowPopup(const ui::ReportList& list);
  // A menu command that runs the hook as it is set when the command is picked.
  ui::MenuCommand Cmd(const char* text, HallHooks::Command HallHooks::*hook);

  QPointer<QWidget> loginWindow_;
  QPointer<QWidget> focusBeforeLoad_;  // where the focus was when a public docking load disabled the hall
  bool activated_ = false;
  BackgroundThreads threads_;
};

}  // namespace lanxi
