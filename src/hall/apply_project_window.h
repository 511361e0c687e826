#pragma once
// ApplyProjectWindow ("申请项目"): a user who misses a project pastes one of
// its verification SMS and names the project; "提交项目" checks and submits
// the application and mails it to the platform operator. Opened modally over
// the service hall by "自己添加项目".
#include <functional>
#include <string>

#include <QWidget>

#include "hall/project_application.h"
#include "ui/controls.h"

namespace lanxi {

class ApplyProjectWindow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    // Sends the operator mail; empty: the configured mailbox (SendOperatorMail).
    MailSend sendMail;
    // Shows a line in the hall's status bar: why the application request or
    // the operator mail failed; called with empty text when a submission
    // starts, to clear an old line.
    std::function<void(const std::string&)> statusLine;
  };

  explicit ApplyProjectWindow(Options options, QWidget* parent = nullptr);

  // The handler of "提交项目".
  void Submit();

  // Opens the window modally over `owner` and returns when it has closed.
  static void OpenModal(QWidget* owner, Options options);

  ui::Label notice;          // 透明标签3
  ui::Label smsCaption;      // 透明标签2 "短信内容："
  ui::EditBox smsText;       // 编辑框2, multi-line
  ui::Label nameCaption;     // 透明标签1 "项目名称："
  ui::EditBox projectName;   // 编辑框_项目名称
  ui::Button submit;         // 超级按钮1 "提交项目"

 protected:
  // A close asked for while a submission waits for the server is carried out
  // after it, so the window never goes away under its own handler.
  void closeEvent(QCloseEvent* event) override;

 private:
  Options options_;
  bool submitting_ = false;
  bool closeHeld_ = false;
};

}  // namespace lanxi
