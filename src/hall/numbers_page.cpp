/*
 * Hands out the window's page bundle and turns the chooser's current item text into a
 * ChooserProject.
 */
#include "hall/numbers_page.h"

#include "core/text.h"
#include "hall/hall_window.h"

namespace lanxi {

NumbersPage NumbersPage::Of(HallWindow& w) { return w.numbers; }

// All four buttons change together.
void NumbersPage::SetNumberGroupEnabled(bool enabled) const {
  take.SetEnabled(enabled);
  takeNamed.SetEnabled(enabled);
  blacklistAll.SetEnabled(enabled);
  releaseAll.SetEnabled(enabled);
}

// idText and id are both parsed from the same item text, so they describe one item.
ChooserProject ChooserProjectOf(const std::string& itemText) {
  ChooserProject p;
  p.item = itemText;
  p.idText = TextBetween(itemText, "[", "]");
  p.id = ProjectIdOfChooserItem(itemText);
  return p;
}

ChooserProject CurrentProject(const NumbersPage& page) { return ChooserProjectOf(page.chooser.CurrentText()); }

}  // namespace lanxi
