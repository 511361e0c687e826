#pragma once
// Message boxes and popup menus, callable from any thread.
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace lanxi::ui {

// Buttons a message box returns (the numbering of the Windows toolkit).
enum MessageButton : int { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

// Message box styles: the low bits choose the buttons, 32 adds the question
// icon (0 = OK, 32 = OK with question icon, 1 = OK/Cancel, 33 = the same with
// the icon, 4 = Yes/No, 36 = the same with the icon).
enum MessageStyle : int { StyleOk = 0, StyleOkCancel = 1, StyleYesNo = 4, StyleQuestion = 32 };

// Shows a modal message box with `text` and returns the button pressed. The
// text is shown literally (plain text): a reply holding HTML shows its tags.
// Called from a worker, the box appears on the GUI thread and the worker waits
// for the answer. The box has no title of its own: it carries the program's
// display name (ui::UseChineseQtTexts), or none when no display name is set.
// Its buttons are Qt's standard ones, in Chinese once Qt's translations are in. Closing the box with Escape or the
// window's close button answers Ok for a plain box, Cancel or No otherwise.
// Returns Cancel (OK/Cancel), No (Yes/No) or Ok when no box could be shown.
int MessageBox(const std::string& text, int style = StyleOk);

// Test seam: while set, MessageBox shows nothing and returns what `handler`
// answers for the text and style; it is called on the GUI thread, like a real
// box. nullptr restores real boxes.
using MessageBoxHandler = std::function<int(const std::string& text, int style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// One command of a popup menu.
struct MenuCommand {
  std::string text;
  std::function<void()> action;  // may be empty: the command then does nothing
};

// A titled group of commands shown as a popup at the mouse. The title names
// the menu; it is no command and is not shown as one.
class PopupMenu {
 public:
  PopupMenu() = default;
  PopupMenu(std::string title, std::vector<MenuCommand> commands)
      : title_(std::move(title)), commands_(std::move(commands)) {}

  const std::string& Title() const { return title_; }
  const std::vector<MenuCommand>& Commands() const { return commands_; }
  std::vector<std::string> CommandTexts() const;

  // Shows the menu at the mouse position (on the GUI thread, modal like the
  // platform's popup) and, when the user picks a command, runs its action on
  // the GUI thread after the menu has closed. Returns the index of the chosen
  // command, -1 when none.
  int Show(QWidget* owner = nullptr) const;
  // Runs the command with this text, as if picked. False when there is none.
  bool Run(const std::string& text) const;

 private:
  std::string title_;
  std::vector<MenuCommand> commands_;
};

// Test seam: while set, PopupMenu::Show calls `handler` (on the GUI thread)
// instead of showing the menu; its result is taken as the chosen command's
// index (-1 for none) and that command runs. nullptr restores real menus.
using PopupHandler = std::function<int(const PopupMenu& menu)>;
void SetPopupHandler(PopupHandler handler);

}  // namespace lanxi::ui
