#include "hall/numbers_page.h"

#include "core/text.h"
#include "hall/hall_window.h"

namespace lanxi {

NumbersPage NumbersPage::Of(HallWindow& w) {
  NumbersPage p;
  p.hall = ui::Window(&w);
  p.chooser = w.组合框_取号_项目列表;
  p.refreshChooser = w.按钮_取号刷新;
  p.searchText = w.编辑框1;
  p.search = w.按钮_查找;
  p.region = w.组合框_地区;
  p.card = w.组合框_卡型;
  p.carrier = w.组合框_运营商;
  p.count = w.编辑框_取号_获取数量;
  p.take = w.按钮_取号_获取号码;
  p.namedNumber = w.编辑框_取号_指定;
  p.takeNamed = w.按钮_取号_指定;
  p.blacklistAll = w.按钮_取号_全部加黑;
  p.releaseAll = w.按钮_取号全部释放;
  p.progress = w.透明标签_取号_状态提示;
  p.numbers = NumberList(w.超级列表框_取码_列表框);
  p.smsDetails = w.超级列表框_短信明细;
  p.recharges = w.超级列表框_充值记录;
  return p;
}

void NumbersPage::SetNumberGroupEnabled(bool enabled) const {
  take.SetEnabled(enabled);
  takeNamed.SetEnabled(enabled);
  blacklistAll.SetEnabled(enabled);
  releaseAll.SetEnabled(enabled);
}

ChooserProject ChooserProjectOf(const std::string& itemText) {
  ChooserProject p;
  p.item = itemText;
  p.idText = TextBetween(itemText, "[", "]");
  p.id = ProjectIdOfChooserItem(itemText);
  return p;
}

ChooserProject CurrentProject(const NumbersPage& page) { return ChooserProjectOf(page.chooser.CurrentText()); }

}  // namespace lanxi
