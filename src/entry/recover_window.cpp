#include "entry/recover_window.h"

#include <QPushButton>

#include "core/login_state.h"
#include "net/mail_sender.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace lanxi {
namespace {

constexpr int kPlainStyle = ui::StyleOk;  // every message of this window: OK, no icon
const char* const kSendingText = "正在发送…";

}  // namespace

RecoverWindow::RecoverWindow(QWidget* parent) : QWidget(parent) { BuildForm(); }

void RecoverWindow::BuildForm() {
  using ui::Place;
  ui::SetupWindow(this, "RecoverWindow", "找回密码", 313, 257);
  move(50, 50);
  accountLabel = ui::MakeLabel(this, "透明标签1", "请输入您的账号：", Place{43, 42, 96, 24});
  account = ui::MakeEditBox(this, "编辑框_找回密码的账号", "", Place{138, 39, 128, 24});
  mailboxLabel = ui::MakeLabel(this, "透明标签2", "请输入您的QQ邮箱：", Place{33, 90, 112, 24});
  mailbox = ui::MakeEditBox(this, "编辑框_收信箱", "", Place{138, 87, 128, 24});
  answerLabel = ui::MakeLabel(this, "透明标签3", "请输入您的密保答案：", Place{20, 139, 128, 24});
  answer = ui::MakeEditBox(this, "编辑框_验证密保", "", Place{138, 135, 128, 24});
  for (QLabel* l : {accountLabel.Get(), mailboxLabel.Get(), answerLabel.Get()}) ui::FitTextToWidth(l);
  // The lines run from each label's left edge to the right edge of the boxes.
  ui::MakeSplitterLine(this, "分隔条1", Place{43, 63, 266 - 43, 1});
  ui::MakeSplitterLine(this, "分隔条2", Place{32, 112, 266 - 32, 1});
  ui::MakeSplitterLine(this, "分隔条3", Place{19, 160, 266 - 19, 1});
  QPushButton* button = ui::MakeLargeButton(this, "超级按钮_发送邮件", "发送邮件", Place{64, 176, 184, 32});
  sendMail = button;
  QObject::connect(button, &QPushButton::clicked, this, [this] { SendRecoveryMail(); });
  // Enter in a box sends the mail; Escape closes the window.
  ui::EnterPresses({account.Widget(), mailbox.Widget(), answer.Widget()}, button);
  ui::EscapeCloses(this);
}

void RecoverWindow::SendRecoveryMail() {
  namespace t = recover_text;
  // A second click while the request or the mail waits does nothing.
  if (sending_) return;
  sending_ = true;
  const std::string caption = sendMail.Text();
  struct Reset {
    RecoverWindow& w;
    std::string caption;
    ~Reset() {
      w.sending_ = false;
      w.sendMail.SetText(caption);
    }
  } reset{*this, caption};

  // Taken as typed: no blank removal, no format check here.
  const std::string user = account.Text(), recipient = mailbox.Text(), typedAnswer = answer.Text();
  if (user.empty()) {
    ui::MessageBox(t::kAccountMissing, kPlainStyle);
    return;
  }
  if (recipient.empty()) {
    ui::MessageBox(t::kMailboxMissing, kPlainStyle);
    return;
  }
  if (typedAnswer.empty()) {
    ui::MessageBox(t::kAnswerMissing, kPlainStyle);
    return;
  }

  // The mail must be able to go out before the server is asked: the reply
  // is the recovery text, and one that cannot be mailed would be lost.
  const MailSender sender = MailSender::FromConfig();
  switch (sender.Check(recipient)) {
    case MailSender::Readiness::Ready: break;
    case MailSender::Readiness::NotConfigured: ui::MessageBox(t::kMailNotConfigured, kPlainStyle); return;
    case MailSender::Readiness::BadRecipient: ui::MessageBox(t::kMailboxMissing, kPlainStyle); return;
  }

  sendMail.SetText(kSendingText);
  const std::string url =
      protocol::BuildUrl(CurrentLogin().Get().bases, protocol::Api::zmm, user, "", {typedAnswer});
  const protocol::Reply reply = protocol::Send(protocol::Api::zmm, url);
  // A refusal phrase is the server's answer whatever status came with it.
  if (reply.body == t::kWrongAnswer || reply.body == t::kWrongAccount) {
    ui::MessageBox(reply.body, kPlainStyle);
    return;
  }
  if (reply.body.empty() || reply.Failed()) {
    // No recovery text (no answer, or an HTTP error page): nothing is mailed, the user is told why.
    ui::MessageBox(protocol::FailureMessage(reply), kPlainStyle);
    return;
  }
  const MailResult sent = sender.Send(t::kMailSubject, reply.body, recipient);
  ui::MessageBox(sent.ok ? std::string(t::kMailSent) : t::kMailFailed + sent.error, kPlainStyle);
}

}  // namespace lanxi
