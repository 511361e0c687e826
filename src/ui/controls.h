#pragma once
// Thread-safe handles over the window controls.
//
// A handle is a small value (a guarded pointer) that may be copied freely and
// used from any thread. Every operation runs on the GUI thread (see
// ui/gui_thread.h): directly when called there, otherwise queued and waited
// for. An operation on a control that has been destroyed does nothing and
// reads as empty text, 0, false or -1 (for indexes).
//
// Windows keep their controls as handle members named after the window design
// (`ui::ReportList 超级列表框_取码_列表框;`), created with the builders of
// ui/widgets.h; a handle converts from the widget pointer the builder returns.
// Qt signals are connected on the widget itself (Get()), on the GUI thread.
//
// All texts are UTF-8.
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include "ui/gui_thread.h"
#include "ui/widgets.h"

namespace lanxi::ui {

// Any control or window.
class Control {
 public:
  Control() = default;
  Control(QWidget* widget) : widget_(widget) {}  // NOLINT: converts from the builders' result

  // The widget, or nullptr once destroyed. GUI thread only.
  QWidget* Widget() const { return widget_.data(); }
  // False once the control is destroyed (or for an empty handle).
  bool Alive() const;

  // The control's text: an edit box's content, a label's or button's caption,
  // a drop-down's current text, a group box's title, a window's title.
  std::string Text() const;
  void SetText(const std::string& text) const;

  void SetVisible(bool visible) const;
  bool Visible() const;  // shown, as far as the control itself is concerned
  void SetEnabled(bool enabled) const;
  bool Enabled() const;  // the control's own state, not its parent's
  void SetFocus() const;
  bool HasFocus() const;

  void SetGeometry(int left, int top, int width, int height) const;
  void SetLeft(int left) const;
  void SetTop(int top) const;
  void SetWidth(int width) const;
  void SetHeight(int height) const;
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;

 protected:
  // Runs f(W*) on the GUI thread when the control is alive and of kind W;
  // otherwise returns `fallback`.
  template <class W, class R, class F>
  R With(R fallback, F&& f) const {
    QPointer<QWidget> p = widget_;
    return OnGuiOr<R>(fallback, [&]() -> R {
      W* w = dynamic_cast<W*>(p.data());
      if (!w) return fallback;
      return f(w);
    });
  }
  template <class W, class F>
  void Do(F&& f) const {
    QPointer<QWidget> p = widget_;
    OnGui([&] {
      if (W* w = dynamic_cast<W*>(p.data())) f(w);
    });
  }

  QPointer<QWidget> widget_;
};

// A handle whose widget is of kind W.
template <class W>
class TypedControl : public Control {
 public:
  TypedControl() = default;
  TypedControl(W* widget) : Control(widget) {}  // NOLINT
  // The widget, or nullptr once destroyed. GUI thread only.
  W* Get() const { return dynamic_cast<W*>(widget_.data()); }
};

// A top-level window. SetEnabled(false) disables the whole window: no input
// reaches any of its controls until it is enabled again; controls disabled
// on their own stay disabled.
class Window : public TypedControl<QWidget> {
 public:
  using TypedControl::TypedControl;
  void Show() const;
  // Loads the window modally: shows it, keeps input from every other window
  // and returns once it has closed (or is gone). Called from a worker, the
  // worker waits meanwhile. A QDialog runs its own exec().
  void ShowModal() const;
  // Closes the window (its close handler runs and may veto).
  void Close() const;
  // Destroys the window without asking its close handler: it disappears at
  // once and is deleted when control is back in the event loop (so a window
  // may destroy itself from its own handler).
  void Destroy() const;
  void Activate() const;
};

// Single-line (QLineEdit) or multi-line (QPlainTextEdit) edit box.
class EditBox : public Control {
 public:
  using Control::Control;
  void SetReadOnly(bool readOnly) const;
  // Appends a text at the end of the content.
  void AppendText(const std::string& text) const;
};

// Label (QLabel, or ClickLabel for labels with a left-press handler).
class Label : public TypedControl<QLabel> {
 public:
  using TypedControl::TypedControl;
  // Marks the label as a link: hand cursor and link look. false undoes it.
  void SetLink(bool link) const;
  bool IsLink() const;
};

// Button or large button.
class Button : public TypedControl<QAbstractButton> {
 public:
  using TypedControl::TypedControl;
  // Presses the button as a click would (its click handler runs).
  void Click() const;
};

// Runs `work` (a request the user started, which may take a while) with
// `button` reading `busyText` and taking no clicks, so the user sees that it
// runs; the button's caption and state come back when it returns. GUI thread.
template <class F>
auto WhileBusy(const Button& button, const std::string& busyText, F&& work) {
  struct Restore {
    const Button& button;
    std::string caption;
    bool enabled;
    ~Restore() {
      button.SetText(caption);
      button.SetEnabled(enabled);
    }
  } restore{button, button.Text(), button.Enabled()};
  button.SetText(busyText);
  button.SetEnabled(false);
  return work();
}

// Picture box.
class PictureBox : public TypedControl<PictureWidget> {
 public:
  using TypedControl::TypedControl;
  // Shows the picture held in `bytes` (the contents of a picture file);
  // empty bytes clear it. Returns false when the bytes are not a picture
  // (the box is then cleared).
  bool SetPictureBytes(const std::string& bytes) const;
  bool HasPicture() const;
  // A new picture box on the same parent with the same place, size, picture
  // and visibility. Empty handle when this one is gone.
  PictureBox Clone(const std::string& objectName = {}) const;
};

// Canvas with drawn text lines.
class Canvas : public TypedControl<CanvasWidget> {
 public:
  using TypedControl::TypedControl;
  void Clear() const;
  // Where the next line is written (pixels from the canvas' top-left).
  void SetTextPosition(int x, int y) const;
  // Writes one line at the text position and moves the position below it.
  void WriteLine(const std::string& text) const;
  // The lines written since the last Clear, in order.
  std::vector<std::string> Lines() const;
};

// Drop-down list.
class DropDown : public TypedControl<QComboBox> {
 public:
  using TypedControl::TypedControl;
  void Clear() const;
  void AddItem(const std::string& text) const;
  std::string ItemText(int index) const;  // empty when out of range
  int Count() const;
  int CurrentIndex() const;  // -1 when nothing is selected
  void SetCurrentIndex(int index) const;  // -1 clears the selection
  std::string CurrentText() const;
  std::vector<std::string> Items() const;
};

// Check box or radio button.
class CheckBox : public TypedControl<QAbstractButton> {
 public:
  using TypedControl::TypedControl;
  bool Checked() const;
  void SetChecked(bool checked) const;
};
using RadioButton = CheckBox;

class ProgressBar : public TypedControl<QProgressBar> {
 public:
  using TypedControl::TypedControl;
  // The range of every loading bar of the client.
  static constexpr int kLoadingMaximum = 100;
  // A position outside the range shows the bar full (above) or empty (below).
  void SetPosition(int position) const;
  int Position() const;
  void SetRange(int minimum, int maximum) const;
  // Starts a loading bar: range 0 to kLoadingMaximum, empty, then shown, so a
  // new load never shows the last one's full bar.
  void ShowEmpty() const;
};

// Status bar made of cells with fixed widths.
class StatusBar : public TypedControl<StatusBarWidget> {
 public:
  using TypedControl::TypedControl;
  void SetCellText(int cell, const std::string& text) const;  // 0-based; ignored out of range
  std::string CellText(int cell) const;
  int CellCount() const;
};

// Page switcher (tabs).
class PageSwitcher : public TypedControl<QTabWidget> {
 public:
  using TypedControl::TypedControl;
  int CurrentPage() const;  // 0-based, -1 when there are no pages
  void SetCurrentPage(int page) const;  // ignored out of range
  int PageCount() const;
  std::string PageTitle(int page) const;
  // The page's container widget (parent of its controls). GUI thread only.
  QWidget* Page(int page) const;
};

// Report-style list: rows of text cells, whole-row selection, read-only,
// never sorted. Rows and columns are 0-based. A column of width 0 is hidden
// and carries data.
class ReportList : public TypedControl<QTableWidget> {
 public:
  using TypedControl::TypedControl;
  int RowCount() const;
  int ColumnCount() const;
  // Appends a row whose column 0 holds `column0` (other cells empty) and
  // returns its index; -1 when the list is gone.
  int AppendRow(const std::string& column0 = {}) const;
  // Empty text when the cell does not exist.
  std::string CellText(int row, int column) const;
  // Ignored when the cell does not exist.
  void SetCellText(int row, int column, const std::string& text) const;
  void DeleteRow(int row) const;  // ignored out of range
  void DeleteAllRows() const;
  int SelectedRow() const;  // -1 when none
  void SetSelectedRow(int row) const;  // -1 clears the selection
  // Texts of a row, one per column (empty vector out of range).
  std::vector<std::string> Row(int row) const;
  std::string ColumnTitle(int column) const;
  int ColumnWidth(int column) const;  // 0 for a hidden column
};

// Timer: calls its handler on the GUI thread every period. Build it with
// MakeTimer (ui/widgets.h).
class Timer {
 public:
  Timer() = default;
  Timer(QTimer* timer) : timer_(timer) {}  // NOLINT
  // Period in milliseconds; 0 (or less) stops the timer.
  void SetPeriod(int ms) const;
  int Period() const;  // 0 when stopped
  bool Active() const;

 private:
  QPointer<QTimer> timer_;
};

// Clipboard. ClipboardText is empty when the clipboard holds no text.
void SetClipboardText(const std::string& text);
std::string ClipboardText();

}  // namespace lanxi::ui
