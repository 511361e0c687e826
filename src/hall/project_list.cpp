#include "hall/project_list.h"

#include "core/text.h"
#include "protocol/replies.h"

namespace lanxi {

std::vector<ProjectRow> ProjectRows(const std::string& reply, ProjectView view) {
  const bool favourites = view == ProjectView::Favourites;
  const size_t minFields = favourites ? 3 : 5;
  const char* otherType = view == ProjectView::FullList ? project_text::kTypeFullList : project_text::kTypeReceives;
  std::vector<ProjectRow> rows;
  for (const auto& f : protocol::ReadList(RemoveBlanks(reply))) {
    if (f.size() < minFields) continue;
    ProjectRow row{f[0], f[1], f[2], Contains(f[1], project_text::kSendsMarker) ? project_text::kTypeSends : otherType,
                   ""};
    if (favourites || f[4] != "0") row.mark = project_text::kFavouriteMark;
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace lanxi
