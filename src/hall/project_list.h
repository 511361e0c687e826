#pragma once
// Rows of the project list on page 1 of the service hall, read from the
// "/liebiao_xm/" and "/xiangmu_ysc/" replies.
#include <string>
#include <vector>

namespace lanxi {

namespace project_text {
inline constexpr const char* kSendsMarker = "发送号码";  // in the name of a project that sends SMS
inline constexpr const char* kTypeSends = "发短信";      // type word of a sending project, in every view
inline constexpr const char* kTypeFullList = "短信";     // type word of any other project in the full list
inline constexpr const char* kTypeReceives = "收短信";   // ... in search results and the favourites view
inline constexpr const char* kFavouriteMark = "√";
inline constexpr const char* kEnterSearch = "请输入搜索内容";
}  // namespace project_text

// Columns of `超级列表框_项目列表_收短信`.
namespace projcol {
inline constexpr int kId = 0, kName = 1, kPrice = 2, kType = 3, kFavourite = 4;
}

// Which view a reply fills.
enum class ProjectView {
  FullList,    // "/liebiao_xm/" with an empty search text
  Search,      // "/liebiao_xm/" with the user's search text
  Favourites,  // "/xiangmu_ysc/"
};

struct ProjectRow {
  std::string id, name, price;  // fields 1 to 3 as the server sends them (blanks removed)
  std::string type;             // "发短信", "短信" or "收短信"
  std::string mark;             // "√" or empty
};

// The rows a reply gives in `view`, in reply order. Blanks are removed from
// the reply first; records are separated by "#c+" and fields by "#c-". The
// lists take records of at least five fields and mark a project a favourite
// when field 5 is not "0"; the favourites view takes records of at least
// three fields and marks every one. Anything else in the reply (short
// records, a "|" in a name, an empty or failed reply) never raises: a record
// too short is left out and an empty reply gives no rows.
std::vector<ProjectRow> ProjectRows(const std::string& reply, ProjectView view);

}  // namespace lanxi
