#include "business/account_settings.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPointer>
#include <QUrl>
#include <cstdlib>

#include "business/profile_window.h"
#include "business/settings_request.h"
#include "business/settings_rules.h"
#include "core/login_state.h"
#include "core/text.h"
#include "entry/secret_store.h"
#include "protocol/endpoints.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "ui/widgets.h"

namespace lanxi {

namespace {

bool OpenInBrowser(const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

// The two question edits of the page show the current security question;
// the program never reads them.
void ShowQuestion(const ProfilePage& page) {
  const std::string question = CurrentLogin().Get().securityQuestion;
  page.oldQuestion.SetText(question);
  page.passwordQuestion.SetText(question);
}

// Puts the new password where the remembered one is kept. The desktop's
// secret store may take a while (an unlock prompt): it runs on a helper
// thread while the window keeps painting and takes no input.
void ReplaceRememberedPassword(SecretStore* secrets, const std::string& account, const std::string& password) {
  if (!secrets) return;
  ui::RunPumping([&] { secrets->Store(account, password); }, QEventLoop::ExcludeUserInputEvents);
}

// After an accepted withdrawal the hall goes away and the program ends, the
// way the hall's own exit ends it: what must outlive the program (the numbers
// still held) is written first.
void EndAfterWithdrawal(HallWindow& hall) {
  if (hall.hooks.beforeExit) hall.hooks.beforeExit();
  const HallHooks::Command exitProgram = hall.hooks.exitProgram;
  ui::Window(&hall).Destroy();
  if (exitProgram) {
    exitProgram();
    return;
  }
  std::_Exit(0);
}

}  // namespace

void ChangeSecurity(const ProfilePage& page) {
  const std::string currentAnswer = RemoveBlanks(page.oldAnswer.Text());
  const std::string newAnswer = RemoveBlanks(page.newAnswer.Text());
  if (std::string refusal = CheckSecurityChange(currentAnswer, newAnswer); !refusal.empty()) {
    ui::MessageBox(refusal, ui::StyleQuestion);
    return;
  }
  const std::string newQuestion = page.newQuestion.Text();  // as typed, possibly empty
  const SettingsReply reply = ui::WhileBusy(page.saveSecurity, settings_text::kSaving, [&] {
    return SendSettingsRequest(protocol::Api::xg_aq, {currentAnswer, newQuestion, newAnswer});
  });
  if (Contains(reply.body, settings_text::kChangeAccepted)) {
    CurrentLogin().Update([&](LoginState& s) { s.securityQuestion = newQuestion; });
    page.oldAnswer.SetText("");
    page.newAnswer.SetText("");
    ShowQuestion(page);
  }
  ui::MessageBox(reply.shown, ui::StyleQuestion);
}

void ChangePassword(const ProfilePage& page, SecretStore* secrets) {
  const std::string answer = RemoveBlanks(page.passwordAnswer.Text());
  const std::string newPassword = RemoveBlanks(page.newPassword.Text());
  const std::string confirmation = RemoveBlanks(page.confirmPassword.Text());
  if (std::string refusal = CheckPasswordChange(answer, newPassword, confirmation); !refusal.empty()) {
    ui::MessageBox(refusal, ui::StyleQuestion);
    return;
  }
  const SettingsReply reply = ui::WhileBusy(page.savePassword, settings_text::kSaving, [&] {
    return SendSettingsRequest(protocol::Api::xg_mm, {answer, confirmation});
  });
  if (!Contains(reply.body, settings_text::kChangeAccepted)) {
    ui::MessageBox(reply.shown, ui::StyleQuestion);
    return;
  }
  page.passwordAnswer.SetText("");
  page.newPassword.SetText("");
  page.confirmPassword.SetText("");
  // LoginState keeps the old password (the running hall goes on with it and
  // the user is asked to log in again); the remembered one becomes the new.
  ReplaceRememberedPassword(secrets, CurrentLogin().Get().account, confirmation);
  ui::MessageBox(settings_text::kPasswordChanged, ui::StyleQuestion);
}

void ApplyWithdrawal(HallWindow& hall) {
  const ProfilePage& page = hall.profile;
  const std::string role = CurrentLogin().Get().role;
  if (role == settings_text::kUserRole) {
    ui::MessageBox(settings_text::kUsersRefused, ui::StyleOk);
    return;
  }
  const std::string amount = page.withdrawalAmount.Text();  // sent as typed
  if (std::string refusal = CheckWithdrawal(role, amount); !refusal.empty()) {
    ui::MessageBox(refusal, ui::StyleQuestion);
    return;
  }
  const SettingsReply reply = ui::WhileBusy(page.applyWithdrawal, settings_text::kSubmitting,
                                            [&] { return SendSettingsRequest(protocol::Api::tj, {amount}); });
  ui::MessageBox(reply.shown, ui::StyleQuestion);
  if (Contains(reply.body, settings_text::kWithdrawalAccepted)) EndAfterWithdrawal(hall);
}

void OpenProfile(HallWindow& hall) {
  ProfileWindow profile(&hall);
  ui::Window(&profile).ShowModal();
}

void AttachAccountSettings(HallWindow& hall, AccountSettingsOptions options) {
  HallWindow* w = &hall;
  const ProfilePage page = hall.profile;
  ShowQuestion(page);
  page.oldQuestion.SetReadOnly(true);
  page.passwordQuestion.SetReadOnly(true);
  // The new password and its confirmation show bullets, like the other password boxes.
  for (const ui::EditBox* box : {&page.newPassword, &page.confirmPassword})
    if (auto* edit = qobject_cast<QLineEdit*>(box->Widget())) edit->setEchoMode(QLineEdit::Password);

  QObject::connect(page.saveSecurity.Get(), &QAbstractButton::clicked, w, [page] { ChangeSecurity(page); });
  QObject::connect(page.savePassword.Get(), &QAbstractButton::clicked, w,
                   [page, secrets = options.secrets] { ChangePassword(page, secrets); });
  QObject::connect(page.applyWithdrawal.Get(), &QAbstractButton::clicked, w, [w] { ApplyWithdrawal(*w); });
  if (auto* link = qobject_cast<ui::ClickLabel*>(page.editProfile.Get()))
    QObject::connect(link, &ui::ClickLabel::leftPressed, w, [w] { OpenProfile(*w); });

  auto openUrl = options.openUrl ? std::move(options.openUrl) : std::function<bool(const std::string&)>(OpenInBrowser);
  hall.hooks.openDocumentation = [openUrl] {
    const std::string url = protocol::WebHostUrl(CurrentLogin().Get().webHost, settings_text::kDocumentationPath);
    if (!openUrl(url)) ui::MessageBox(settings_text::kBrowserFailed + url, ui::StyleQuestion);
  };
}

}  // namespace lanxi
