#pragma once
// RecoverWindow: password recovery. The user gives the account, a mailbox
// and the security answer; the server ("zmm") checks the answer and replies
// with the recovery text, which the client mails to that mailbox through the
// platform's sender mailbox (net/mail_sender.h).
//
// The mail settings and the mailbox are checked before the server is asked;
// the success text is shown only after the mail server accepted the mail; a
// failed send says why; a request that brought no reply shows the network
// failure and mails nothing.
#include <string>

#include <QWidget>

#include "ui/controls.h"

namespace lanxi {

namespace recover_text {
inline constexpr const char* kAccountMissing = "请输入要找回密码的正确账号！！";
inline constexpr const char* kMailboxMissing = "请输入能接收邮件的QQ邮箱！！";
inline constexpr const char* kAnswerMissing = "请输入密保答案，作为验证！！";
inline constexpr const char* kWrongAnswer = "密保答案错误";
inline constexpr const char* kWrongAccount = "用户名错误";
inline constexpr const char* kMailSent = "发送至QQ邮箱，请注意查收！！";
inline constexpr const char* kMailSubject = "找回密码";
inline constexpr const char* kMailFailed = "邮件未能发送：";  // followed by the reason
inline constexpr const char* kMailNotConfigured = "找回密码邮件未配置，请联系客服";
}  // namespace recover_text

class RecoverWindow : public QWidget {
 public:
  explicit RecoverWindow(QWidget* parent = nullptr);

  // The button's handler (what a click on 超级按钮_发送邮件 runs).
  void SendRecoveryMail();

  // The controls of the window design.
  ui::Label accountLabel;   // 透明标签1
  ui::EditBox account;      // 编辑框_找回密码的账号
  ui::Label mailboxLabel;   // 透明标签2
  ui::EditBox mailbox;      // 编辑框_收信箱
  ui::Label answerLabel;    // 透明标签3
  ui::EditBox answer;       // 编辑框_验证密保
  ui::Button sendMail;      // 超级按钮_发送邮件

 private:
  void BuildForm();
  bool sending_ = false;
};

}  // namespace lanxi
