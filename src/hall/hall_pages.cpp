/*
 * BuildHallPages creates every control of HallWindow with the ui factory functions at fixed pixel
 * places, and stores each handle in the bundle of the page it belongs to. The frame buttons and
 * the page switcher come first, then each page's controls on pages->Content(i), and last the
 * progress bars and the reading label on the window, so they lie above the pages. The shared
 * window, status bar and failure reason are then copied into every bundle. The numbers page also
 * gets the SMS detail and recharge lists, so its copy commands can read them. A few widths and
 * fonts are fitted to measured text.
 */
#include "hall/hall_pages.h"

#include <algorithm>

#include "hall/hall_window.h"
#include "hall/project_chooser.h"

#include "ui/widgets.h"

namespace lanxi {

namespace {
// The widest 11-digit mobile number (digits are equally wide in most fonts).
constexpr const char* kElevenDigits = "18888888888";
}  // namespace

using ui::Column;
using ui::MakeButton;
using ui::MakeCheckBox;
using ui::MakeClickLabel;
using ui::MakeDropDown;
using ui::MakeEditBox;
using ui::MakeLabel;
using ui::MakeLargeButton;
using ui::MakeRadioButton;
using ui::MakeReportList;

namespace {
// The longest usual values of the lists' code, time and number columns, in
// wide letters: a docking code of 16 characters, a record's time, a phone number.
constexpr const char* kLongestDockingCode = "ZSMWHNQDGUKXVBY8";
constexpr const char* kLongestTime = "0000-00-00 00:00:00";
constexpr const char* kLongestPhone = "00000000000";
}  // namespace

void BuildHallPages(HallWindow& hall) {
  // Frame controls, loading bars and the failure line take the window as parent; page controls
  // take pages->Content(i) instead.
  QWidget* w = &hall;
  HallFrame& f = hall.frame;
  NumbersPage& n = hall.numbers;
  ProjectsPage& pr = hall.projects;
  ExclusiveDockingPage& ed = hall.exclusiveDocking;
  PublicDockingPage& pd = hall.publicDocking;
  SmsRecordsPage& sr = hall.smsRecords;
  RechargePage& rc = hall.recharge;
  RechargeRecordsPage& rr = hall.rechargeRecords;
  ProfilePage& pf = hall.profile;

  // Top row of large buttons.
  f.receiveSmsButton = MakeLargeButton(w, "超级按钮_接收短信", "接收短信", {0, 0, 96, 56});
  f.projectsButton = MakeLargeButton(w, "超级按钮_项目列表", "项目列表", {96, 0, 96, 56});
  f.exclusiveDockingButton = MakeLargeButton(w, "超级按钮_专属对接", "专属对接", {192, 0, 96, 56});
  f.publicDockingButton = MakeLargeButton(w, "超级按钮_公开对接", "公开对接", {287, 0, 96, 56});
  f.smsRecordsButton = MakeLargeButton(w, "超级按钮_消费记录", "消费记录", {383, 0, 96, 56});
  f.rechargeButton = MakeLargeButton(w, "超级按钮_补充余额", "补充余额", {479, 0, 96, 56});
  f.rechargeRecordsButton = MakeLargeButton(w, "超级按钮_充值记录", "充值记录", {575, 0, 96, 56});
  f.profileButton = MakeLargeButton(w, "超级按钮_更改资料", "更改资料", {671, 0, 105, 56});
  f.animation = ui::MakeDecoration(w, "动画框1", {776, 0, 72, 56});

  // The switcher starts right below the 56-pixel button row. The order of the names gives the page
  // indexes 0 to 7 that Content(i) uses below.
  auto* pages = ui::MakePageSwitcher(w, "高级选择夹2", {0, 56, 848, 512},
                                     {"接收短信", "项目列表", "专属对接", "公开对接", "短信记录", "充值", "充值记录",
                                      "修改资料"});
  f.pages = pages;
  // The status bar starts at y 586, just under the failure strip (568 + 18). Each of its seven
  // parts is a width with a starting text, and the second and fourth parts are empty beside the 用
  // 户 and 余 额 captions.
  f.status = ui::MakeStatusBar(w, "状态条1", {0, 586, 857, 28},
                                {{50, "用 户 ："}, {100, ""}, {50, "余 额 ："}, {100, ""}, {200, ""}, {200, ""}, {150, ""}});

  // Page 0.
  QWidget* p = pages->Content(0);
  n.chooserCaption = MakeLabel(p, "透明标签15", "项  目：", {16, 40, 64, 24});
  auto* chooser = MakeDropDown(p, "组合框_取号_项目列表", {75, 42, 288, 22});
  // The placeholders are the longest texts the client puts into the chooser.
  ui::FitFontToTexts(chooser, {chooser_text::kNoFavourites, chooser_text::kNothingFound});
  n.chooser = chooser;
  n.refreshChooser = MakeButton(p, "按钮_取号刷新", "刷新", {376, 40, 68, 23});
  n.searchText = MakeEditBox(p, "编辑框1", "", {462, 40, 72, 23});
  n.search = MakeButton(p, "按钮_查找", "搜索项目", {552, 40, 85, 23});
  n.regionCaption = MakeLabel(p, "透明标签17", "地  区：", {16, 77, 56, 16});
  n.region = MakeDropDown(p, "组合框_地区", {75, 73, 72, 22});
  n.cardCaption = MakeLabel(p, "透明标签18", "卡型：", {158, 76, 35, 16});
  n.card = MakeDropDown(p, "组合框_卡型", {198, 73, 72, 22}, {"默认", "实卡", "虚拟卡"});
  n.carrierCaption = MakeLabel(p, "透明标签1", "运营商：", {16, 105, 48, 24});
  n.carrier = MakeDropDown(p, "组合框_运营商", {75, 106, 72, 22}, {"默认", "移动", "联通", "电信"});
  n.countCaption = MakeLabel(p, "透明标签19", "获取数量：", {471, 72, 73, 25});
  n.count = MakeEditBox(p, "编辑框_取号_获取数量", "1", {552, 72, 85, 23});
  n.take = MakeButton(p, "按钮_取号_获取号码", "获取号码", {646, 72, 61, 24});
  n.namedCaption = MakeLabel(p, "透明标签20", "指定号码：", {472, 105, 72, 20});
  auto* namedNumber = MakeEditBox(p, "编辑框_取号_指定", "", {552, 104, 85, 24});
  ui::FitFontToTexts(namedNumber, {kElevenDigits});  // a whole mobile number stays readable
  n.namedNumber = namedNumber;
  n.takeNamed = MakeButton(p, "按钮_取号_指定", "指定取号", {646, 104, 61, 24});
  n.blacklistAll = MakeButton(p, "按钮_取号_全部加黑", "号码加黑", {716, 72, 61, 24});
  n.releaseAll = MakeButton(p, "按钮_取号全部释放", "释放号码", {716, 104, 61, 24});
  // Columns 1, 3 and 5 are 手机号码, 验证码 and 短信内容, the cells the copy commands read. The last two
  // columns have no title and zero width, so they take no room.
  n.numbers = NumberList(MakeReportList(p, "超级列表框_取码_列表框", {8, 152, 808, 360},
                                            {{"序号", 50},
                                             {"手机号码", 108},
                                             {"归属地", 130},
                                             {"验证码", 60},
                                             {"状态", 260},
                                             {"短信内容", 200},
                                             {"", 0},
                                             {"", 0}}));
  auto* hint = MakeLabel(p, "透明标签_取号_状态提示", "", {258, 232, 320, 24});
  hint->raise();  // shown over the numbers list during a release
  n.progress = hint;
  n.documentation = MakeClickLabel(p, "透明标签_开发文档", "开发者文档", {680, 32, 88, 32});

  // Page 1.
  p = pages->Content(1);
  pr.projects = MakeReportList(p, "超级列表框_项目列表_收短信", {8, 28, 808, 440},
                                                {{"项目ID", 70}, {"名称", 320}, {"价格", 130}, {"类型", 70}, {"收藏", 185}});
  pr.searchCaption = MakeLabel(p, "透明标签_项目列表_收短信_搜索标签", "项目/ID:", {20, 484, 72, 16});
  pr.searchText = MakeEditBox(p, "编辑框_项目列表_收短信_搜索项目", "", {84, 479, 195, 24});
  pr.search = MakeButton(p, "按钮_项目列表_收短信_搜索", "搜索", {304, 479, 80, 24});
  pr.refresh = MakeButton(p, "按钮_项目列表_收短信_刷新", "刷新(R)", {408, 479, 80, 24});
  pr.favouritesOnly = MakeCheckBox(p, "选择框_已收藏项目列表", "查看已收藏项目列表", {520, 483, 128, 16});
  pr.applyProject = MakeLargeButton(p, "超级按钮1", "自己添加项目", {669, 475, 144, 29});

  // Page 2.
  p = pages->Content(2);
  ed.dockings = MakeReportList(p, "超级列表框_专属列表", {8, 28, 808, 440},
                                         {{"对接码", 100}, {"项目名称", 330}, {"价格", 50}, {"类型", 70}, {"状态", 70},
                                          {"供卡数量", 178}});
  // Users read and copy the code: its column holds a whole one.
  ui::WidenColumnFor(ed.dockings.Get(), 0, kLongestDockingCode, 1);
  ed.codeCaption = MakeLabel(p, "透明标签12", "请输入卡商的对接码：", {32, 476, 117, 24});
  ed.code = MakeEditBox(p, "编辑框_加入对接", "", {168, 476, 210, 24});
  ed.join = MakeButton(p, "按钮1_加入对接", "确定", {408, 476, 80, 24});
  auto* del = MakeLargeButton(p, "超级按钮_删除对接", "删除对接(S)", {504, 476, 88, 24});
  del->setToolTip(QString::fromUtf8("公开专属对接后，将在用户区显示此专属对接，用户可自用加入。"));
  ed.remove = del;

  // Page 3.
  p = pages->Content(3);
  // Column 4 has no title and zero width, so the public list shows no 状态 column yet keeps the
  // exclusive list's column order.
  pd.dockings = MakeReportList(p, "超级列表框_公开专属列表", {8, 28, 808, 432},
                                             {{"对接码", 100}, {"项目名称", 325}, {"价格", 50}, {"类型", 70}, {"", 0},
                                              {"供卡数量", 248}});
  ui::WidenColumnFor(pd.dockings.Get(), 0, kLongestDockingCode, 1);
  pd.searchCaption = MakeLabel(p, "标签1", "ID/项目列表：", {24, 464, 88, 24});
  pd.searchText = MakeEditBox(p, "编辑框_公开专属列表", "", {121, 464, 160, 24});
  pd.search = MakeButton(p, "按钮3", "搜索项目", {304, 464, 72, 24});
  pd.refresh = MakeButton(p, "按钮1", "刷新页面", {400, 464, 72, 24});

  // Page 4.
  p = pages->Content(4);
  sr.records = MakeReportList(p, "超级列表框_短信明细", {8, 28, 808, 444},
                                         {{"序号", 50}, {"项目ID", 50}, {"名称", 200}, {"手机号码", 100}, {"价格", 50},
                                          {"时间", 130}, {"短信内容", 220}});
  // The time and the number show whole; the name gives the room.
  ui::WidenColumnFor(sr.records.Get(), 5, kLongestTime, 2);
  ui::WidenColumnFor(sr.records.Get(), 3, kLongestPhone, 2);
  sr.totalCaption = MakeLabel(p, "透明标签33", "总消费：", {16, 487, 49, 16});
  // The search caption stands right-aligned against its box, and the total
  // ends where the caption's text begins, so the two never run together.
  QLabel* searchCaption = MakeLabel(p, "透明标签31", "项目ID/手机号：", {104, 486, 101, 16});
  searchCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The fit runs before the measurement below, so captionText uses the font the label actually
  // draws with.
  ui::FitTextToWidth(searchCaption);
  sr.searchCaption = searchCaption;
  // This is the x where the right-aligned text begins: the label's right edge at 104 + 101 = 205,
  // minus the text's drawn width.
  const int captionText = 104 + 101 - searchCaption->fontMetrics().horizontalAdvance(searchCaption->text());
  // With text 80 pixels wide, captionText is 125 and the total gets 125 - 4 - 72 = 49 pixels, from
  // 72 to 121. That ends 4 pixels before the caption's text. A wider caption can shrink the total
  // only down to 24 pixels.
  sr.total = MakeLabel(p, "透明标签34", "0", {72, 487, std::max(24, captionText - 4 - 72), 16});
  sr.searchText = MakeEditBox(p, "编辑框_短信明细_搜索", "", {207, 482, 107, 20});
  sr.search = MakeButton(p, "按钮_短信明细_搜索", "查询", {336, 479, 58, 24});
  sr.refresh = MakeLargeButton(p, "超级按钮_短信明细_刷新", " 刷新 >", {422, 481, 48, 23});
  sr.firstPage = MakeLargeButton(p, "超级按钮_短信明细_首页", "首页", {480, 481, 39, 23});
  sr.previousPage = MakeLargeButton(p, "超级按钮_短信明细_上一页", "<< 上一页 ", {528, 482, 64, 23});
  sr.nextPage = MakeLargeButton(p, "超级按钮_短信明细_下一页", " 下一页 >>", {608, 481, 64, 23});
  sr.pageNumber = MakeLabel(p, "透明标签_短信明细_页数", "0/0", {696, 480, 56, 24});

  // Page 5: the group box frames the page; its children are placed inside it.
  p = pages->Content(5);
  // Children below take `pay` as parent, so their places count from the box's corner at 14, 48 on
  // the page.
  auto* pay = ui::MakeGroupBox(p, "分组框3", "请在120秒内付款，没有下单自动关闭后不到账", {14, 48, 816, 461});
  rc.orderBox = pay;
  rc.notice = MakeLabel(pay, "透明标签4",
                          "温馨提示：\r\n\r\n本平台20起冲，充值后只用于跑平台业务！余额不退换！介意者勿用",
                          {24, 43, 626, 64});
  rc.amountCaption = MakeLabel(pay, "透明标签14", "充值金额：", {28, 124, 64, 32});
  rc.amount = MakeEditBox(pay, "编辑框_金额", "20", {100, 130, 72, 18});
  rc.submitOrder = MakeLargeButton(pay, "超级按钮2", "提交订单", {186, 129, 80, 21});
  rc.closeOrder = MakeLargeButton(pay, "超级按钮4", "关闭订单", {276, 129, 78, 21});
  // Each radio button has empty text. Its caption is a separate click label 23 pixels to its right
  // on the same row (51 - 28).
  rc.wechatQr = MakeRadioButton(pay, "单选框1", "", {28, 182, 16, 16});
  rc.wechatQrLabel = MakeClickLabel(pay, "透明标签16", "微信支付", {51, 180, 56, 16});
  rc.alipayQr = MakeRadioButton(pay, "单选框3", "", {28, 211, 16, 16});
  rc.alipayQrLabel = MakeClickLabel(pay, "透明标签26", "支付宝付", {51, 211, 52, 16});
  rc.wechatWeb = MakeRadioButton(pay, "单选框4", "", {28, 238, 16, 16});
  rc.wechatWebLabel = MakeClickLabel(pay, "透明标签32", "微信网页跳转支付", {51, 238, 103, 16});
  rc.alipayWeb = MakeRadioButton(pay, "单选框2", "", {28, 269, 16, 16});
  rc.alipayWebLabel = MakeClickLabel(pay, "透明标签21", "支付宝网页跳转支付", {51, 269, 111, 16});
  // A zero-height bar in the design: drawn as a 2-pixel line.
  rc.divider = ui::MakeSplitterLine(pay, "分隔条1", {328, 237, 480, 2});
  auto* picture = ui::MakePictureBox(pay, "图片框1", {440, 131, 300, 300});
  rc.paymentCode = picture;
  rc.paymentCodeTimer = ui::MakeTimer(picture, "时钟1", 0, {});  // never started
  // This label takes the page as parent, not the group box, so its place counts from the page's
  // corner.
  rc.pageNote = MakeLabel(p, "透明标签6", "", {456, 248, 264, 24});

  // Page 6.
  p = pages->Content(6);
  rr.records = MakeReportList(p, "超级列表框_充值记录", {8, 28, 808, 476},
                                         {{"序号", 50}, {"订单", 370}, {"充值金额", 80}, {"充值时间", 200}, {"处理结果", 95}});

  // Page 7.
  p = pages->Content(7);
  pf.withdrawalCaption = MakeLabel(p, "透明标签24", "开发者提现：", {8, 88, 96, 16});
  pf.withdrawalAmount = MakeEditBox(p, "编辑框_开发者提现申请", "50", {96, 88, 80, 20});
  pf.applyWithdrawal = MakeLargeButton(p, "超级按钮3", "提交申请", {184, 88, 80, 20});
  pf.withdrawalRules = MakeLabel(p, "透明标签25", "开发者满五十提现\r\n\r\n次日中午到账\r\n\r\n每天可以申请一次", {72, 160, 176, 93});
  pf.editProfile = MakeClickLabel(p, "透明标签2", ">>点击修改个人信息<<", {64, 280, 138, 24});
  auto* security = ui::MakeGroupBox(p, "分组框2", "安全设置", {336, 64, 344, 216});
  pf.securityBox = security;
  pf.oldQuestionCaption = MakeLabel(security, "透明标签3", "密保问题：", {8, 22, 56, 24});
  pf.oldQuestion = MakeEditBox(security, "编辑框_旧密保问题", "", {80, 22, 240, 24});
  pf.oldAnswerCaption = MakeLabel(security, "透明标签5", "密保答案：", {8, 57, 56, 24});
  pf.oldAnswer = MakeEditBox(security, "编辑框_旧的密保答案", "", {79, 54, 240, 24});
  pf.newQuestionCaption = MakeLabel(security, "透明标签7", "新安全问题：", {8, 93, 73, 24});
  pf.newQuestion = MakeEditBox(security, "编辑框_要修改的密保问题", "", {80, 88, 240, 24});
  pf.newAnswerCaption = MakeLabel(security, "透明标签13", "新安全答案：", {8, 131, 71, 24});
  pf.newAnswer = MakeEditBox(security, "编辑框_要修改的密保答案", "", {79, 129, 240, 24});
  pf.saveSecurity = MakeButton(security, "按钮_修改安全信息_保存", "修改安全信息", {128, 160, 132, 32});
  auto* password = ui::MakeGroupBox(p, "分组框1", "修改密码", {331, 288, 352, 216});
  pf.passwordBox = password;
  pf.passwordQuestionCaption = MakeLabel(password, "透明标签8", "密保问题：", {16, 24, 56, 24});
  pf.passwordQuestion = MakeEditBox(password, "编辑框_密码的密保问题", "", {88, 24, 192, 24});
  pf.passwordAnswerCaption = MakeLabel(password, "透明标签9", "密保答案：", {16, 64, 56, 24});
  pf.passwordAnswer = MakeEditBox(password, "编辑框_修改密码_密保答案", "", {88, 64, 192, 24});
  pf.newPasswordCaption = MakeLabel(password, "透明标签10", "新密码：", {20, 104, 56, 24});
  pf.newPassword = MakeEditBox(password, "编辑框_修改密码_新密码", "", {88, 104, 192, 24});
  pf.confirmPasswordCaption = MakeLabel(password, "透明标签11", "确认密码：", {16, 144, 56, 24});
  pf.confirmPassword = MakeEditBox(password, "编辑框_修改密码_确认码", "", {88, 142, 192, 24});
  pf.savePassword = MakeButton(password, "按钮_修改密码_保存", "修改密码", {120, 176, 125, 32});

  // Loading indicators and the reading label lie on the window, over the
  // pages; every load shows its indicator and hides it again at its end.
  struct Bar {
    ui::ProgressBar* handle;
    const char* name;
    ui::Place place;
  };
  // Each entry pairs the bundle member to fill with its design name and place. The pointer lets
  // one loop fill members of different bundles. Each bar is created hidden and raised above the
  // switcher built earlier, so a load only has to show it.
  for (const Bar& b : {Bar{&pr.loading, "进度条1", {264, 280, 352, 16}}, Bar{&rr.loading, "进度条2", {232, 277, 352, 16}},
                       Bar{&ed.loading, "进度条3", {296, 272, 352, 16}}, Bar{&sr.loading, "进度条4", {304, 280, 352, 16}},
                       Bar{&pd.loading, "进度条7", {288, 267, 352, 16}}, Bar{&f.idleProgress, "进度条8", {216, 254, 352, 16}}}) {
    auto* bar = ui::MakeProgressBar(w, b.name, b.place);
    bar->hide();
    bar->raise();
    *b.handle = bar;
  }
  auto* reading = MakeLabel(w, "标签_读取2", "正在读取数据....", {336, 256, 151, 24});
  reading->hide();
  f.reading = reading;

  // Every bundle carries the window and the status bar, so page code needs
  // nothing else.
  const ui::Window window(w);
  // The chained assignment gives every bundle the same wrapper of the whole window.
  f.hall = n.hall = pr.hall = ed.hall = pd.hall = sr.hall = rc.hall = rr.hall = pf.hall = window;
  n.status = pr.status = ed.status = pd.status = sr.status = rc.status = rr.status = pf.status = f.status;
  // Why a user's own action failed: a line of its own in the free strip
  // between the pages and the status bar, so it never covers a cell's text.
  QLabel* failureLine = MakeLabel(w, "标签_失败原因", "", {6, 568, 836, 18});
  failureLine->setStyleSheet("color: #b00000;");
  f.failureLine = failureLine;
  // Every bundle, the frame included, gets a StatusReason over the same label, so a failure on any
  // page shows in one place.
  n.failure = pr.failure = ed.failure = pd.failure = sr.failure = rc.failure = rr.failure = pf.failure = f.failure =
      ui::StatusReason(f.failureLine);
  // The number operations also copy from the SMS detail and recharge lists.
  n.smsDetails = sr.records;
  n.recharges = rr.records;
}

}  // namespace lanxi
