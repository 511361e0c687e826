/*
 * Shows message boxes and popup menus from any thread by running them on the GUI thread through
 * OnGuiOr, and lets tests swap either one for a handler. Each call copies the current handler
 * under seamMutex and calls the copy after the lock is released. When the application object is
 * not a QApplication, no widget is built and the no-answer result comes back. A chosen menu
 * command's action runs in its own OnGui call, once the menu call has returned.
 */
#include "ui/dialogs.h"

#include <mutex>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>

#include "ui/gui_thread.h"

namespace lanxi::ui {
namespace {

std::mutex seamMutex;
MessageBoxHandler& BoxHandler() {
  static MessageBoxHandler handler;
  return handler;
}
PopupHandler& MenuHandler() {
  static PopupHandler handler;
  return handler;
}

// The low four bits choose the buttons, so 33 gives 1 (OK/Cancel) and the question bit 32 is read
// separately.
int ButtonsOf(int style) { return style & 0x0F; }

// The result when no button was pressed or no box could be shown: style 36 gives No, 1 gives
// Cancel, and any other button bits give Ok.
int NoAnswer(int style) {
  switch (ButtonsOf(style)) {
    case StyleOkCancel: return Cancel;
    case StyleYesNo: return No;
    default: return Ok;
  }
}

int ShowRealBox(const std::string& text, int style) {
  QMessageBox box(QApplication::activeWindow());
  // No title of its own: the program's name (empty when none is set).
  box.setWindowTitle(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName()
                         ? QString()
                         : QGuiApplication::applicationDisplayName());
  box.setTextFormat(Qt::PlainText);  // server texts are shown as they are, never as markup
  box.setText(QString::fromStdString(text));
  box.setIcon((style & StyleQuestion) ? QMessageBox::Question : QMessageBox::NoIcon);
  switch (ButtonsOf(style)) {
    case StyleOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      box.setDefaultButton(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Cancel);
      break;
    case StyleYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
      box.setEscapeButton(QMessageBox::Ok);
      break;
  }
  box.exec();
  // Escape and the close button report the escape button set above; anything unmapped falls back
  // to NoAnswer.
  switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    default: return NoAnswer(style);
  }
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(seamMutex);
  BoxHandler() = std::move(handler);
}

int MessageBox(const std::string& text, int style) {
  return OnGuiOr<int>(NoAnswer(style), [&]() -> int {
    MessageBoxHandler handler;
    {
      std::lock_guard lock(seamMutex);
      handler = BoxHandler();
    }
    // The lock is already released here, so a handler may call SetMessageBoxHandler without
    // blocking on the non-recursive mutex.
    if (handler) return handler(text, style);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return NoAnswer(style);
    return ShowRealBox(text, style);
  });
}

std::vector<std::string> PopupMenu::CommandTexts() const {
  std::vector<std::string> texts;
  for (const auto& c : commands_) texts.push_back(c.text);
  return texts;
}

// The first command with equal text wins, and it counts as found even when its action is empty.
bool PopupMenu::Run(const std::string& text) const {
  for (const auto& c : commands_) {
    if (c.text != text) continue;
    if (c.action) OnGui([&] { c.action(); });
    return true;
  }
  return false;
}

void SetPopupHandler(PopupHandler handler) {
  std::lock_guard lock(seamMutex);
  MenuHandler() = std::move(handler);
}

int PopupMenu::Show(QWidget* owner) const {
  QPointer<QWidget> ownerPtr(owner);
  // The QPointer gives the menu a null parent if the owner was destroyed before the GUI thread got
  // to it.
  const int chosen = OnGuiOr<int>(-1, [&]() -> int {
    PopupHandler handler;
    {
      std::lock_guard lock(seamMutex);
      handler = MenuHandler();
    }
    if (handler) return handler(*this);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return -1;
    QMenu menu(ownerPtr.data());
    menu.setTitle(QString::fromStdString(title_));
    for (size_t i = 0; i < commands_.size(); ++i)
      menu.addAction(QString::fromStdString(commands_[i].text))->setData(static_cast<int>(i));
    QAction* picked = menu.exec(QCursor::pos());
    return picked ? picked->data().toInt() : -1;
  });
  // This also bounds a test handler's answer: for three commands, 5 returns -1 and runs nothing.
  if (chosen < 0 || chosen >= static_cast<int>(commands_.size())) return -1;
  if (const auto& action = commands_[chosen].action) OnGui([&] { action(); });
  return chosen;
}

}  // namespace lanxi::ui
