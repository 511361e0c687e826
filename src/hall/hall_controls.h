#pragma once
// The controls of HallWindow, named as in the window design. Places are in
// pixels: frame controls relative to the window, page controls relative to
// the page switcher `高级选择夹2`, group-box children relative to their box.
#include "ui/controls.h"

class QWidget;
class QTimer;

namespace lanxi {

struct HallControls {
  // Frame.
  ui::Button 超级按钮_接收短信;
  ui::Button 超级按钮_项目列表;
  ui::Button 超级按钮_专属对接;
  ui::Button 超级按钮_公开对接;
  ui::Button 超级按钮_消费记录;
  ui::Button 超级按钮_补充余额;
  ui::Button 超级按钮_充值记录;
  ui::Button 超级按钮_更改资料;
  ui::Control 动画框1;
  ui::PageSwitcher 高级选择夹2;
  ui::StatusBar 状态条1;
  ui::ProgressBar 进度条1;  // page 1 loads
  ui::ProgressBar 进度条2;  // page 6 loads
  ui::ProgressBar 进度条3;  // page 2 loads
  ui::ProgressBar 进度条4;  // page 4 loads
  ui::ProgressBar 进度条7;  // page 3 loads
  ui::ProgressBar 进度条8;
  ui::Label 标签_读取2;

  // Page 0 "接收短信".
  ui::Label 透明标签15;
  ui::DropDown 组合框_取号_项目列表;
  ui::Button 按钮_取号刷新;
  ui::EditBox 编辑框1;
  ui::Button 按钮_查找;
  ui::Label 透明标签17;
  ui::DropDown 组合框_地区;
  ui::Label 透明标签18;
  ui::DropDown 组合框_卡型;
  ui::Label 透明标签1;
  ui::DropDown 组合框_运营商;
  ui::Label 透明标签19;
  ui::EditBox 编辑框_取号_获取数量;
  ui::Button 按钮_取号_获取号码;
  ui::Label 透明标签20;
  ui::EditBox 编辑框_取号_指定;
  ui::Button 按钮_取号_指定;
  ui::Button 按钮_取号_全部加黑;
  ui::Button 按钮_取号全部释放;
  ui::Label 透明标签_取号_状态提示;
  ui::ReportList 超级列表框_取码_列表框;
  ui::Label 透明标签_开发文档;  // ClickLabel

  // Page 1 "项目列表".
  ui::ReportList 超级列表框_项目列表_收短信;
  ui::Label 透明标签_项目列表_收短信_搜索标签;
  ui::EditBox 编辑框_项目列表_收短信_搜索项目;
  ui::Button 按钮_项目列表_收短信_搜索;
  ui::Button 按钮_项目列表_收短信_刷新;
  ui::CheckBox 选择框_已收藏项目列表;
  ui::Button 超级按钮1;

  // Page 2 "专属对接".
  ui::ReportList 超级列表框_专属列表;
  ui::Label 透明标签12;
  ui::EditBox 编辑框_加入对接;
  ui::Button 按钮1_加入对接;
  ui::Button 超级按钮_删除对接;

  // Page 3 "公开对接".
  ui::ReportList 超级列表框_公开专属列表;
  ui::Label 标签1;
  ui::EditBox 编辑框_公开专属列表;
  ui::Button 按钮3;
  ui::Button 按钮1;

  // Page 4 "短信记录".
  ui::ReportList 超级列表框_短信明细;
  ui::Label 透明标签33;
  ui::Label 透明标签34;
  ui::Label 透明标签31;
  ui::EditBox 编辑框_短信明细_搜索;
  ui::Button 按钮_短信明细_搜索;
  ui::Button 超级按钮_短信明细_刷新;
  ui::Button 超级按钮_短信明细_首页;
  ui::Button 超级按钮_短信明细_上一页;
  ui::Button 超级按钮_短信明细_下一页;
  ui::Label 透明标签_短信明细_页数;

  // Page 5 "充值" (all but 透明标签6 inside 分组框3).
  ui::Control 分组框3;
  ui::Label 透明标签4;
  ui::Label 透明标签14;
  ui::EditBox 编辑框_金额;
  ui::Button 超级按钮2;
  ui::Button 超级按钮4;
  ui::RadioButton 单选框1;
  ui::Label 透明标签16;  // ClickLabel
  ui::RadioButton 单选框3;
  ui::Label 透明标签26;  // ClickLabel
  ui::RadioButton 单选框4;
  ui::Label 透明标签32;  // ClickLabel
  ui::RadioButton 单选框2;
  ui::Label 透明标签21;  // ClickLabel
  ui::Control 分隔条1;
  ui::PictureBox 图片框1;
  ui::Timer 时钟1;
  ui::Label 透明标签6;

  // Page 6 "充值记录".
  ui::ReportList 超级列表框_充值记录;

  // Page 7 "修改资料".
  ui::Label 透明标签24;
  ui::EditBox 编辑框_开发者提现申请;
  ui::Button 超级按钮3;
  ui::Label 透明标签25;
  ui::Label 透明标签2;  // ClickLabel
  ui::Control 分组框2;
  ui::Label 透明标签3;
  ui::EditBox 编辑框_旧密保问题;
  ui::Label 透明标签5;
  ui::EditBox 编辑框_旧的密保答案;
  ui::Label 透明标签7;
  ui::EditBox 编辑框_要修改的密保问题;
  ui::Label 透明标签13;
  ui::EditBox 编辑框_要修改的密保答案;
  ui::Button 按钮_修改安全信息_保存;
  ui::Control 分组框1;
  ui::Label 透明标签8;
  ui::EditBox 编辑框_密码的密保问题;
  ui::Label 透明标签9;
  ui::EditBox 编辑框_修改密码_密保答案;
  ui::Label 透明标签10;
  ui::EditBox 编辑框_修改密码_新密码;
  ui::Label 透明标签11;
  ui::EditBox 编辑框_修改密码_确认码;
  ui::Button 按钮_修改密码_保存;
};

// Creates every control of the design on `window` (GUI thread).
void BuildHallControls(HallControls& c, QWidget* window);

}  // namespace lanxi
