#pragma once
// Reading the docking-list replies into list rows: the records of
// "/yh_zs_lb/" (the user's own dockings) and "/yh_zs_gk_lb/" (the published
// ones), the type rule, the availability filter of the public list, the
// bracketed project id and the match against the project a search found.
// Pure functions on texts; any thread.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace lanxi {

// Columns of both docking lists. In the public list column 4 is hidden and
// carries the status.
namespace dockcol {
inline constexpr int kCode = 0;     // "对接码"
inline constexpr int kProject = 1;  // "项目名称"
inline constexpr int kPrice = 2;    // "价格"
inline constexpr int kType = 3;     // "类型"
inline constexpr int kStatus = 4;   // "状态"
inline constexpr int kSupply = 5;   // "供卡数量"
inline constexpr int kCount = 6;
}  // namespace dockcol

namespace docking_text {
inline constexpr const char* kRunning = "正常";
inline constexpr const char* kPaused = "暂停";
inline constexpr const char* kSendType = "发短信";
inline constexpr const char* kReceiveType = "收短信";
inline constexpr const char* kSendMarker = "(发送";
// The supply text of an entry with no available and no online numbers.
inline constexpr std::string_view kNoSupply = "可用:0/在线:0";
}  // namespace docking_text

// One record of a docking-list reply: the fields the lists show.
struct DockingRow {
  std::string status;   // field 1: "正常", "暂停" or another text of the server's
  std::string code;     // field 2
  std::string project;  // field 3: project name, "(发送" in it for a send-SMS project, maybe "[id]"
  std::string price;    // field 4
  std::string supply;   // field 6: "可用:a/在线:o"
};

using DockingCells = std::array<std::string, dockcol::kCount>;

// Records separated by "#c+", fields by "#c-"; only records of more than 8
// fields count, in reply order.
std::vector<DockingRow> ReadDockingRows(std::string_view reply);

// The list cells of a record. Type rule: when the project field contains
// "(发送" the type is "发短信" and the name is what stands left of its first
// occurrence (empty when the field begins with it); otherwise "收短信" and the
// whole field.
DockingCells CellsOf(const DockingRow& row);

// Availability filter of the public list: false when the supply text is a
// leading part of "可用:0/在线:0" (the text itself, a shorter start of it, or
// empty).
bool HasSupply(std::string_view supply);

// The project id an entry carries in square brackets in its project field:
// of the part before the first "]", the text after the last "[". Empty when
// there is no "]" or no "[" before it.
std::string BracketedProjectId(std::string_view project);

// Whether an entry with `entryId` belongs to the project a search found:
// the wanted id begins with the entry's id. An empty entry id matches any
// found project; when no project was found (empty wanted id) nothing matches.
bool MatchesWantedProject(std::string_view wantedId, std::string_view entryId);

// The project id a project search ("/liebiao_xm/") found: field 1 of the last
// record that has more than 4 fields; empty when there is none.
std::string WantedProjectId(std::string_view searchReply);

// Rows of the user's own list: every record of more than 8 fields.
std::vector<DockingCells> ExclusiveRows(std::string_view reply);
// Rows of the public list: records of more than 8 fields that pass the
// availability filter.
std::vector<DockingCells> PublicRows(std::string_view reply);
// The same, only entries that match `wantedId` (a search).
std::vector<DockingCells> PublicRowsFor(std::string_view reply, std::string_view wantedId);

// Docking codes are sent only when longer than 12 bytes in GBK (a Chinese
// character counts 2).
bool DockingCodeLongEnough(std::string_view code);

}  // namespace lanxi
