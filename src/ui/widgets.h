#pragma once
// The client's own widget kinds and the builders that put every control of a
// window design at its place.
//
// Builders run on the GUI thread. Each one creates the control as a child of
// `parent`, gives it the design's Chinese name as its object name, puts it at
// its fixed place and size in pixels (relative to the parent) and returns the
// widget, ready to be stored in a handle of ui/controls.h.
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

namespace lanxi::ui {

// Place and size of a control, as in the window designs.
struct Place {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// A label that reports a left-button press (the design's clickable labels).
class ClickLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
 signals:
  void leftPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// A picture box: shows a picture scaled to its size.
class PictureWidget : public QLabel {
  Q_OBJECT
 public:
  explicit PictureWidget(QWidget* parent = nullptr);
  // Keeps the raw bytes so that a clone can show the same picture.
  bool SetPictureBytes(const QByteArray& bytes);
  const QByteArray& PictureBytes() const { return bytes_; }
 signals:
  void leftPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QByteArray bytes_;
};

// A canvas of text lines written one after another.
class CanvasWidget : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;
  void Clear();
  void SetTextPosition(int x, int y);
  void WriteLine(const QString& text);
  QStringList Lines() const;
 signals:
  // The canvas was shown (first display, shown again, window restored) and
  // wants its content: the designs' paint event. Sent from the event loop
  // after the show, never after the canvas' own drawing, so a handler may
  // draw on it.
  void exposed();
  void doubleClicked();
  void leftReleased();

 protected:
  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Line {
    QPoint at;
    QString text;
  };
  QList<Line> lines_;
  QPoint cursor_;
};

// A page switcher whose pages place their controls relative to the whole
// switcher, tab row included, as the window designs give them. Each page holds
// one content widget (Content(i), the parent for that page's controls) that is
// kept at the switcher's origin whatever height the tab row takes.
class PageSwitcherWidget : public QTabWidget {
  Q_OBJECT
 public:
  PageSwitcherWidget(QWidget* parent, const std::vector<std::string>& titles);
  QWidget* Content(int page) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void AlignContents();
  std::vector<QWidget*> contents_;
};

// A row of text cells with fixed widths.
class StatusBarWidget : public QWidget {
  Q_OBJECT
 public:
  struct Cell {
    int width = 0;
    std::string text;
  };
  StatusBarWidget(QWidget* parent, const std::vector<Cell>& cells);
  void SetCellText(int cell, const QString& text);
  QString CellText(int cell) const;
  int CellCount() const { return static_cast<int>(cells_.size()); }
  QLabel* CellLabel(int cell) const;

 private:
  std::vector<QLabel*> cells_;
};

// Column of a report list: title and width; width 0 hides the column.
struct Column {
  std::string title;
  int width = 0;
};

// Options of an edit box.
struct EditOptions {
  bool password = false;   // shows bullets
  bool multiLine = false;  // QPlainTextEdit instead of QLineEdit
  bool readOnly = false;
  int maxLength = 0;       // 0: no limit
};

// Names a widget after the design, places it and returns it.
template <class W>
W* NameAndPlace(W* widget, const std::string& name, Place place) {
  widget->setObjectName(QString::fromStdString(name));
  widget->setGeometry(place.left, place.top, place.width, place.height);
  return widget;
}

// Plain button.
QPushButton* MakeButton(QWidget* parent, const std::string& name, const std::string& text, Place place);
// Large owner-drawn-style button (flat, large bold caption).
QPushButton* MakeLargeButton(QWidget* parent, const std::string& name, const std::string& text, Place place);
// Labels show their text literally (plain text, never markup).
QLabel* MakeLabel(QWidget* parent, const std::string& name, const std::string& text, Place place);
// A label that sends leftPressed(); transparent like the design's labels.
ClickLabel* MakeClickLabel(QWidget* parent, const std::string& name, const std::string& text, Place place);
// Returns a QLineEdit, or a QPlainTextEdit when options.multiLine.
QWidget* MakeEditBox(QWidget* parent, const std::string& name, const std::string& text, Place place,
                     EditOptions options = {});
QCheckBox* MakeCheckBox(QWidget* parent, const std::string& name, const std::string& text, Place place,
                        bool checked = false);
QRadioButton* MakeRadioButton(QWidget* parent, const std::string& name, const std::string& text, Place place,
                              bool checked = false);
// Non-editable unless `editable`. The first item (if any) is selected.
QComboBox* MakeDropDown(QWidget* parent, const std::string& name, Place place,
                        const std::vector<std::string>& items = {}, bool editable = false);
QGroupBox* MakeGroupBox(QWidget* parent, const std::string& name, const std::string& title, Place place);
// A sunken line, horizontal or vertical by its shape.
QFrame* MakeSplitterLine(QWidget* parent, const std::string& name, Place place);
// Page switcher with one page per title; the parent of a page's controls is
// Page(i) of the handle (PageSwitcherWidget::Content), in switcher coordinates.
PageSwitcherWidget* MakePageSwitcher(QWidget* parent, const std::string& name, Place place,
                             const std::vector<std::string>& titles);
QProgressBar* MakeProgressBar(QWidget* parent, const std::string& name, Place place, int minimum = 0,
                              int maximum = 100);
StatusBarWidget* MakeStatusBar(QWidget* parent, const std::string& name, Place place,
                               const std::vector<StatusBarWidget::Cell>& cells);
// Report list: whole-row single selection, read-only, no sorting, no row
// headers; right-click requests a context menu (customContextMenuRequested).
// A cell whose text is cut shows the whole text as its tool tip.
QTableWidget* MakeReportList(QWidget* parent, const std::string& name, Place place,
                             const std::vector<Column>& columns);
// True when `text` shows whole in a cell of the list's `column` (its width
// less the margins the view keeps beside a cell's text).
bool CellTextFits(const QTableWidget* list, int column, const QString& text);
// Makes `column` wide enough for `sample` (the longest usual value of the
// column, such as a docking code or a time), taking the pixels it gains from
// `donorColumn` (a wide name column), so the list keeps its total width.
void WidenColumnFor(QTableWidget* list, int column, const std::string& sample, int donorColumn);

PictureWidget* MakePictureBox(QWidget* parent, const std::string& name, Place place);
CanvasWidget* MakeCanvas(QWidget* parent, const std::string& name, Place place);
// An empty decoration box (the design's animation boxes).
QFrame* MakeDecoration(QWidget* parent, const std::string& name, Place place);
// A timer of `parent` calling `onTick` on the GUI thread every `periodMs`
// (0: stopped). A tick that falls into a blocking wait (see
// InstallGuiBlockingWaiter) is delivered once after the wait.
QTimer* MakeTimer(QObject* parent, const std::string& name, int periodMs, std::function<void()> onTick);

// Makes a label's whole text fit its width: when the text is wider than the
// label with the current font, the font is made smaller, a pixel at a time,
// down to `minPixelSize` at most. The label's place and size stay as designed
// (the designs were drawn for a font narrower than most desktop fonts).
void FitTextToWidth(QLabel* label, int minPixelSize = 8);

// A caption left of its box: its width ends where the box begins (the
// designs let captions run under their boxes), and its text is made to fit
// that width (FitTextToWidth).
void FitCaptionBeside(QLabel* caption, const QWidget* box, int minPixelSize = 8);

// Makes a label's whole multi-line text fit its box: the font is made
// smaller, a pixel at a time, down to `minPixelSize` at most, until the text,
// broken at its line ends and wrapped at the label's width, fits its width and height.
void FitTextToBox(QLabel* label, int minPixelSize = 9);

// The width a text has inside a control: a single-line edit box's text area,
// a drop-down's edit field, a label's or any other widget's contents.
int TextRoom(QWidget* control);
// Makes every one of `texts` fit the control's text room: the control's font
// is made smaller, a pixel at a time, down to `minPixelSize` at most, until
// the widest text fits. Place and size stay as designed. For the texts the
// client itself puts into a control (an 11-digit number, a placeholder item).
void FitFontToTexts(QWidget* control, const std::vector<std::string>& texts, int minPixelSize = 8);

// Enter (Return or the keypad's Enter) in any of the single-line edit boxes
// `edits` presses `button`, as a form's default button; a disabled or hidden
// button does nothing. Other widgets in `edits` are left alone.
void EnterPresses(const std::vector<QWidget*>& edits, QAbstractButton* button);
// Escape anywhere in `window` closes it (through its close event, so a window
// that holds a close back during a request still does).
void EscapeCloses(QWidget* window);
// Places `window` centred over `owner` (its frame), kept on the owner's screen.
void CentreOver(QWidget* window, const QWidget* owner);

// Gives a top-level window its fixed client size and title.
void SetupWindow(QWidget* window, const std::string& name, const std::string& title, int clientWidth,
                 int clientHeight);

// Finds a named control below `root` (GUI thread).
template <class W = QWidget>
W* FindControl(QWidget* root, const std::string& name) {
  return root->findChild<W*>(QString::fromStdString(name));
}

}  // namespace lanxi::ui
