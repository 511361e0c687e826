/*
 * Adapts the program's control handles to Qt widgets, converting between std::string and QString
 * with the UTF-8 conversions of fromStdString and toStdString. Most handle methods pass a lambda
 * to Do or With, and With also takes the value to return when the lambda does not run.
 * Window::ShowModal, Timer and the clipboard functions go through OnGui or OnGuiOr instead,
 * holding a QPointer so the lambda can check whether the object still exists. Where an index
 * reaches Qt, it is usually range-checked first, so a bad index either does nothing or returns the
 * neutral value (empty text, 0 or -1).
 */
#include "ui/controls.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>

#include "ui/widgets.h"

namespace lanxi::ui {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The casts are tried in order and the first match wins, so a top-level QLineEdit returns its text
// rather than its window title. Any other child widget gives an empty string.
QString ReadText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (w->isWindow()) return w->windowTitle();
  return {};
}

// Mirrors ReadText's order. A child widget of any unlisted type is left unchanged.
void WriteText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setPlainText(text);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(text);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(text);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable()) {
      c->setEditText(text);
    } else {
      // findText returns -1 when no item matches exactly, so the current item is cleared: with
      // items "A" and "B", writing "C" leaves no current item and an empty currentText.
      c->setCurrentIndex(c->findText(text, Qt::MatchExactly));
    }
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(text);
  } else if (w->isWindow()) {
    w->setWindowTitle(text);
  }
}

// True only for a cell inside the table's current bounds; a negative row or column is always
// rejected.
bool ValidCell(const QTableWidget* t, int row, int column) {
  return row >= 0 && column >= 0 && row < t->rowCount() && column < t->columnCount();
}

}  // namespace

// True exactly when With runs the lambda; in every case where With falls back to its first
// argument, the result is false.
bool Control::Alive() const {
  return With<QWidget>(false, [](QWidget*) { return true; });
}

std::string Control::Text() const {
  return With<QWidget>(std::string(), [](QWidget* w) { return S(ReadText(w)); });
}
void Control::SetText(const std::string& text) const {
  Do<QWidget>([&](QWidget* w) { WriteText(w, Q(text)); });
}
void Control::SetVisible(bool visible) const {
  Do<QWidget>([&](QWidget* w) { w->setVisible(visible); });
}
// isHidden is true only for a widget hidden explicitly, so a widget inside a hidden parent still
// reports true here.
bool Control::Visible() const {
  return With<QWidget>(false, [](QWidget* w) { return !w->isHidden(); });
}
void Control::SetEnabled(bool enabled) const {
  Do<QWidget>([&](QWidget* w) { w->setEnabled(enabled); });
}
// Qt sets WA_ForceDisabled only when setEnabled(false) is called on this widget itself, so a
// widget disabled only through its parent still reports true.
bool Control::Enabled() const {
  return With<QWidget>(false, [](QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); });
}
void Control::SetFocus() const {
  Do<QWidget>([](QWidget* w) { w->setFocus(Qt::OtherFocusReason); });
}
bool Control::HasFocus() const {
  return With<QWidget>(false, [](QWidget* w) { return w->hasFocus(); });
}
void Control::SetGeometry(int left, int top, int width, int height) const {
  Do<QWidget>([&](QWidget* w) { w->setGeometry(left, top, width, height); });
}
// SetLeft and SetTop keep the other coordinate; SetWidth and SetHeight keep the other dimension.
void Control::SetLeft(int left) const {
  Do<QWidget>([&](QWidget* w) { w->move(left, w->y()); });
}
void Control::SetTop(int top) const {
  Do<QWidget>([&](QWidget* w) { w->move(w->x(), top); });
}
void Control::SetWidth(int width) const {
  Do<QWidget>([&](QWidget* w) { w->resize(width, w->height()); });
}
void Control::SetHeight(int height) const {
  Do<QWidget>([&](QWidget* w) { w->resize(w->width(), height); });
}
int Control::Left() const {
  return With<QWidget>(0, [](QWidget* w) { return w->x(); });
}
int Control::Top() const {
  return With<QWidget>(0, [](QWidget* w) { return w->y(); });
}
int Control::Width() const {
  return With<QWidget>(0, [](QWidget* w) { return w->width(); });
}
int Control::Height() const {
  return With<QWidget>(0, [](QWidget* w) { return w->height(); });
}

void Window::Show() const {
  Do<QWidget>([](QWidget* w) { w->show(); });
}
namespace {
// Ends a local event loop when the watched window is hidden or destroyed.
class ClosedWatcher : public QObject {
 public:
  // The filter catches hiding, and the destroyed connection ends the loop even when the window is
  // deleted while the loop runs.
  ClosedWatcher(QWidget* window, QEventLoop* loop) : loop_(loop) {
    window->installEventFilter(this);
    QObject::connect(window, &QObject::destroyed, loop, &QEventLoop::quit);
  }
  // Returning false lets the Hide event reach the window as usual.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) loop_->quit();
    return false;
  }

 private:
  QEventLoop* loop_;
};
}  // namespace

// A QDialog runs its own exec. Any other window is made application-modal, run in a local loop
// until it is hidden or destroyed, and then given back its previous modality. The QPointer is
// checked again after show and after the loop because the window may be deleted meanwhile.
void Window::ShowModal() const {
  QPointer<QWidget> p = widget_;
  OnGui([&] {
    if (!p) return;
    if (auto* dialog = qobject_cast<QDialog*>(p.data())) {
      dialog->exec();
      return;
    }
    const Qt::WindowModality before = p->windowModality();
    p->hide();  // modality takes effect on the next show
    p->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    ClosedWatcher watcher(p, &loop);
    p->show();
    // If show did not make the window visible (for example, a hidden parent), no Hide event would
    // ever end the loop, so it is skipped.
    if (p && p->isVisible()) loop.exec(QEventLoop::DialogExec);
    // The window is hidden by now, so the restored modality applies from its next show.
    if (p) p->setWindowModality(before);
  });
}
void Window::Close() const {
  Do<QWidget>([](QWidget* w) { w->close(); });
}
// Hiding first removes the window at once; deleteLater leaves the deletion to the event loop,
// after which handles holding a QPointer see null.
void Window::Destroy() const {
  Do<QWidget>([](QWidget* w) {
    w->hide();
    w->deleteLater();
  });
}
void Window::Activate() const {
  Do<QWidget>([](QWidget* w) {
    w->raise();
    w->activateWindow();
  });
}

void EditBox::SetReadOnly(bool readOnly) const {
  Do<QWidget>([&](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(readOnly);
  });
}
// A QLineEdit gets its whole text replaced with old text plus new. A QPlainTextEdit has its cursor
// moved to the end, so the insertion never lands at the user's caret or replaces a selection.
void EditBox::AppendText(const std::string& text) const {
  Do<QWidget>([&](QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(e->text() + Q(text));
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
      e->moveCursor(QTextCursor::End);
      e->insertPlainText(Q(text));
    }
  });
}

// The "lanxiLink" property is what IsLink reads back. Turning the link off clears the whole style
// sheet, including any style set on the label elsewhere.
void Label::SetLink(bool link) const {
  Do<QLabel>([&](QLabel* l) {
    l->setProperty("lanxiLink", link);
    if (link) {
      l->setCursor(Qt::PointingHandCursor);
      l->setStyleSheet("color: #0645ad; text-decoration: underline;");
    } else {
      l->unsetCursor();
      l->setStyleSheet(QString());
    }
  });
}
bool Label::IsLink() const {
  return With<QLabel>(false, [](QLabel* l) { return l->property("lanxiLink").toBool(); });
}

void Button::Click() const {
  Do<QAbstractButton>([](QAbstractButton* b) { b->click(); });
}

bool PictureBox::SetPictureBytes(const std::string& bytes) const {
  return With<PictureWidget>(false, [&](PictureWidget* p) {
    return p->SetPictureBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  });
}
bool PictureBox::HasPicture() const {
  return With<PictureWidget>(false, [](PictureWidget* p) { return !p->PictureBytes().isEmpty(); });
}
// The copy shares the original's parent and geometry, takes the given object name (or the
// original's when empty), the picture bytes and the hidden state. A default PictureBox is returned
// when With falls back.
PictureBox PictureBox::Clone(const std::string& objectName) const {
  return With<PictureWidget>(PictureBox(), [&](PictureWidget* p) {
    auto* copy = MakePictureBox(p->parentWidget(), objectName.empty() ? S(p->objectName()) : objectName,
                                {p->x(), p->y(), p->width(), p->height()});
    copy->SetPictureBytes(p->PictureBytes());
    copy->setVisible(!p->isHidden());
    return PictureBox(copy);
  });
}

void Canvas::Clear() const {
  Do<CanvasWidget>([](CanvasWidget* c) { c->Clear(); });
}
void Canvas::SetTextPosition(int x, int y) const {
  Do<CanvasWidget>([&](CanvasWidget* c) { c->SetTextPosition(x, y); });
}
void Canvas::WriteLine(const std::string& text) const {
  Do<CanvasWidget>([&](CanvasWidget* c) { c->WriteLine(Q(text)); });
}
std::vector<std::string> Canvas::Lines() const {
  return With<CanvasWidget>(std::vector<std::string>(), [](CanvasWidget* c) {
    std::vector<std::string> out;
    for (const auto& l : c->Lines()) out.push_back(S(l));
    return out;
  });
}

void DropDown::Clear() const {
  Do<QComboBox>([](QComboBox* c) {
    c->clear();
    // clear does not empty an editable combo's edit text, so it is reset explicitly.
    if (c->isEditable()) c->setEditText(QString());
  });
}
void DropDown::AddItem(const std::string& text) const {
  Do<QComboBox>([&](QComboBox* c) { c->addItem(Q(text)); });
}
std::string DropDown::ItemText(int index) const {
  return With<QComboBox>(std::string(), [&](QComboBox* c) {
    return index >= 0 && index < c->count() ? S(c->itemText(index)) : std::string();
  });
}
int DropDown::Count() const {
  return With<QComboBox>(0, [](QComboBox* c) { return c->count(); });
}
int DropDown::CurrentIndex() const {
  return With<QComboBox>(-1, [](QComboBox* c) { return c->currentIndex(); });
}
// -1 is accepted and clears the current item; any other out-of-range index is ignored.
void DropDown::SetCurrentIndex(int index) const {
  Do<QComboBox>([&](QComboBox* c) {
    if (index >= -1 && index < c->count()) c->setCurrentIndex(index);
  });
}
std::string DropDown::CurrentText() const {
  return With<QComboBox>(std::string(), [](QComboBox* c) { return S(c->currentText()); });
}
std::vector<std::string> DropDown::Items() const {
  return With<QComboBox>(std::vector<std::string>(), [](QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(S(c->itemText(i)));
    return out;
  });
}

bool CheckBox::Checked() const {
  return With<QAbstractButton>(false, [](QAbstractButton* b) { return b->isChecked(); });
}
void CheckBox::SetChecked(bool checked) const {
  Do<QAbstractButton>([&](QAbstractButton* b) { b->setChecked(checked); });
}

void ProgressBar::SetPosition(int position) const {
  // QProgressBar ignores a value outside its range; the bar clamps it.
  Do<QProgressBar>([&](QProgressBar* p) { p->setValue(std::clamp(position, p->minimum(), p->maximum())); });
}
// Replaces any range set by SetRange with 0..kLoadingMaximum before resetting the value.
void ProgressBar::ShowEmpty() const {
  Do<QProgressBar>([&](QProgressBar* p) {
    p->setRange(0, kLoadingMaximum);
    p->setValue(0);
    p->show();
  });
}
int ProgressBar::Position() const {
  return With<QProgressBar>(0, [](QProgressBar* p) { return p->value(); });
}
void ProgressBar::SetRange(int minimum, int maximum) const {
  Do<QProgressBar>([&](QProgressBar* p) { p->setRange(minimum, maximum); });
}

void StatusBar::SetCellText(int cell, const std::string& text) const {
  Do<StatusBarWidget>([&](StatusBarWidget* s) { s->SetCellText(cell, Q(text)); });
}
std::string StatusBar::CellText(int cell) const {
  return With<StatusBarWidget>(std::string(), [&](StatusBarWidget* s) { return S(s->CellText(cell)); });
}
int StatusBar::CellCount() const {
  return With<StatusBarWidget>(0, [](StatusBarWidget* s) { return s->CellCount(); });
}

int PageSwitcher::CurrentPage() const {
  return With<QTabWidget>(-1, [](QTabWidget* t) { return t->currentIndex(); });
}
void PageSwitcher::SetCurrentPage(int page) const {
  Do<QTabWidget>([&](QTabWidget* t) {
    if (page >= 0 && page < t->count()) t->setCurrentIndex(page);
  });
}
int PageSwitcher::PageCount() const {
  return With<QTabWidget>(0, [](QTabWidget* t) { return t->count(); });
}
std::string PageSwitcher::PageTitle(int page) const {
  // No range check here; Qt's tabText gives an empty string for an invalid page.
  return With<QTabWidget>(std::string(), [&](QTabWidget* t) { return S(t->tabText(page)); });
}
// Calls Get directly instead of With. A PageSwitcherWidget answers through Content; a plain
// QTabWidget gives its tab widget, which Qt returns as null for an invalid page.
QWidget* PageSwitcher::Page(int page) const {
  QTabWidget* t = Get();
  if (auto* p = dynamic_cast<PageSwitcherWidget*>(t)) return p->Content(page);
  return t ? t->widget(page) : nullptr;
}

int ReportList::RowCount() const {
  return With<QTableWidget>(0, [](QTableWidget* t) { return t->rowCount(); });
}
int ReportList::ColumnCount() const {
  return With<QTableWidget>(0, [](QTableWidget* t) { return t->columnCount(); });
}
// Every column of the new row gets an item (text only in column 0), so later item lookups and
// selectedItems find the cells. Returns the new row index, or -1 when With falls back.
int ReportList::AppendRow(const std::string& column0) const {
  return With<QTableWidget>(-1, [&](QTableWidget* t) {
    const int row = t->rowCount();
    t->insertRow(row);
    for (int c = 0; c < t->columnCount(); ++c)
      t->setItem(row, c, new QTableWidgetItem(c == 0 ? Q(column0) : QString()));
    return row;
  });
}
std::string ReportList::CellText(int row, int column) const {
  return With<QTableWidget>(std::string(), [&](QTableWidget* t) {
    if (!ValidCell(t, row, column)) return std::string();
    QTableWidgetItem* item = t->item(row, column);
    return item ? S(item->text()) : std::string();
  });
}
// A cell without an item gets a new one rather than being skipped.
void ReportList::SetCellText(int row, int column, const std::string& text) const {
  Do<QTableWidget>([&](QTableWidget* t) {
    if (!ValidCell(t, row, column)) return;
    if (QTableWidgetItem* item = t->item(row, column))
      item->setText(Q(text));
    else
      t->setItem(row, column, new QTableWidgetItem(Q(text)));
  });
}
void ReportList::DeleteRow(int row) const {
  Do<QTableWidget>([&](QTableWidget* t) {
    if (row >= 0 && row < t->rowCount()) t->removeRow(row);
  });
}
void ReportList::DeleteAllRows() const {
  // Only rows are removed; columns and header items stay.
  Do<QTableWidget>([](QTableWidget* t) { t->setRowCount(0); });
}
// selectedItems lists only cells that have items, so a selected row without items gives -1. With
// several rows selected, the result is the row of whichever item Qt lists first.
int ReportList::SelectedRow() const {
  return With<QTableWidget>(-1, [](QTableWidget* t) {
    const QList<QTableWidgetItem*> items = t->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
  });
}
// Any row out of range, -1 included, clears both the selection and the current item.
void ReportList::SetSelectedRow(int row) const {
  Do<QTableWidget>([&](QTableWidget* t) {
    if (row < 0 || row >= t->rowCount()) {
      t->clearSelection();
      t->setCurrentItem(nullptr);
      return;
    }
    t->selectRow(row);
  });
}
std::vector<std::string> ReportList::Row(int row) const {
  return With<QTableWidget>(std::vector<std::string>(), [&](QTableWidget* t) {
    std::vector<std::string> out;
    if (row < 0 || row >= t->rowCount()) return out;
    for (int c = 0; c < t->columnCount(); ++c) {
      QTableWidgetItem* item = t->item(row, c);
      out.push_back(item ? S(item->text()) : std::string());
    }
    return out;
  });
}
std::string ReportList::ColumnTitle(int column) const {
  return With<QTableWidget>(std::string(), [&](QTableWidget* t) {
    QTableWidgetItem* h = column >= 0 && column < t->columnCount() ? t->horizontalHeaderItem(column) : nullptr;
    return h ? S(h->text()) : std::string();
  });
}
int ReportList::ColumnWidth(int column) const {
  return With<QTableWidget>(0, [&](QTableWidget* t) {
    // A hidden or out-of-range column reports width 0.
    if (column < 0 || column >= t->columnCount() || t->isColumnHidden(column)) return 0;
    return t->columnWidth(column);
  });
}

// The QPointer is copied before OnGui so the lambda can see whether the timer was deleted. start
// restarts a running timer with the new interval; 0 or a negative value stops it.
void Timer::SetPeriod(int ms) const {
  QPointer<QTimer> p = timer_;
  OnGui([&] {
    if (!p) return;
    if (ms > 0)
      p->start(ms);
    else
      p->stop();
  });
}
// Reports 0 for a stopped timer even though QTimer keeps its interval, so Period after
// SetPeriod(0) is 0.
int Timer::Period() const {
  QPointer<QTimer> p = timer_;
  return OnGuiOr<int>(0, [&] { return p && p->isActive() ? p->interval() : 0; });
}
bool Timer::Active() const {
  QPointer<QTimer> p = timer_;
  return OnGuiOr<bool>(false, [&] { return p && p->isActive(); });
}

// Only a QApplication has a clipboard here; under a bare core application, the call does nothing
// and ClipboardText returns an empty string.
void SetClipboardText(const std::string& text) {
  OnGui([&] {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
      QApplication::clipboard()->setText(Q(text));
  });
}
std::string ClipboardText() {
  return OnGuiOr<std::string>(std::string(), [] {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::string();
    return S(QApplication::clipboard()->text());
  });
}

}  // namespace lanxi::ui
