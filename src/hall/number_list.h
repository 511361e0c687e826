#pragma once
// The numbers list `超级列表框_取码_列表框` as the record of the numbers the
// user holds: one row per number, all its state in the row's cells.
//
// Rows move: a take empties the list, single commands delete a row, takes
// append. A worker that reads a row, sends a request and then writes the
// result must not write into whatever row now stands at the old position.
// Every row therefore carries an identity: a serial kept in the item data of
// its column 0 (never shown), renewed whenever the row starts a new use (take
// or reuse). Writers name the row by that identity; each write finds the row
// and sets its cells in one step on the GUI thread, so a row that left the
// list meanwhile (or now serves another use) simply receives nothing.
//
// Any thread may call these; each call is one step on the GUI thread.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/controls.h"

namespace lanxi {

// Columns of the numbers list.
namespace numcol {
inline constexpr int kRowNumber = 0;
inline constexpr int kPhone = 1;
inline constexpr int kProvince = 2;
inline constexpr int kCode = 3;
inline constexpr int kStatus = 4;
inline constexpr int kSms = 5;
inline constexpr int kTakenAt = 6;
inline constexpr int kProjectId = 7;
inline constexpr int kCount = 8;
}  // namespace numcol

// Which use of which row a result belongs to. A row appended by other means
// (serial 0) is identified by its number and take time alone.
struct RowIdentity {
  std::uint64_t serial = 0;
  std::string phone;
  std::string takenAt;
  bool operator==(const RowIdentity&) const = default;
};

// One row as read in one step.
struct NumberRow {
  int position = -1;
  RowIdentity id;
  std::vector<std::string> cells;  // numcol::kCount texts
  const std::string& Cell(int column) const { return cells[static_cast<size_t>(column)]; }
};

// The take time as column 6 holds it: local time "yyyy-MM-dd hh:mm:ss".
std::string NowTakeTime();
// Seconds since the epoch of a column-6 text, or nothing when it cannot be read.
std::optional<long long> ReadTakeTime(const std::string& text);
// Current local time in whole seconds since the epoch (the clock ReadTakeTime matches).
long long NowSeconds();
// True when a number taken at `takenSeconds` (ReadTakeTime) has waited longer
// than the SMS time-out of the timing table.
bool WaitRanOut(long long takenSeconds);

class NumberList {
 public:
  NumberList() = default;
  explicit NumberList(ui::ReportList list) : list_(std::move(list)) {}

  const ui::ReportList& Control() const { return list_; }
  int Count() const;

  // The row at `position`, or nothing out of range.
  std::optional<NumberRow> Read(int position) const;
  std::vector<NumberRow> ReadAll() const;
  // The selected row, or nothing without a selection.
  std::optional<NumberRow> Selected() const;

  // Appends a row for a number just taken: column 0 the row count before the
  // insert plus 1, column 1 the number, column 6 `takenAt`, column 7 the
  // project id, the other cells empty; the row gets a fresh identity.
  RowIdentity Append(const std::string& phone, const std::string& takenAt, const std::string& projectId) const;

  // Sets cells of the row with identity `id`; false (nothing written) when no
  // row has it any more.
  bool Write(const RowIdentity& id, const std::vector<std::pair<int, std::string>>& cells) const;
  // As Write, without waiting for the GUI thread: the write is posted
  // (ui::Post) and done there later, in order with the caller's other calls.
  // For workers handing over a result they need no answer about.
  void PostWrite(const RowIdentity& id, std::vector<std::pair<int, std::string>> cells) const;
  // As Write, and the row starts a new use: a fresh serial, and the number
  // and take time from `cells`. Returns the new identity.
  std::optional<RowIdentity> Renew(const RowIdentity& id, const std::vector<std::pair<int, std::string>>& cells) const;
  // Deletes the row with identity `id`; false when it is gone already.
  bool Delete(const RowIdentity& id) const;
  void DeleteAll() const;

 private:
  ui::ReportList list_;
};

}  // namespace lanxi
