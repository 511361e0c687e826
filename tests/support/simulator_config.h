#pragma once
// A client configuration that points every host, port and mailbox at a
// running simulator, as the client's --demo mode does, and the login state's
// address book built from it.
#include "client_config.h"
#include "core/config.h"
#include "core/login_state.h"
#include "simulator.h"

namespace lanxi::test {

inline Config SimulatorConfig(const sim::Simulator& s) {
  Config c;
  sim::PointConfigAt(c, s);
  c.smtpUser = "noreply@lanxi.test";
  c.smtpPassword = "testtesttesttest";
  c.mailRecipient = "operator@lanxi.test";
  return c;
}

// SetAppConfig(config) and the nine server bases of CurrentLogin() from it.
inline void UseConfig(const Config& c) {
  SetAppConfig(c);
  CurrentLogin().Update([&](LoginState& st) {
    st.apiHost = c.apiHost;
    st.webHost = c.webHost;
    st.bases = MakeServerBases(c.apiHost, c.ports);
  });
}

}  // namespace lanxi::test
