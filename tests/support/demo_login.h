#pragma once
// The platform simulator's first demo user logged in, as the login window
// would, for tests and benchmarks that start behind the login.
#include <string>

#include "core/login_state.h"
#include "entry/login_logic.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"

namespace lanxi::testing {

// Logs the simulator's demo account `which` in (0 the user, 1 the
// developer), as the login window would, and makes it the process's
// LoginState. Empty on success, else why not.
inline std::string LogInDemoUser(const sim::Simulator& sim, size_t which = 0) {
  LoginState s;
  s.apiHost = sim.ApiHost();
  s.bases = MakeServerBases(sim.ApiHost(), sim.Ports());
  const sim::DemoAccount user = sim.DemoAccounts().at(which);
  const std::string reply =
      protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, user.account, user.password), 15000);
  if (!FillLoginState(s, user.account, user.password, reply)) return "the login reply was: " + reply;
  CurrentLogin().Set(s);
  return {};
}

}  // namespace lanxi::testing
