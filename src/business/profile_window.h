#pragma once
// ProfileWindow "个人信息": the contact QQ, full name and Alipay account of the
// logged-in user, changed with the security answer ("xg_zl"). Opened modally
// over the hall from ">>点击修改个人信息<<"; it stays open after a save.
#include <QDialog>

#include "ui/controls.h"

namespace lanxi {

class ProfileWindow : public QDialog {
  Q_OBJECT
 public:
  // Builds the form and fills it from LoginState (the creation handler): the
  // three profile edits get contactQq, realName and alipayAccount, the
  // question edit shows securityQuestion, and the answer edit takes the focus.
  explicit ProfileWindow(QWidget* parent = nullptr);

  // The save button's handler: the four refusals, the profile request and,
  // when the reply contains "成功", LoginState takes the three edits as typed.
  void Save();

  // The controls of the window design.
  ui::Label questionCaption;  // 透明标签13
  ui::EditBox question;       // 编辑框_修改个人资_密保问题, shows securityQuestion (read-only)
  ui::Label answerCaption;    // 透明标签14
  ui::EditBox answer;         // 编辑框_修改个人资_安全答案
  ui::Label qqCaption;        // 透明标签5
  ui::EditBox qq;             // 编辑框_修改个人资_联系QQ
  ui::Label fullNameCaption;  // 透明标签6
  ui::EditBox fullName;       // 编辑框_修改个人资_真实姓名
  ui::Label alipayCaption;    // 透明标签7
  ui::EditBox alipay;         // 编辑框_修改个人资_支付宝
  ui::Button save;            // 按钮_修改个人资_保存

 private:
  void BuildForm();
  void Fill();
};

}  // namespace lanxi
