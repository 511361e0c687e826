/*
 * Builds the service hall window, wires its eight page buttons, the page tabs, the Enter keys of
 * its forms and the right-click menus of its lists, then hands every piece of page work to the
 * `hooks` the page files fill. A page change runs that page's load hook; the public docking load
 * runs on a new thread with the hall disabled, and changeEvent puts the focus back when it is
 * enabled again. The first WindowActivate closes the login window, fills the status bar and region
 * chooser and starts the background workers in order. Closing asks for confirmation, then runs
 * beforeExit and exitProgram, or ends the process at once.
 */
#include "hall/hall_window.h"

#include <cstdlib>

#include <QCloseEvent>
#include <QFont>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

#include "core/login_state.h"
#include "core/project_id.h"
#include "core/text.h"
#include "hall/projects.h"
#include "ui/widgets.h"

namespace lanxi {

namespace {
// The region chooser's items, one built-in text split at start.
constexpr const char* kRegions =
    "默认\r\n北京\r\n上海\r\n天津\r\n山东\r\n福建\r\n安徽\r\n宁夏\r\n湖北\r\n河北\r\n湖南\r\n四川\r\n山西\r\n陕西\r\n"
    "江苏\r\n内蒙\r\n辽宁\r\n吉林\r\n甘肃\r\n江西\r\n河南\r\n云南\r\n广西\r\n重庆\r\n西藏\r\n海南\r\n广东\r\n浙江\r\n"
    "贵州\r\n黑龙江\r\n新疆\r\n澳门\r\n香港";
}  // namespace

// TextBetween and ToInt do the work; per the header, an item "[1024]name - [价格]：1.5" gives 1024,
// and a placeholder item without a number gives 0.
int ProjectIdOfChooserItem(const std::string& itemText) {
  return ToInt(TextBetween(itemText, "[", "]"));
}

// The text has no trailing separator, so the split yields 14 + 14 + 5 = 33 items with "默认" first,
// which FirstActivation selects as index 0.
std::vector<std::string> RegionItems() { return SplitText(kRegions, "\r\n"); }

HallWindow::HallWindow(QWidget* parent) : QWidget(parent) {
  ui::SetupWindow(this, "HallWindow", "岚汐服务大厅", 840, 623);
  QFont f = font();
  f.setPixelSize(12);  // the designs' 9-point text
  setFont(f);
  BuildHallPages(*this);

  const std::pair<ui::Button*, int> buttons[] = {
      {&frame.receiveSmsButton, kPageReceiveSms},
      {&frame.projectsButton, kPageProjects},
      {&frame.exclusiveDockingButton, kPageExclusiveDocking},
      {&frame.publicDockingButton, kPagePublicDocking},
      {&frame.smsRecordsButton, kPageSmsRecords},
      {&frame.rechargeButton, kPageRecharge},
      {&frame.rechargeRecordsButton, kPageRechargeRecords},
      {&frame.profileButton, kPageProfile},
  };
  for (const auto& [button, page] : buttons) {
    ui::Button b = *button;
    // The init-capture gives each lambda its own copy of the page index, and `b` is a copy of the
    // button handle, so nothing refers back to the local array once the loop ends.
    connect(b.Get(), &QAbstractButton::clicked, this, [this, b, page = page] { SelectPage(b, page); });
  }
  // Every page switch comes through here, whether from a button or from code calling
  // SetCurrentPage.
  connect(frame.pages.Get(), &QTabWidget::currentChanged, this, &HallWindow::onPageChanged);

  // Enter in a search box runs its search, in a form's box the form's button,
  // as a click on it would (a disabled button does nothing).
  const std::pair<std::vector<const ui::EditBox*>, const ui::Button*> enterKeys[] = {
      {{&numbers.searchText}, &numbers.search},
      {{&projects.searchText}, &projects.search},
      {{&exclusiveDocking.code}, &exclusiveDocking.join},
      {{&publicDocking.searchText}, &publicDocking.search},
      {{&smsRecords.searchText}, &smsRecords.search},
      {{&recharge.amount}, &recharge.submitOrder},
      {{&profile.withdrawalAmount}, &profile.applyWithdrawal},
      {{&profile.oldAnswer, &profile.newQuestion, &profile.newAnswer}, &profile.saveSecurity},
      {{&profile.passwordAnswer, &profile.newPassword, &profile.confirmPassword}, &profile.savePassword},
  };
  for (const auto& [boxes, button] : enterKeys) {
    std::vector<QWidget*> edits;
    for (const ui::EditBox* box : boxes) edits.push_back(box->Widget());
    // Each group of boxes shares one button, so Enter in any of the three security boxes, for
    // example, acts on saveSecurity.
    ui::EnterPresses(edits, button->Get());
  }

  for (const ui::ReportList& l : {numbers.numbers.Control(), projects.projects, publicDocking.dockings,
                                   exclusiveDocking.dockings, smsRecords.records, rechargeRecords.records})
    connect(l.Get(), &QWidget::customContextMenuRequested, this, [this, l] { ShowPopup(l); });
  // Only a ClickLabel emits leftPressed; any other widget here gets no documentation link.
  if (auto* link = dynamic_cast<ui::ClickLabel*>(numbers.documentation.Get())) {
    connect(link, &ui::ClickLabel::leftPressed, this, [this] {
      if (hooks.openDocumentation) hooks.openDocumentation();
    });
  }
}

HallWindow::~HallWindow() {
  // Workers may be blocked in a call to this window; stopping them makes
  // such calls give up, so the join ends.
  threads_.StopAll();
}

int HallWindow::CurrentProjectId() const { return ProjectIdOfChooserItem(numbers.chooser.CurrentText()); }

void HallWindow::SelectPage(const ui::Button& button, int page) {
  // The button has the focus before the page's load may disable the hall, so
  // it gets it back when the load ends.
  button.SetFocus();
  // QTabWidget emits currentChanged only when the index actually changes, so choosing the page
  // already shown does not reload it.
  frame.pages.SetCurrentPage(page);
  button.SetFocus();
}

void HallWindow::onPageChanged() {
  // Each test reads the current page afresh: a refresh may switch pages.
  if (frame.pages.CurrentPage() == kPageProjects && hooks.loadProjectList) hooks.loadProjectList();
  // No hook check is needed here, because StartPublicDockingLoad returns early when
  // loadPublicDockings is empty.
  if (frame.pages.CurrentPage() == kPagePublicDocking) StartPublicDockingLoad();
  if (frame.pages.CurrentPage() == kPageExclusiveDocking && hooks.loadExclusiveDockings)
    hooks.loadExclusiveDockings();
  if (frame.pages.CurrentPage() == kPageRechargeRecords && hooks.loadRechargeRecords) hooks.loadRechargeRecords();
  if (frame.pages.CurrentPage() == kPageSmsRecords && hooks.refreshSmsRecords) hooks.refreshSmsRecords();
}

void HallWindow::StartPublicDockingLoad() {
  // With no hook set, the hall stays enabled and no thread starts.
  if (!hooks.loadPublicDockings) return;
  // changeEvent restores this widget once the load's last step enables the hall again.
  focusBeforeLoad_ = focusWidget();
  frame.hall.SetEnabled(false);
  // The thread is kept in threads_, so the destructor's StopAll covers it.
  threads_.Start(hooks.loadPublicDockings);
}

ui::MenuCommand HallWindow::Cmd(const char* text, HallHooks::Command HallHooks::*hook) {
  // The hook is read through the member pointer only when the command is picked, so a hook set
  // after the menu was built still runs, and an empty one does nothing.
  return {text, [this, hook] {
            if (const auto& f = hooks.*hook) f();
          }};
}

std::optional<ui::PopupMenu> HallWindow::PopupFor(const ui::ReportList& list) {
  const int row = list.SelectedRow();
  // `row` is taken once, so every cell the menu choice depends on comes from the same selected
  // row.
  auto cell = [&](int column) { return list.CellText(row, column); };  // empty without a selection

  if (list.Get() == numbers.numbers.Control().Get()) {
    if (!OffersNumberCommands(CurrentProjectId())) return std::nullopt;
    return ui::PopupMenu("获取号码功能", {Cmd("复制手机号码(A)", &HallHooks::copyPhone),
                                          Cmd("复制验证码(B)", &HallHooks::copyCode),
                                          Cmd("复制全部手机号码(D)", &HallHooks::copyAllPhones),
                                          Cmd("复制短信内容(C)", &HallHooks::copySms),
                                          Cmd("再次使用号码", &HallHooks::reuseNumber),
                                          Cmd("释放号码", &HallHooks::releaseNumber),
                                          Cmd("拉黑号码", &HallHooks::blacklistNumber)});
  }
  if (list.Get() == projects.projects.Get()) {
    // The row's first cell is read as an integer; rows that CountsAsProject rejects get no menu.
    if (!CountsAsProject(ToInt(cell(0)))) return std::nullopt;
    if (projects.favouritesOnly.Checked()) {
      // Offered only for an id the command acts on.
      if (!RemovableFavouriteId(cell(0))) return std::nullopt;
      return ui::PopupMenu("取消收藏项目", {Cmd("取消收藏(A)", &HallHooks::removeFavourite)});
    }
    return ui::PopupMenu("短信收藏项目", {Cmd("收藏(S)", &HallHooks::addFavourite)});
  }
  if (list.Get() == publicDocking.dockings.Get()) {
    if (TrimAscii(cell(0)).empty()) return std::nullopt;
    return ui::PopupMenu("公开加入专属", {Cmd("加入专属(J)", &HallHooks::joinPublicDocking),
                                          {"刷新(R)", [this] { StartPublicDockingLoad(); }}});
  }
  if (list.Get() == exclusiveDocking.dockings.Get()) {
    // Without a selection the list offers only a refresh, so an empty list can still be reloaded.
    if (cell(0).empty()) return ui::PopupMenu("专属刷新", {Cmd("刷新(Q)", &HallHooks::loadExclusiveDockings)});
    // The fifth column holds the row's state; "暂停" switches to the resume menu, and any other text
    // gets the pause menu.
    if (cell(4) == "暂停")
      return ui::PopupMenu("恢复对接", {Cmd("复制对接码(Y)", &HallHooks::copyDockingCode),
                                        Cmd("恢复对接码(H)", &HallHooks::resumeDocking),
                                        Cmd("删除对接码(P)", &HallHooks::deleteDocking),
                                        Cmd("刷新(K)", &HallHooks::loadExclusiveDockings)});
    return ui::PopupMenu("暂停对接", {Cmd("复制对接码", &HallHooks::copyDockingCode),
                                      Cmd("暂停对接(Z)", &HallHooks::pauseDocking),
                                      Cmd("删除对接(H)", &HallHooks::deleteDocking),
                                      Cmd("刷新(W)", &HallHooks::loadExclusiveDockings)});
  }
  if (list.Get() == smsRecords.records.Get()) {
    if (cell(0).empty()) return std::nullopt;
    return ui::PopupMenu("资金明细复制", {Cmd("复制手机号码(E)", &HallHooks::copyDetailPhone),
                                          Cmd("复制短信内容(W)", &HallHooks::copyDetailSms)});
  }
  if (list.Get() == rechargeRecords.records.Get()) {
    // This menu is offered even without a selection.
    return ui::PopupMenu("复制订单", {Cmd("复制订单号(F)", &HallHooks::copyOrderNumber),
                                      Cmd("刷新(Y)", &HallHooks::loadRechargeRecords)});
  }
  return std::nullopt;
}

void HallWindow::ShowPopup(const ui::ReportList& list) {
  if (auto menu = PopupFor(list)) menu->Show(this);
}

bool HallWindow::event(QEvent* e) {
  // The base class handles the event first, so the window is already active when FirstActivation
  // runs.
  const bool handled = QWidget::event(e);
  // activated_ makes the setup run only on the first activation, even though later activations
  // send the same event.
  if (e->type() == QEvent::WindowActivate && !activated_) {
    activated_ = true;
    FirstActivation();
  }
  return handled;
}

void HallWindow::FirstActivation() {
  // 1. The login window has done its work.
  if (loginWindow_) loginWindow_->close();
  // 2. The documentation label becomes a link.
  numbers.documentation.SetLink(true);
  // 3. Account facts in the status bar.
  const LoginState s = CurrentLogin().Get();
  // Cells 1, 3, 4 and 6 are always filled; cell 5 is filled only for roles other than "用户".
  frame.status.SetCellText(1, s.account);
  frame.status.SetCellText(3, s.balance);
  frame.status.SetCellText(4, "联系客服QQ：" + s.serviceQq);
  frame.status.SetCellText(6, "版本：" + s.version);
  // Cell 5 stays as it was built for the plain user role.
  if (s.role != "用户") frame.status.SetCellText(5, "开发者余额：" + s.developerBalance);
  // 4. Region chooser, "默认" selected.
  for (const auto& region : RegionItems()) numbers.region.AddItem(region);
  // Index 0 selects the first region item, "默认".
  numbers.region.SetCurrentIndex(0);
  // 5. First page.
  frame.pages.SetCurrentPage(kPageReceiveSms);
  // 6. Background workers, in order.
  for (const auto& worker : hooks.workers)
    if (worker) threads_.Start(worker);
}

std::string ExitQuestion(int heldNumbers) {
  // Zero or a negative count gives the short question; for example 3 gives the question naming 3
  // numbers that will be restored at the next login.
  if (heldNumbers <= 0) return "退出用户端";
  return "退出用户端？仍有" + std::to_string(heldNumbers) + "个号码未释放，下次登录时会恢复。";
}

void HallWindow::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  // Disabling the hall for a load takes the focus away; it comes back to
  // where it was when the load ends.
  if (e->type() == QEvent::EnabledChange && isEnabled() && focusBeforeLoad_ && !focusWidget())
    focusBeforeLoad_->setFocus();
}

void HallWindow::closeEvent(QCloseEvent* e) {
  // With no heldNumbers hook the question names no numbers.
  const int held = hooks.heldNumbers ? hooks.heldNumbers() : 0;
  // Any answer other than Ok keeps the window open and runs none of the exit hooks.
  if (ui::MessageBox(ExitQuestion(held), ui::StyleOkCancel) != ui::Ok) {
    e->ignore();
    return;
  }
  // beforeExit runs before either way of ending, so the kept list is written first.
  if (hooks.beforeExit) hooks.beforeExit();
  if (hooks.exitProgram) {
    hooks.exitProgram();
    e->accept();
    return;
  }
  // With no exitProgram hook the process ends here with code 0; no later Qt clean-up and no
  // destructors run.
  std::_Exit(0);
}

}  // namespace lanxi
