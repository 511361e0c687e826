#pragma once
// The service hall of a user logged in at the platform simulator, with the
// number operations attached, for tests on real widgets.
#include <QtTest>
#include <string>
#include <vector>

#include "core/timing.h"
#include "hall/hall_window.h"
#include "hall/numbers.h"
#include "support/demo_login.h"

namespace lanxi::testing {

// Waits of the number operations shortened for tests: passes, gaps and
// pauses of a few milliseconds; the SMS time-out and request time-outs stay.
inline void UseFastNumberTimings(Timing& t) {
  t.smsPassMs = 100;
  t.smsRowMs = 5;
  t.smsPollGapMs = 10;
  t.releaseGapMs = 5;
  t.takeGapMs = 10;
  t.chooserSearchWaitMs = 5;
  t.attributionPassMs = 30;
}

// The hall of the logged-in user with the number operations attached; the
// first activation starts the workers and loads the favourites.
struct HallFixture {
  HallWindow w;
  NumbersPage page;
  HallFixture() {
    AttachNumbers(w);
    page = NumbersPage::Of(w);
  }
  ~HallFixture() { w.Threads().StopAll(); }
  bool Open() {
    w.show();
    w.activateWindow();
    return QTest::qWaitFor([&] { return w.FirstActivationDone() && w.Threads().Running() == 2 && w.isEnabled(); },
                           10000);
  }
  // Puts `item` into the chooser as its only, current item.
  void Choose(const std::string& item) const {
    page.chooser.Clear();
    page.chooser.AddItem(item);
    page.chooser.SetCurrentIndex(0);
  }
  // Clicks a button whose work runs on a thread of the hall and waits for it.
  bool ClickAndWait(const ui::Button& b) {
    const int before = w.Threads().Running();
    QTest::mouseClick(b.Get(), Qt::LeftButton);
    return QTest::qWaitFor([&] { return w.Threads().Running() == before; }, 20000);
  }
  std::string Cell(int row, int column) const { return page.numbers.Control().CellText(row, column); }
  std::vector<std::string> Phones() const {
    std::vector<std::string> out;
    for (const auto& r : page.numbers.ReadAll()) out.push_back(r.Cell(numcol::kPhone));
    return out;
  }
};

}  // namespace lanxi::testing
