#pragma once
// The controls the number operations work on: page 0 of the service hall
// (project chooser, filters, number buttons, numbers list) and the two other
// lists whose copy commands live with them. A plain bundle of handles, copied
// into every worker, so a worker never holds a reference into the window.
#include <string>

#include "core/project_id.h"
#include "hall/number_list.h"
#include "ui/controls.h"
#include "ui/status_reason.h"

namespace lanxi {

class HallWindow;

struct NumbersPage {
  ui::Window hall;            // the whole HallWindow, disabled during loads and reuse
  ui::DropDown chooser;       // 组合框_取号_项目列表
  ui::Button refreshChooser;  // 按钮_取号刷新
  ui::EditBox searchText;     // 编辑框1
  ui::Button search;          // 按钮_查找
  ui::DropDown region;        // 组合框_地区
  ui::DropDown card;          // 组合框_卡型
  ui::DropDown carrier;       // 组合框_运营商
  ui::EditBox count;          // 编辑框_取号_获取数量
  ui::Button take;            // 按钮_取号_获取号码
  ui::EditBox namedNumber;    // 编辑框_取号_指定
  ui::Button takeNamed;       // 按钮_取号_指定
  ui::Button blacklistAll;    // 按钮_取号_全部加黑
  ui::Button releaseAll;      // 按钮_取号全部释放
  ui::Label progress;         // 透明标签_取号_状态提示
  NumberList numbers;         // 超级列表框_取码_列表框
  ui::ReportList smsDetails;  // 超级列表框_短信明细
  ui::ReportList recharges;   // 超级列表框_充值记录
  ui::StatusBar status;       // 状态条1
  ui::StatusReason failure;   // the hall's failure line: why a user's own action failed on the network
  ui::Label documentation;    // 透明标签_开发文档, ClickLabel, a link after the first activation
  ui::Label chooserCaption;   // 透明标签15
  ui::Label regionCaption;    // 透明标签17
  ui::Label cardCaption;      // 透明标签18
  ui::Label carrierCaption;   // 透明标签1
  ui::Label countCaption;     // 透明标签19
  ui::Label namedCaption;     // 透明标签20

  // The hall's bundle (the same as HallWindow::numbers).
  static NumbersPage Of(HallWindow& window);

  // Enables or disables the number-operation group: "获取号码", "指定取号",
  // "号码加黑" and "释放号码" together.
  void SetNumberGroupEnabled(bool enabled) const;
};

// The project the chooser's current item stands for. Items are
// "[" + id + "]" + name + " - [价格]：" + price; the id is the text between
// the first "[" and the "]" after it. A missing or non-numeric id (the two
// placeholder items) reads as 0.
struct ChooserProject {
  std::string item;    // the item text
  std::string idText;  // the id exactly as it stands between the brackets
  int id = 0;
  // An item numbers can be taken and polled for: not a placeholder, an id that counts as a project.
  bool Takeable() const { return !item.empty() && CountsAsProject(id); }
};
ChooserProject ChooserProjectOf(const std::string& itemText);
ChooserProject CurrentProject(const NumbersPage& page);

}  // namespace lanxi
