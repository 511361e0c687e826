#pragma once
// The service hall of a user logged in at the platform simulator, with the
// number operations attached, for tests on real widgets.
#include <QtTest>
#include <string>
#include <vector>

#include "core/login_state.h"
#include "entry/login_logic.h"
#include "hall/hall_window.h"
#include "hall/numbers.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"

namespace lanxi::testing {

// Logs the simulator's first demo user in, as the login window would, and
// makes it the process's LoginState. Empty on success, else why not.
inline std::string LogInDemoUser(const sim::Simulator& sim) {
  LoginState s;
  s.apiHost = sim.ApiHost();
  s.bases = MakeServerBases(sim.ApiHost(), sim.Ports());
  const sim::DemoAccount user = sim.DemoAccounts()[0];
  const std::string reply =
      protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, user.account, user.password), 15000);
  if (!FillLoginState(s, user.account, user.password, reply)) return "the login reply was: " + reply;
  CurrentLogin().Set(s);
  return {};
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
