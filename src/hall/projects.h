#pragma once
// Page 1 of the service hall ("项目列表"): the full project list, the search,
// the favourites view behind `选择框_已收藏项目列表`, adding and removing
// favourites from the list's popups, and the button that opens the project
// application window.
#include <string>

#include "hall/hall_pages.h"
#include "hall/hall_window.h"

namespace lanxi {

// The full list: unchecks the favourites box, empties the list, disables the
// hall during the loading animation and the request, fills the rows (window
// thread). Runs when page 1 becomes current and on "刷新(R)".
void LoadProjectList(const ProjectsPage& page);
// "搜索": the search text as typed (blanks included); an empty text is
// refused with "请输入搜索内容" (window thread).
void SearchProjectList(const ProjectsPage& page);
// The favourites view, when the user checks the box (window thread).
void ShowFavouriteProjects(const ProjectsPage& page);
// "收藏(S)": adds the selected row's project to the favourites and marks the
// row; a refusal shows the server's reply (window thread).
void AddSelectedFavourite(const ProjectsPage& page);
// True when "取消收藏(A)" acts on a row whose id cell reads `idCell`: digits
// only (no blank), at most 9 of them, and an id that counts as a project.
bool RemovableFavouriteId(const std::string& idCell);

// "取消收藏(A)": removes the selected row's project from the favourites and
// deletes the row; a refusal leaves the row and shows nothing (window thread).
void RemoveSelectedFavourite(const ProjectsPage& page);

// Wires page 1 into the hall: the page load, the buttons, the check box, the
// popup commands and "自己添加项目". Call once after creating the window.
void AttachProjects(HallWindow& hall);

}  // namespace lanxi
