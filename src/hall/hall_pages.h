#pragma once
// The controls of HallWindow, one plain bundle of handles per page, each
// control's design name as its Qt object name (and as the comment beside its
// member). Page code gets its bundle by value and needs nothing else: every
// bundle carries the whole window (`hall`, disabled during loads) and the
// status bar. Places are in pixels: frame controls relative to the window,
// page controls relative to the page switcher `高级选择夹2`, group-box
// children relative to their box.
//
// Page 0 "接收短信" is NumbersPage (hall/numbers_page.h).
#include "hall/numbers_page.h"
#include "ui/controls.h"

namespace lanxi {

class HallWindow;

// The frame around the pages: the eight large buttons that select them, the
// page switcher, the status bar and the decorations no code drives.
struct HallFrame {
  ui::Window hall;                    // the whole HallWindow
  ui::Button receiveSmsButton;        // 超级按钮_接收短信
  ui::Button projectsButton;          // 超级按钮_项目列表
  ui::Button exclusiveDockingButton;  // 超级按钮_专属对接
  ui::Button publicDockingButton;     // 超级按钮_公开对接
  ui::Button smsRecordsButton;        // 超级按钮_消费记录
  ui::Button rechargeButton;          // 超级按钮_补充余额
  ui::Button rechargeRecordsButton;   // 超级按钮_充值记录
  ui::Button profileButton;           // 超级按钮_更改资料
  ui::Control animation;              // 动画框1, decoration
  ui::PageSwitcher pages;             // 高级选择夹2
  ui::StatusBar status;               // 状态条1
  ui::Label failureLine;              // not in the design: the strip above 状态条1, see `failure`
  ui::StatusReason failure;           // failureLine: why a user's own action failed on the network
  ui::ProgressBar idleProgress;       // 进度条8, never shown
  ui::Label reading;                  // 标签_读取2, never shown
};

// Page 1 "项目列表": the projects and the favourites.
struct ProjectsPage {
  ui::Window hall;               // the whole HallWindow, disabled during loads
  ui::StatusBar status;          // 状态条1
  ui::StatusReason failure;      // the hall's failure line: why a user's own action failed on the network
  ui::ReportList projects;       // 超级列表框_项目列表_收短信
  ui::Label searchCaption;       // 透明标签_项目列表_收短信_搜索标签
  ui::EditBox searchText;        // 编辑框_项目列表_收短信_搜索项目
  ui::Button search;             // 按钮_项目列表_收短信_搜索
  ui::Button refresh;            // 按钮_项目列表_收短信_刷新
  ui::CheckBox favouritesOnly;   // 选择框_已收藏项目列表
  ui::Button applyProject;       // 超级按钮1 "自己添加项目"
  ui::ProgressBar loading;       // 进度条1, on the window
};

// Page 2 "专属对接": the user's exclusive dockings.
struct ExclusiveDockingPage {
  ui::Window hall;          // the whole HallWindow, disabled during loads
  ui::StatusBar status;     // 状态条1
  ui::StatusReason failure; // the hall's failure line: why a user's own action failed on the network
  ui::ReportList dockings;  // 超级列表框_专属列表
  ui::Label codeCaption;    // 透明标签12
  ui::EditBox code;         // 编辑框_加入对接
  ui::Button join;          // 按钮1_加入对接
  ui::Button remove;        // 超级按钮_删除对接
  ui::ProgressBar loading;  // 进度条3, on the window
};

// Page 3 "公开对接": the public docking list.
struct PublicDockingPage {
  ui::Window hall;          // the whole HallWindow, disabled during loads
  ui::StatusBar status;     // 状态条1
  ui::StatusReason failure; // the hall's failure line: why a user's own action failed on the network
  ui::ReportList dockings;  // 超级列表框_公开专属列表
  ui::Label searchCaption;  // 标签1
  ui::EditBox searchText;   // 编辑框_公开专属列表
  ui::Button search;        // 按钮3
  ui::Button refresh;       // 按钮1
  ui::ProgressBar loading;  // 进度条7, on the window
};

// Page 4 "短信记录": the SMS detail records, page by page.
struct SmsRecordsPage {
  ui::Window hall;          // the whole HallWindow, disabled during loads
  ui::StatusBar status;     // 状态条1
  ui::StatusReason failure; // the hall's failure line: why a user's own action failed on the network
  ui::ReportList records;   // 超级列表框_短信明细
  ui::Label totalCaption;   // 透明标签33
  ui::Label total;          // 透明标签34, total spent
  ui::Label searchCaption;  // 透明标签31
  ui::EditBox searchText;   // 编辑框_短信明细_搜索
  ui::Button search;        // 按钮_短信明细_搜索
  ui::Button refresh;       // 超级按钮_短信明细_刷新
  ui::Button firstPage;     // 超级按钮_短信明细_首页
  ui::Button previousPage;  // 超级按钮_短信明细_上一页
  ui::Button nextPage;      // 超级按钮_短信明细_下一页
  ui::Label pageNumber;     // 透明标签_短信明细_页数
  ui::ProgressBar loading;  // 进度条4, on the window
};

// Page 5 "充值": the recharge order and its payment.
struct RechargePage {
  ui::Window hall;              // the whole HallWindow
  ui::StatusBar status;         // 状态条1
  ui::StatusReason failure;     // the hall's failure line: why a user's own action failed on the network
  ui::Control orderBox;         // 分组框3, frames the page
  ui::Label notice;             // 透明标签4
  ui::Label amountCaption;      // 透明标签14
  ui::EditBox amount;           // 编辑框_金额, in yuan
  ui::Button submitOrder;       // 超级按钮2
  ui::Button closeOrder;        // 超级按钮4
  ui::RadioButton wechatQr;     // 单选框1
  ui::Label wechatQrLabel;      // 透明标签16, ClickLabel
  ui::RadioButton alipayQr;     // 单选框3
  ui::Label alipayQrLabel;      // 透明标签26, ClickLabel
  ui::RadioButton wechatWeb;    // 单选框4
  ui::Label wechatWebLabel;     // 透明标签32, ClickLabel
  ui::RadioButton alipayWeb;    // 单选框2
  ui::Label alipayWebLabel;     // 透明标签21, ClickLabel
  ui::Control divider;          // 分隔条1, decoration
  ui::PictureBox paymentCode;   // 图片框1, the payment QR code
  ui::Timer paymentCodeTimer;   // 时钟1, never started
  ui::Label pageNote;           // 透明标签6, on the page over the payment area: what "关闭订单" did
};

// Page 6 "充值记录".
struct RechargeRecordsPage {
  ui::Window hall;          // the whole HallWindow, disabled during loads
  ui::StatusBar status;     // 状态条1
  ui::StatusReason failure; // the hall's failure line: why a user's own action failed on the network
  ui::ReportList records;   // 超级列表框_充值记录
  ui::ProgressBar loading;  // 进度条2, on the window
};

// Page 7 "修改资料": withdrawal, security question and password.
struct ProfilePage {
  ui::Window hall;                         // the whole HallWindow
  ui::StatusBar status;                    // 状态条1
  ui::StatusReason failure;                // the hall's failure line: why a user's own action failed on the network
  ui::Label withdrawalCaption;             // 透明标签24
  ui::EditBox withdrawalAmount;            // 编辑框_开发者提现申请
  ui::Button applyWithdrawal;              // 超级按钮3
  ui::Label withdrawalRules;               // 透明标签25
  ui::Label editProfile;                   // 透明标签2, ClickLabel
  ui::Control securityBox;                 // 分组框2
  ui::Label oldQuestionCaption;            // 透明标签3
  ui::EditBox oldQuestion;                 // 编辑框_旧密保问题
  ui::Label oldAnswerCaption;              // 透明标签5
  ui::EditBox oldAnswer;                   // 编辑框_旧的密保答案
  ui::Label newQuestionCaption;            // 透明标签7
  ui::EditBox newQuestion;                 // 编辑框_要修改的密保问题
  ui::Label newAnswerCaption;              // 透明标签13
  ui::EditBox newAnswer;                   // 编辑框_要修改的密保答案
  ui::Button saveSecurity;                 // 按钮_修改安全信息_保存
  ui::Control passwordBox;                 // 分组框1
  ui::Label passwordQuestionCaption;       // 透明标签8
  ui::EditBox passwordQuestion;            // 编辑框_密码的密保问题
  ui::Label passwordAnswerCaption;         // 透明标签9
  ui::EditBox passwordAnswer;              // 编辑框_修改密码_密保答案
  ui::Label newPasswordCaption;            // 透明标签10
  ui::EditBox newPassword;                 // 编辑框_修改密码_新密码
  ui::Label confirmPasswordCaption;        // 透明标签11
  ui::EditBox confirmPassword;             // 编辑框_修改密码_确认码
  ui::Button savePassword;                 // 按钮_修改密码_保存
};

// Creates every control of the design on `hall` and fills its page bundles
// (GUI thread). Controls are created in the design's order; the loading
// indicators last, on the window, above the pages.
void BuildHallPages(HallWindow& hall);

}  // namespace lanxi
