#pragma once
// Stand-in for the page structs until the hall hands them out.
#include "ui/controls.h"

namespace lanxi {
class HallWindow;

struct ExclusiveDockingPage {
  ui::Window hall;
  ui::ReportList list;      // 超级列表框_专属列表
  ui::EditBox joinCode;     // 编辑框_加入对接
  ui::Button join;          // 按钮1_加入对接
  ui::Button remove;        // 超级按钮_删除对接
  ui::ProgressBar progress;  // 进度条3
  static ExclusiveDockingPage Of(HallWindow& w);
};

struct PublicDockingPage {
  ui::Window hall;
  ui::PageSwitcher pages;     // 高级选择夹2
  ui::ReportList list;        // 超级列表框_公开专属列表
  ui::EditBox searchText;     // 编辑框_公开专属列表
  ui::Button search;          // 按钮3
  ui::Button refresh;         // 按钮1
  ui::ProgressBar progress;   // 进度条7
  static PublicDockingPage Of(HallWindow& w);
};
}  // namespace lanxi
