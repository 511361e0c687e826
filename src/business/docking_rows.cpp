/*
 * Parses docking and project list replies into table rows. ReadDockingRows feeds ExclusiveRows,
 * PublicRows and PublicRowsFor, which differ only in the filters they apply before CellsOf builds
 * each row's cells.
 */
#include "business/docking_rows.h"

#include "core/gbk.h"
#include "core/text.h"
#include "protocol/replies.h"

namespace lanxi {

namespace {
constexpr size_t kMinDockingFields = 9;  // "more than 8"
constexpr size_t kMinProjectFields = 5;  // "more than 4"
}  // namespace

std::vector<DockingRow> ReadDockingRows(std::string_view reply) {
  std::vector<DockingRow> rows;
  for (auto& f : protocol::ReadList(reply)) {
    if (f.size() < kMinDockingFields) continue;
    // The field at index 4 is skipped; status, code, project, price and supply come from indices
    // 0, 1, 2, 3 and 5.
    rows.push_back({std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]), std::move(f[5])});
  }
  return rows;
}

DockingCells CellsOf(const DockingRow& row) {
  DockingCells c;
  c[dockcol::kCode] = row.code;
  c[dockcol::kPrice] = row.price;
  c[dockcol::kStatus] = row.status;
  c[dockcol::kSupply] = row.supply;
  if (Contains(row.project, docking_text::kSendMarker)) {
    c[dockcol::kType] = docking_text::kSendType;
    // An occurrence at the very start leaves no name.
    c[dockcol::kProject] = TextLeftOfFirst(row.project, docking_text::kSendMarker);
  } else {
    c[dockcol::kType] = docking_text::kReceiveType;
    c[dockcol::kProject] = row.project;
  }
  return c;
}

// The prefix test runs backwards: "可用:0" and "" are both leading parts of the no-supply text, so
// they are filtered out, while "可用:1/在线:0" is kept.
bool HasSupply(std::string_view supply) { return !docking_text::kNoSupply.starts_with(supply); }

// For "A[x[12]B", the part before "]" is "A[x[12", its last "[" is at index 3, and the result is
// "12".
std::string BracketedProjectId(std::string_view project) {
  const size_t close = project.find(']');
  if (close == std::string_view::npos) return {};
  const std::string_view before = project.substr(0, close);
  const size_t open = before.rfind('[');
  if (open == std::string_view::npos) return {};
  return std::string(before.substr(open + 1));
}

bool MatchesWantedProject(std::string_view wantedId, std::string_view entryId) {
  // The prefix test is on the wanted id: a wanted "1234" matches entry ids "12" and "", but not
  // "1235".
  return !wantedId.empty() && wantedId.starts_with(entryId);
}

std::string WantedProjectId(std::string_view searchReply) {
  std::string wanted;
  for (const auto& f : protocol::ReadList(searchReply))
    if (f.size() >= kMinProjectFields) wanted = f[0];
  return wanted;
}

std::vector<DockingCells> ExclusiveRows(std::string_view reply) {
  std::vector<DockingCells> rows;
  for (const auto& r : ReadDockingRows(reply)) rows.push_back(CellsOf(r));
  return rows;
}

std::vector<DockingCells> PublicRows(std::string_view reply) {
  std::vector<DockingCells> rows;
  for (const auto& r : ReadDockingRows(reply))
    if (HasSupply(r.supply)) rows.push_back(CellsOf(r));
  return rows;
}

std::vector<DockingCells> PublicRowsFor(std::string_view reply, std::string_view wantedId) {
  std::vector<DockingCells> rows;
  for (const auto& r : ReadDockingRows(reply))
    if (HasSupply(r.supply) && MatchesWantedProject(wantedId, BracketedProjectId(r.project)))
      rows.push_back(CellsOf(r));
  return rows;
}

// The test is strictly greater: six Chinese characters (12 bytes) are refused, seven pass.
bool DockingCodeLongEnough(std::string_view code) { return gbk::ByteLength(code) > 12; }

}  // namespace lanxi
