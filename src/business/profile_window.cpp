/*
 * Shows the logged-in user's profile in a small dialog and sends the changed profile back. The
 * constructor builds the controls and then copies the current LoginState into the edits. Enter in
 * any of the four editable boxes, or a click on the button, runs Save. Save strips blanks and
 * checks the four values, then sends them while the button is busy. Only a reply containing the
 * accepted text writes the typed values back into LoginState. The dialog stays open afterwards.
 */
#include "business/profile_window.h"

#include <QAbstractButton>

#include "business/settings_request.h"
#include "business/settings_rules.h"
#include "core/login_state.h"
#include "core/text.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace lanxi {

ProfileWindow::ProfileWindow(QWidget* parent) : QDialog(parent) {
  BuildForm();
  // Fill must follow BuildForm, since it writes into the edits that BuildForm creates.
  Fill();
}

void ProfileWindow::BuildForm() {
  using namespace ui;
  SetupWindow(this, "ProfileWindow", "个人信息", 324, 258);
  questionCaption = MakeLabel(this, "透明标签13", "密保问题：", {16, 9, 56, 24});
  question = MakeEditBox(this, "编辑框_修改个人资_密保问题", "", {80, 8, 216, 24}, {.readOnly = true});
  answerCaption = MakeLabel(this, "透明标签14", "密保答案：", {16, 44, 56, 24});
  answer = MakeEditBox(this, "编辑框_修改个人资_安全答案", "", {78, 41, 216, 24});
  qqCaption = MakeLabel(this, "透明标签5", "联系QQ：", {30, 77, 48, 16});
  qq = MakeEditBox(this, "编辑框_修改个人资_联系QQ", "", {78, 74, 216, 24});
  fullNameCaption = MakeLabel(this, "透明标签6", "真实姓名：", {18, 115, 56, 16});
  fullName = MakeEditBox(this, "编辑框_修改个人资_真实姓名", "", {78, 112, 216, 24});
  alipayCaption = MakeLabel(this, "透明标签7", "支付宝：", {29, 155, 43, 16});
  alipay = MakeEditBox(this, "编辑框_修改个人资_支付宝", "", {78, 152, 216, 24});
  save = MakeButton(this, "按钮_修改个人资_保存", "确定", {104, 189, 128, 32});
  // The loop takes the members' addresses, so each label itself is fitted rather than a copy of
  // it.
  for (const ui::Label* caption : {&questionCaption, &answerCaption, &qqCaption, &fullNameCaption, &alipayCaption})
    FitTextToWidth(caption->Get());
  // The button is no default button (Enter never closes the window); Enter in
  // an edit saves, as a click on it does. Escape closes the window.
  if (auto* push = qobject_cast<QPushButton*>(save.Get())) push->setAutoDefault(false);
  EnterPresses({answer.Widget(), qq.Widget(), fullName.Widget(), alipay.Widget()}, save.Get());
  connect(save.Get(), &QAbstractButton::clicked, this, [this] { Save(); });
}

void ProfileWindow::Fill() {
  // The state is read once into a local copy; the question box is read-only, so it is only ever
  // shown.
  const LoginState s = CurrentLogin().Get();
  question.SetText(s.securityQuestion);
  qq.SetText(s.contactQq);
  fullName.SetText(s.realName);
  alipay.SetText(s.alipayAccount);
  answer.SetFocus();
}

void ProfileWindow::Save() {
  // Checks and the request use blank-free text, so an answer made only of spaces reads as empty
  // and is refused.
  const std::string answerText = RemoveBlanks(answer.Text());
  // The edits as typed: LoginState keeps these, the request their space-free form.
  const std::string qqTyped = qq.Text(), fullNameTyped = fullName.Text(), alipayTyped = alipay.Text();
  const std::string qqText = RemoveBlanks(qqTyped), fullNameText = RemoveBlanks(fullNameTyped),
                    alipayText = RemoveBlanks(alipayTyped);
  // The first failing rule stops the save before any request is made, and nothing in LoginState
  // changes.
  if (std::string refusal = CheckProfile(answerText, qqText, fullNameText, alipayText); !refusal.empty()) {
    ui::MessageBox(refusal, ui::StyleQuestion);
    return;
  }
  const SettingsReply reply = ui::WhileBusy(save, settings_text::kSaving, [&] {
    return SendSettingsRequest(protocol::Api::xg_zl, {answerText, qqText, fullNameText, alipayText});
  });
  // A request that failed leaves the body empty, so LoginState stays as it was while the reason is
  // still shown below.
  if (Contains(reply.body, settings_text::kChangeAccepted)) {
    answer.SetText("");
    // The texts read before the request (no input reaches the window while it
    // waits), spaces included.
    CurrentLogin().Update([&](LoginState& s) {
      s.contactQq = qqTyped;
      s.realName = fullNameTyped;
      s.alipayAccount = alipayTyped;
    });
  }
  // Shown after every request, whether or not the change was accepted.
  ui::MessageBox(reply.shown, ui::StyleQuestion);
}

}  // namespace lanxi
