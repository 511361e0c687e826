/*
 * Implements the client's widget kinds and the builders that create, name and place each control
 * of a design. The custom widgets turn raw mouse and show events into the signals the windows
 * connect to. Each builder passes its new widget through NameAndPlace, then applies that control's
 * settings. Later helpers adjust built controls: column widths and cut-cell tool tips for report
 * lists, font shrinking so texts fit fixed boxes, and keyboard and placement behaviour for
 * windows. MakeTimer checks the blocking-wait state of gui_thread.h on each tick and holds back
 * ticks that fall into a wait.
 */
#include "ui/widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QTableWidget>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>

#include <algorithm>
#include <memory>

#include "ui/gui_thread.h"

namespace lanxi::ui {

namespace {
// Every design text, caption and sample passes through this conversion before it reaches Qt.
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void ClickLabel::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  // The base handler runs first; only a left-button press emits, so right and middle presses send
  // nothing.
  if (event->button() == Qt::LeftButton) emit leftPressed();
}

PictureWidget::PictureWidget(QWidget* parent) : QLabel(parent) {
  setScaledContents(true);
}

// Returns true when the bytes show as a picture or are empty, which clears the box; bytes that do
// not decode also clear the box and the kept bytes, but return false.
bool PictureWidget::SetPictureBytes(const QByteArray& bytes) {
  QPixmap pixmap;
  if (bytes.isEmpty() || !pixmap.loadFromData(bytes)) {
    bytes_.clear();
    clear();
    return bytes.isEmpty();
  }
  bytes_ = bytes;
  setPixmap(pixmap);
  return true;
}

void PictureWidget::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) emit leftPressed();
}

void CanvasWidget::Clear() {
  lines_.clear();
  // The next WriteLine starts again at the top-left corner (0, 0).
  cursor_ = QPoint();
  update();
}

// No repaint here: this only moves where the next written line goes.
void CanvasWidget::SetTextPosition(int x, int y) { cursor_ = QPoint(x, y); }

void CanvasWidget::WriteLine(const QString& text) {
  lines_.push_back({cursor_, text});
  // Each line keeps its own top-left, and the cursor moves down one font height. With a 15-pixel
  // height, a line written at (10, 20) leaves the next one at (10, 35).
  cursor_.ry() += fontMetrics().height();
  update();
}

QStringList CanvasWidget::Lines() const {
  QStringList out;
  for (const auto& l : lines_) out << l.text;
  return out;
}

void CanvasWidget::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Deferred by a zero timer, so exposed is sent from the event loop after the show completes
  // rather than inside showEvent. The timer is tied to this canvas and is dropped if it is
  // destroyed first, and isVisible skips the signal when the canvas was hidden again meanwhile.
  QTimer::singleShot(0, this, [this] {
    if (isVisible()) emit exposed();
  });
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int ascent = fontMetrics().ascent();
  // Stored positions are the tops of the lines, while drawText takes a baseline, hence the ascent
  // added to each one.
  for (const auto& l : lines_) painter.drawText(l.at + QPoint(0, ascent), l.text);
}

void CanvasWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  // Any button's double click emits, not only the left one's.
  emit doubleClicked();
}

void CanvasWidget::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit leftReleased();
}

StatusBarWidget::StatusBarWidget(QWidget* parent, const std::vector<Cell>& cells) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  // Cells are fixed-width sunken plain-text labels laid out left to right; the trailing stretch
  // keeps them packed to the left whatever the bar's width.
  for (const auto& c : cells) {
    auto* label = new QLabel(Q(c.text), this);
    label->setTextFormat(Qt::PlainText);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setFixedWidth(c.width);
    layout->addWidget(label);
    cells_.push_back(label);
  }
  layout->addStretch(1);
}

void StatusBarWidget::SetCellText(int cell, const QString& text) {
  if (QLabel* l = CellLabel(cell)) l->setText(text);
}

QString StatusBarWidget::CellText(int cell) const {
  QLabel* l = CellLabel(cell);
  return l ? l->text() : QString();
}

QLabel* StatusBarWidget::CellLabel(int cell) const {
  // An out-of-range index gives null, so SetCellText does nothing and CellText returns an empty
  // text.
  if (cell < 0 || cell >= CellCount()) return nullptr;
  return cells_[cell];
}

QPushButton* MakeButton(QWidget* parent, const std::string& name, const std::string& text, Place place) {
  return NameAndPlace(new QPushButton(Q(text), parent), name, place);
}

QPushButton* MakeLargeButton(QWidget* parent, const std::string& name, const std::string& text, Place place) {
  auto* b = NameAndPlace(new QPushButton(Q(text), parent), name, place);
  b->setFlat(true);
  // Tall buttons (the hall's page buttons) get a large caption, small ones the usual size.
  const int fontPx = place.height >= 40 ? 15 : 12;
  b->setStyleSheet(QStringLiteral(
                       "QPushButton { font-size: %1px; font-weight: bold; border: 1px solid #c8d4e3;"
                       " background: #f4f8fc; }"
                       "QPushButton:hover { background: #e1ecf8; }"
                       "QPushButton:pressed, QPushButton:focus { background: #cfe0f3; }")
                       .arg(fontPx));
  return b;
}

QLabel* MakeLabel(QWidget* parent, const std::string& name, const std::string& text, Place place) {
  auto* l = NameAndPlace(new QLabel(Q(text), parent), name, place);
  l->setTextFormat(Qt::PlainText);  // label texts (server texts among them) are never markup
  return l;
}

ClickLabel* MakeClickLabel(QWidget* parent, const std::string& name, const std::string& text, Place place) {
  auto* l = NameAndPlace(new ClickLabel(Q(text), parent), name, place);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QWidget* MakeEditBox(QWidget* parent, const std::string& name, const std::string& text, Place place,
                     EditOptions options) {
  // With multiLine set only readOnly is applied; password and maxLength are used for the
  // single-line box alone.
  if (options.multiLine) {
    auto* e = NameAndPlace(new QPlainTextEdit(Q(text), parent), name, place);
    e->setReadOnly(options.readOnly);
    e->setTabChangesFocus(true);  // Tab goes on through the form, as in every other box
    return e;
  }
  auto* e = NameAndPlace(new QLineEdit(Q(text), parent), name, place);
  if (options.password) e->setEchoMode(QLineEdit::Password);
  e->setReadOnly(options.readOnly);
  // A maxLength of 0 or less keeps QLineEdit's own limit.
  if (options.maxLength > 0) e->setMaxLength(options.maxLength);
  return e;
}

QCheckBox* MakeCheckBox(QWidget* parent, const std::string& name, const std::string& text, Place place,
                        bool checked) {
  auto* c = NameAndPlace(new QCheckBox(Q(text), parent), name, place);
  c->setChecked(checked);
  return c;
}

QRadioButton* MakeRadioButton(QWidget* parent, const std::string& name, const std::string& text, Place place,
                              bool checked) {
  auto* r = NameAndPlace(new QRadioButton(Q(text), parent), name, place);
  r->setChecked(checked);
  return r;
}

QComboBox* MakeDropDown(QWidget* parent, const std::string& name, Place place,
                        const std::vector<std::string>& items, bool editable) {
  auto* c = NameAndPlace(new QComboBox(parent), name, place);
  c->setEditable(editable);
  // Text typed into an editable drop-down is not added to its items when Enter is pressed.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  for (const auto& i : items) c->addItem(Q(i));
  return c;
}

QGroupBox* MakeGroupBox(QWidget* parent, const std::string& name, const std::string& title, Place place) {
  auto* g = NameAndPlace(new QGroupBox(Q(title), parent), name, place);
  g->lower();  // a frame behind the controls it surrounds
  return g;
}

QFrame* MakeSplitterLine(QWidget* parent, const std::string& name, Place place) {
  auto* f = NameAndPlace(new QFrame(parent), name, place);
  // A square place counts as wide and gets a horizontal line.
  f->setFrameShape(place.width >= place.height ? QFrame::HLine : QFrame::VLine);
  f->setFrameShadow(QFrame::Sunken);
  return f;
}

PageSwitcherWidget::PageSwitcherWidget(QWidget* parent, const std::vector<std::string>& titles)
    : QTabWidget(parent) {
  for (const auto& title : titles) {
    auto* page = new QWidget(this);
    auto* content = new QWidget(page);
    // The name uses the index before the push, so content i is named "page" followed by i and
    // matches tab i.
    content->setObjectName(QStringLiteral("page%1").arg(contents_.size()));
    contents_.push_back(content);
    addTab(page, Q(title));
  }
  // The designs place the pages' controls under a tab row of their 9-point
  // text; a larger desktop font must not make the row grow over them.
  QFont tabFont = tabBar()->font();
  // A pixel size, unlike a point size, does not grow with the desktop's font scaling.
  tabFont.setPixelSize(12);
  tabBar()->setFont(tabFont);
  // The switcher is not visible yet here, so this first alignment uses the tab-row guess.
  AlignContents();
}

QWidget* PageSwitcherWidget::Content(int page) const {
  if (page < 0 || page >= static_cast<int>(contents_.size())) return nullptr;
  return contents_[page];
}

void PageSwitcherWidget::showEvent(QShowEvent* event) {
  QTabWidget::showEvent(event);
  // The page origin is only known once the switcher is laid out, so the contents are aligned again
  // on every show and resize.
  AlignContents();
}

void PageSwitcherWidget::resizeEvent(QResizeEvent* event) {
  QTabWidget::resizeEvent(event);
  AlignContents();
}

void PageSwitcherWidget::AlignContents() {
  // Every page gets the same area below the tab row; the current one is laid
  // out. Until the switcher is laid out (it is when shown), guess from the tab row.
  QWidget* page = currentWidget();
  // The current page's top-left in switcher coordinates is the offset to undo. If it sits at (2,
  // 25), every content goes to (-2, -25) at the switcher's full size, so a control placed at (10,
  // 40) appears 40 pixels below the switcher's top.
  const QPoint origin = isVisible() && page ? page->mapTo(this, QPoint(0, 0))
                                            : QPoint(2, tabBar()->sizeHint().height() + 2);
  for (QWidget* content : contents_) content->setGeometry(-origin.x(), -origin.y(), width(), height());
}

PageSwitcherWidget* MakePageSwitcher(QWidget* parent, const std::string& name, Place place,
                                     const std::vector<std::string>& titles) {
  return NameAndPlace(new PageSwitcherWidget(parent, titles), name, place);
}

QProgressBar* MakeProgressBar(QWidget* parent, const std::string& name, Place place, int minimum, int maximum) {
  auto* p = NameAndPlace(new QProgressBar(parent), name, place);
  p->setRange(minimum, maximum);
  p->setValue(minimum);
  p->setTextVisible(false);
  return p;
}

StatusBarWidget* MakeStatusBar(QWidget* parent, const std::string& name, Place place,
                               const std::vector<StatusBarWidget::Cell>& cells) {
  return NameAndPlace(new StatusBarWidget(parent, cells), name, place);
}

namespace {

// The room the view keeps on each side of a cell's text.
int CellTextMargin(const QTableWidget* list) {
  // The style's focus-frame margin plus one pixel.
  return list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
}

// Shows a cut cell's whole text as its tool tip.
class CutCellTips : public QObject {
 public:
  // Parented to the list, so the filter is deleted with it.
  explicit CutCellTips(QTableWidget* list) : QObject(list), list_(list) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(event);
    // The filter sits on the viewport, so the event's position is already in the viewport
    // coordinates itemAt expects.
    const QTableWidgetItem* item = list_->itemAt(help->pos());
    if (item && !CellTextFits(list_, item->column(), item->text()))
      QToolTip::showText(help->globalPos(), item->text(), static_cast<QWidget*>(watched));
    else
      QToolTip::hideText();
    // Every tool-tip event is consumed here, so the view's own per-item tool tips never show; a
    // cell whose text fits shows none at all.
    return true;
  }

 private:
  QTableWidget* list_;
};

}  // namespace

// The width a cell's text has in a column `width` pixels wide: the view
// draws it inside the cell less its grid line and a margin on each side, and
// cuts a longer text with "…". One pixel more keeps a text drawn at a
// fractional width from being cut at its last pixel.
int CellTextRoom(const QTableWidget* list, int width) {
  const int grid = list->showGrid() ? 1 : 0;
  // For a width of 100 with the grid shown and a margin of 3, the room is 100 − 1 − 6 − 1 = 92
  // pixels.
  return width - grid - 2 * CellTextMargin(list) - 1;
}

bool CellTextFits(const QTableWidget* list, int column, const QString& text) {
  // Measured with the list's font, not with any font set on the item itself.
  return list->fontMetrics().horizontalAdvance(text) <= CellTextRoom(list, list->columnWidth(column));
}

void WidenColumnFor(QTableWidget* list, int column, const std::string& sample, int donorColumn) {
  const int before = list->columnWidth(column);
  const int room = CellTextRoom(list, before);
  const int extra = list->fontMetrics().horizontalAdvance(Q(sample)) - room;
  const int width = before + extra;
  // Nothing changes when the sample already fits the current room.
  if (extra <= 0) return;
  list->setColumnWidth(column, width);
  if (donorColumn >= 0 && donorColumn != column)
    list->setColumnWidth(donorColumn, std::max(list->columnWidth(donorColumn) - extra, 2 * width / 3));
}

QTableWidget* MakeReportList(QWidget* parent, const std::string& name, Place place,
                             const std::vector<Column>& columns) {
  auto* t = NameAndPlace(new QTableWidget(parent), name, place);
  t->setColumnCount(static_cast<int>(columns.size()));
  QStringList titles;
  for (const auto& c : columns) titles << Q(c.title);
  t->setHorizontalHeaderLabels(titles);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    // A hidden column still exists, so column indexes stay as designed.
    if (columns[i].width <= 0)
      t->setColumnHidden(i, true);
    else
      t->setColumnWidth(i, columns[i].width);
  }
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSortingEnabled(false);
  t->verticalHeader()->setVisible(false);
  t->verticalHeader()->setDefaultSectionSize(20);
  t->horizontalHeader()->setStretchLastSection(false);
  t->setWordWrap(false);
  // Right-click then emits customContextMenuRequested instead of opening a built-in menu.
  t->setContextMenuPolicy(Qt::CustomContextMenu);
  // On the viewport, because the tool-tip events over the cells arrive there rather than at the
  // table.
  t->viewport()->installEventFilter(new CutCellTips(t));
  return t;
}

PictureWidget* MakePictureBox(QWidget* parent, const std::string& name, Place place) {
  return NameAndPlace(new PictureWidget(parent), name, place);
}

CanvasWidget* MakeCanvas(QWidget* parent, const std::string& name, Place place) {
  return NameAndPlace(new CanvasWidget(parent), name, place);
}

QFrame* MakeDecoration(QWidget* parent, const std::string& name, Place place) {
  return NameAndPlace(new QFrame(parent), name, place);
}

QTimer* MakeTimer(QObject* parent, const std::string& name, int periodMs, std::function<void()> onTick) {
  auto* timer = new QTimer(parent);
  timer->setObjectName(Q(name));
  // Shared between the timeout handler and the deferred job; true while one deferred tick is
  // pending.
  auto held = std::make_shared<bool>(false);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, held, onTick = std::move(onTick)] {
    if (!onTick) return;
    if (!InBlockingWait()) {
      onTick();
      return;
    }
    // Like a coalesced timer message: one tick after the wait, however many fell into it.
    if (*held) return;
    *held = true;
    // The deferred job runs after the wait, by which time the timer may be deleted or stopped; the
    // QPointer and isActive check skip the call then.
    QPointer<QTimer> alive(timer);
    AfterBlockingWait([alive, held, onTick] {
      *held = false;
      if (alive && alive->isActive()) onTick();
    });
  });
  // A period of 0 or less leaves the timer stopped for the caller to start later.
  if (periodMs > 0) timer->start(periodMs);
  return timer;
}

void FitTextToWidth(QLabel* label, int minPixelSize) {
  QFont font = label->font();
  // QFontInfo gives the real pixel size, so the loop also works for a font given in points.
  int pixels = QFontInfo(font).pixelSize();
  const int room = label->contentsRect().width();
  // Each step shrinks by one pixel and measures again. A text 130 pixels wide in a room of 120
  // steps down until it fits or minPixelSize is reached, where it stays even if still too wide.
  while (pixels > minPixelSize && QFontMetrics(font).horizontalAdvance(label->text()) > room) {
    font.setPixelSize(--pixels);
  }
  label->setFont(font);
}

void FitCaptionBeside(QLabel* caption, const QWidget* box, int minPixelSize) {
  if (!caption || !box) return;
  // Only when the box's left edge lies inside the caption: a caption at x 10 and 100 wide beside a
  // box at x 80 becomes 70 wide.
  if (box->x() > caption->x() && box->x() < caption->x() + caption->width())
    caption->resize(box->x() - caption->x(), caption->height());
  FitTextToWidth(caption, minPixelSize);
}

void FitTextToBox(QLabel* label, int minPixelSize) {
  QFont font = label->font();
  int pixels = QFontInfo(font).pixelSize();
  const QRect room = label->contentsRect();
  const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
  auto fits = [&] {
    // The huge height leaves the text unbounded downward, so the measured rectangle gives the
    // height the text really needs at the label's width.
    const QRect need = QFontMetrics(font).boundingRect(QRect(0, 0, room.width(), 100000), flags, label->text());
    return need.width() <= room.width() && need.height() <= room.height();
  };
  while (pixels > minPixelSize && !fits()) font.setPixelSize(--pixels);
  label->setFont(font);
}

int TextRoom(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // The line edit's text area: the style's contents rectangle, less its text margins, less Qt's
    // fixed margin on each side.
    opt.rect = edit->contentsRect();
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
    r = r.marginsRemoved(edit->textMargins());
    constexpr int kLineEditMargin = 2;  // QLineEdit keeps this much room on each side of its text
    return r.width() - 2 * kLineEditMargin;
  }
  if (auto* box = qobject_cast<QComboBox*>(control)) {
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    // The edit field excludes the drop-down arrow, so only the text part counts.
    return box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width();
  }
  return control ? control->contentsRect().width() : 0;
}

void FitFontToTexts(QWidget* control, const std::vector<std::string>& texts, int minPixelSize) {
  if (!control) return;
  QFont font = control->font();
  int pixels = QFontInfo(font).pixelSize();
  const int room = TextRoom(control);
  auto widest = [&] {
    int w = 0;
    for (const auto& t : texts) w = std::max(w, QFontMetrics(font).horizontalAdvance(Q(t)));
    return w;
  };
  while (pixels > minPixelSize && widest() > room) font.setPixelSize(--pixels);
  control->setFont(font);
}

void EnterPresses(const std::vector<QWidget*>& edits, QAbstractButton* button) {
  if (!button) return;
  QPointer<QAbstractButton> target(button);
  for (QWidget* w : edits) {
    auto* edit = qobject_cast<QLineEdit*>(w);
    if (!edit) continue;
    // The connection is tied to the button, so it ends when the button is destroyed; the QPointer
    // also guards the call.
    QObject::connect(edit, &QLineEdit::returnPressed, button, [target] {
      // Visibility is judged within the button's own window, so a button on a hidden page or panel
      // is not clicked.
      if (target && target->isEnabled() && target->isVisibleTo(target->window())) target->click();
    });
  }
}

void EscapeCloses(QWidget* window) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  // Fires while the focus is anywhere inside the window, not only on the window widget itself.
  shortcut->setContext(Qt::WindowShortcut);
  QPointer<QWidget> target(window);
  QObject::connect(shortcut, &QShortcut::activated, window, [target] {
    if (target) target->close();
  });
}

void CentreOver(QWidget* window, const QWidget* owner) {
  if (!window || !owner) return;
  const QRect area = owner->frameGeometry();
  QRect mine = window->frameGeometry();
  mine.moveCenter(area.center());
  if (const QScreen* screen = owner->screen()) {
    const QRect free = screen->availableGeometry();
    // The centred frame is pulled back inside the screen's free area; the max keeps a frame wider
    // than the screen at the left edge. On a free area of 0 to 1919, a 400-wide frame centred at
    // left 1700 moves to 1520.
    mine.moveLeft(std::clamp(mine.left(), free.left(), std::max(free.left(), free.right() - mine.width() + 1)));
    mine.moveTop(std::clamp(mine.top(), free.top(), std::max(free.top(), free.bottom() - mine.height() + 1)));
  }
  window->move(mine.topLeft());
}

void SetupWindow(QWidget* window, const std::string& name, const std::string& title, int clientWidth,
                 int clientHeight) {
  window->setObjectName(Q(name));
  window->setWindowTitle(Q(title));
  // Fixed size on the widget itself, which excludes the window frame, so the user cannot resize
  // it.
  window->setFixedSize(clientWidth, clientHeight);
}

}  // namespace lanxi::ui
