/*
 * Keeps the numbers table as rows whose position can change, and lets any thread read or write
 * them by identity instead of position. Reads copy a row's cells into a NumberRow in one
 * GUI-thread step. Append and Renew stamp a serial from one shared atomic counter into column 0's
 * item data. Write, Renew and Delete act only on the row whose serial, phone and take-time cells
 * all still match. Take times are local-time text in one fixed format, compared in seconds against
 * the SMS time-out.
 */
#include "hall/number_list.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QTableWidget>
#include <atomic>

#include "core/timing.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

// The serial lives in the data of column 0's item under this role, while its text shows the row
// number.
constexpr int kSerialRole = Qt::UserRole + 1;
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";

// Shared by every list and thread; being atomic, Append and Renew called from workers never draw
// the same serial. The pre-increment makes the first serial 1, leaving 0 for rows that have none.
std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

// A cell never set has no item and reads as empty text.
std::string CellOf(QTableWidget* t, int row, int column) {
  QTableWidgetItem* item = t->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

std::uint64_t SerialOf(QTableWidget* t, int row) {
  QTableWidgetItem* item = t->item(row, numcol::kRowNumber);
  return item ? item->data(kSerialRole).toULongLong() : 0;
}

// Columns outside the table are ignored, so a caller's column list cannot add columns; an existing
// item is reused, else a new one is handed to the table.
void SetCell(QTableWidget* t, int row, int column, const std::string& text) {
  if (column < 0 || column >= t->columnCount()) return;
  const QString q = QString::fromStdString(text);
  if (QTableWidgetItem* item = t->item(row, column))
    item->setText(q);
  else
    t->setItem(row, column, new QTableWidgetItem(q));
}

// The identity comes from the same read as the cells, so serial, number and take time belong to
// one moment of the row.
NumberRow ReadRow(QTableWidget* t, int row) {
  NumberRow r;
  r.position = row;
  r.cells.reserve(numcol::kCount);
  for (int c = 0; c < numcol::kCount; ++c) r.cells.push_back(CellOf(t, row, c));
  r.id = {SerialOf(t, row), r.cells[numcol::kPhone], r.cells[numcol::kTakenAt]};
  return r;
}

// Position of the row with identity `id`, or -1.
int Find(QTableWidget* t, const RowIdentity& id) {
  // Example: a row appended with serial 5 is later renewed to serial 6; a worker still holding
  // serial 5 gets -1 and writes nothing.
  for (int row = 0; row < t->rowCount(); ++row) {
    if (SerialOf(t, row) != id.serial) continue;
    if (CellOf(t, row, numcol::kPhone) == id.phone && CellOf(t, row, numcol::kTakenAt) == id.takenAt) return row;
  }
  return -1;
}

}  // namespace

// The same format string writes and parses, so ReadTakeTime can read what NowTakeTime produced.
std::string NowTakeTime() { return QDateTime::currentDateTime().toString(kTimeFormat).toStdString(); }

std::optional<long long> ReadTakeTime(const std::string& text) {
  const QDateTime t = QDateTime::fromString(QString::fromStdString(text), kTimeFormat);
  if (!t.isValid()) return std::nullopt;
  return t.toSecsSinceEpoch();
}

long long NowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// Example: with a time-out of 120000 ms, a wait of 121 s gives 121000 > 120000, true; exactly 120
// s gives false.
bool WaitRanOut(long long takenSeconds) { return (NowSeconds() - takenSeconds) * 1000 > Timings().smsTimeoutMs; }

int NumberList::Count() const { return list_.RowCount(); }

std::optional<NumberRow> NumberList::Read(int position) const {
  return ui::OnGuiOr<std::optional<NumberRow>>(std::nullopt, [&]() -> std::optional<NumberRow> {
    QTableWidget* t = list_.Get();
    // The bounds are checked inside the GUI step, because rows may come or go between a caller's
    // Count and this read.
    if (!t || position < 0 || position >= t->rowCount()) return std::nullopt;
    return ReadRow(t, position);
  });
}

std::vector<NumberRow> NumberList::ReadAll() const {
  return ui::OnGui([&] {
    std::vector<NumberRow> rows;
    if (QTableWidget* t = list_.Get())
      for (int row = 0; row < t->rowCount(); ++row) rows.push_back(ReadRow(t, row));
    return rows;
  });
}

std::optional<NumberRow> NumberList::Selected() const {
  return ui::OnGuiOr<std::optional<NumberRow>>(std::nullopt, [&]() -> std::optional<NumberRow> {
    QTableWidget* t = list_.Get();
    if (!t) return std::nullopt;
    const QList<QTableWidgetItem*> items = t->selectedItems();
    if (items.isEmpty()) return std::nullopt;
    // With several rows selected, only the row of the first listed item counts.
    return ReadRow(t, items.first()->row());
  });
}

RowIdentity NumberList::Append(const std::string& phone, const std::string& takenAt,
                               const std::string& projectId) const {
  // The serial is drawn before the GUI step, so an identity is returned even when the table is
  // gone; it then names no row.
  const RowIdentity id{NextSerial(), phone, takenAt};
  ui::OnGui([&] {
    QTableWidget* t = list_.Get();
    if (!t) return;
    const int row = t->rowCount();
    t->insertRow(row);
    // Every column gets an item first, so later SetCell and CellOf calls find one; e.g. appending
    // to 3 rows numbers the new row "4".
    for (int c = 0; c < t->columnCount(); ++c) t->setItem(row, c, new QTableWidgetItem());
    SetCell(t, row, numcol::kRowNumber, std::to_string(row + 1));
    SetCell(t, row, numcol::kPhone, phone);
    SetCell(t, row, numcol::kTakenAt, takenAt);
    SetCell(t, row, numcol::kProjectId, projectId);
    if (QTableWidgetItem* item = t->item(row, numcol::kRowNumber))
      item->setData(kSerialRole, QVariant::fromValue<qulonglong>(id.serial));
  });
  return id;
}

bool NumberList::Write(const RowIdentity& id, const std::vector<std::pair<int, std::string>>& cells) const {
  return ui::OnGuiOr(false, [&] {
    QTableWidget* t = list_.Get();
    const int row = t ? Find(t, id) : -1;
    if (row < 0) return false;
    for (const auto& [column, text] : cells) SetCell(t, row, column, text);
    return true;
  });
}

void NumberList::PostWrite(const RowIdentity& id, std::vector<std::pair<int, std::string>> cells) const {
  // The job runs on the GUI thread and finds the row by its identity there,
  // so a list or row that went meanwhile receives nothing. The application
  // is the context: a worker never reads the list's widget pointer.
  ui::Post(QCoreApplication::instance(), [list = *this, id, cells = std::move(cells)] { list.Write(id, cells); });
}

std::optional<RowIdentity> NumberList::Renew(const RowIdentity& id,
                                             const std::vector<std::pair<int, std::string>>& cells) const {
  // The cells are written before the new serial is stored, so the identity read back carries the
  // new number and take time from `cells`.
  const std::uint64_t serial = NextSerial();
  return ui::OnGuiOr<std::optional<RowIdentity>>(std::nullopt, [&]() -> std::optional<RowIdentity> {
    QTableWidget* t = list_.Get();
    const int row = t ? Find(t, id) : -1;
    if (row < 0) return std::nullopt;
    for (const auto& [column, text] : cells) SetCell(t, row, column, text);
    if (QTableWidgetItem* item = t->item(row, numcol::kRowNumber))
      item->setData(kSerialRole, QVariant::fromValue<qulonglong>(serial));
    return ReadRow(t, row).id;
  });
}

bool NumberList::Delete(const RowIdentity& id) const {
  return ui::OnGuiOr(false, [&] {
    QTableWidget* t = list_.Get();
    const int row = t ? Find(t, id) : -1;
    if (row < 0) return false;
    // Removing the row also removes its items, so its serial is gone with it.
    t->removeRow(row);
    return true;
  });
}

void NumberList::DeleteAll() const { list_.DeleteAllRows(); }

}  // namespace lanxi
