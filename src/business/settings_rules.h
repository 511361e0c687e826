#pragma once
// The client-side rules of page 7 "修改资料" and of ProfileWindow: which input
// each of the four account operations refuses, in the order the refusals are
// tested, and how the withdrawal amount is read. Lengths are GBK bytes of the
// text after every space has been removed.
#include <string>
#include <string_view>

namespace lanxi {

namespace settings_text {
// Security change.
inline constexpr const char* kOldAnswerMissing = "请输入旧的密保答案";
inline constexpr const char* kNewAnswerMissing = "请输入新的密保答案";
// Password change and profile save.
inline constexpr const char* kAnswerMissing = "请输入安全答案";
inline constexpr const char* kNewPasswordLength = "新密码长度不够或新密码长度过长";
inline constexpr const char* kConfirmationShort = "确认码长度不够";
inline constexpr const char* kConfirmationDiffers = "输入的新密码与确认码不一致";
inline constexpr const char* kPasswordChanged = "修改成功,请重新登录。";
// Profile save.
inline constexpr const char* kQqInvalid = "请输入正确的联系QQ";
inline constexpr const char* kFullNameMissing = "请输入真实姓名";
inline constexpr const char* kAlipayMissing = "请输入支付宝";
// Withdrawal.
inline constexpr const char* kUsersRefused = "开发者提现通道，用户请勿占用";
inline constexpr const char* kAmountTooLow = "提现金额最低50元起";
inline constexpr const char* kUserRole = "用户";
// Reply words that mean the server accepted the change or the withdrawal.
inline constexpr const char* kChangeAccepted = "成功";
inline constexpr const char* kWithdrawalAccepted = "处理中";
// The documentation page on the web host.
inline constexpr const char* kDocumentationPath = "/api.html";
inline constexpr const char* kBrowserFailed = "无法打开浏览器，请手动访问：";  // followed by the address
// What the save and submit buttons read while their request waits.
inline constexpr const char* kSaving = "正在保存…";
inline constexpr const char* kSubmitting = "正在提交…";
}  // namespace settings_text

// Password lengths of the password change, in GBK bytes.
inline constexpr std::size_t kNewPasswordMin = 6, kNewPasswordMax = 15;
// A confirmation of this many GBK bytes or fewer is too short.
inline constexpr std::size_t kConfirmationTooShort = 5;
// A contact QQ shorter than this many bytes whose number is below kQqMinValue is refused.
inline constexpr std::size_t kQqMinBytes = 6;
inline constexpr long long kQqMinValue = 100000;
// The smallest withdrawal in yuan.
inline constexpr float kWithdrawalMin = 50.0f;

// Each check takes the texts with their spaces already removed and gives the
// message of the first refusal, or empty text when the input passes.
std::string CheckSecurityChange(std::string_view currentAnswer, std::string_view newAnswer);
std::string CheckPasswordChange(std::string_view answer, std::string_view newPassword, std::string_view confirmation);
std::string CheckProfile(std::string_view answer, std::string_view qq, std::string_view fullName,
                         std::string_view alipay);
// Takes the role and the amount text as typed: users are refused before the
// amount is looked at.
std::string CheckWithdrawal(std::string_view role, std::string_view amountText);

// The amount text read as a single-precision number: leading blanks, an
// optional sign, digits with an optional fraction and an optional exponent;
// whatever follows the number is ignored, and a text that starts with no
// number reads as 0. Never NaN.
float ReadAmount(std::string_view text);

}  // namespace lanxi
