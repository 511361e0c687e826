#include "hall/apply_project_window.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "core/text.h"
#include "hall/operator_mail.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace lanxi {


ApplyProjectWindow::ApplyProjectWindow(Options options, QWidget* parent)
    : QWidget(parent, Qt::Window), options_(std::move(options)) {
  using ui::Place;
  ui::SetupWindow(this, "ApplyProjectWindow", apply_text::kTitle, 439, 308);
  // The notice's lines are separated by CR LF; a label breaks at the LF alone.
  QLabel* noticeLabel =
      ui::MakeLabel(this, "透明标签3", ReplaceAll(apply_text::kNotice, "\r\n", "\n"), Place{8, 8, 432, 96});
  noticeLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  ui::FitTextToBox(noticeLabel);
  notice = noticeLabel;
  smsCaption = ui::MakeLabel(this, "透明标签2", apply_text::kSmsCaption, Place{8, 104, 88, 32});
  ui::EditOptions multiLine;
  multiLine.multiLine = true;
  smsText = ui::MakeEditBox(this, "编辑框2", "", Place{66, 112, 360, 120}, multiLine);
  nameCaption = ui::MakeLabel(this, "透明标签1", apply_text::kNameCaption, Place{8, 239, 88, 32});
  projectName = ui::MakeEditBox(this, "编辑框_项目名称", "", Place{65, 243, 137, 24});
  QPushButton* button = ui::MakeLargeButton(this, "超级按钮1", apply_text::kSubmit, Place{300, 240, 123, 32});
  submit = button;
  connect(button, &QPushButton::clicked, this, [this] { Submit(); });
  ui::FitCaptionBeside(smsCaption.Get(), smsText.Widget());
  ui::FitCaptionBeside(nameCaption.Get(), projectName.Widget());
  // Enter in the project name submits; Escape closes the window.
  ui::EnterPresses({projectName.Widget()}, button);
  ui::EscapeCloses(this);
}

void ApplyProjectWindow::Submit() {
  if (submitting_) return;
  submitting_ = true;
  // While the server and the mailbox are asked (up to tens of seconds) the
  // button says so and takes no clicks.
  submit.SetEnabled(false);
  submit.SetText(apply_text::kSubmitting);
  if (options_.statusLine) options_.statusLine({});  // an old reason never stands beside a new outcome
  QPointer<ApplyProjectWindow> self(this);
  const MailSend send = options_.sendMail ? options_.sendMail : MailSend(SendOperatorMail);
  const ApplicationResult r = SubmitApplication(projectName.Text(), smsText.Text(), send);
  submit.SetText(apply_text::kSubmit);
  submit.SetEnabled(true);
  if (const std::string line = r.StatusLine(); !line.empty() && options_.statusLine) options_.statusLine(line);
  ui::MessageBox(r.message, ui::StyleOk);
  if (!self) return;
  submitting_ = false;
  if (r.accepted || closeHeld_) {
    closeHeld_ = false;
    close();
  }
}

void ApplyProjectWindow::closeEvent(QCloseEvent* event) {
  if (submitting_) {
    closeHeld_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void ApplyProjectWindow::OpenModal(QWidget* owner, Options options) {
  auto* w = new ApplyProjectWindow(std::move(options), owner);
  w->setAttribute(Qt::WA_DeleteOnClose);
  ui::Window(w).ShowModal();
}

}  // namespace lanxi
