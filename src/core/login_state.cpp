/*
 * Builds the per-group server addresses and holds the single shared login state.
 */
#include "core/login_state.h"

namespace lanxi {

ServerBases MakeServerBases(const std::string& apiHost, const PortTable& ports) {
  // No scheme is added: host "api.lanxi-sms.com" with account port "82" gives
  // "api.lanxi-sms.com:82".
  auto base = [&](const std::string& port) { return apiHost + ":" + port; };
  ServerBases b;
  b.AccountBase = base(ports.account);
  b.ProjectBase = base(ports.project);
  b.DockingBase = base(ports.docking);
  b.PhoneBase = base(ports.phone);
  b.ReleaseBase = base(ports.release);
  b.MessageBase = base(ports.message);
  b.DetailBase = base(ports.detail);
  b.WithdrawBase = base(ports.withdraw);
  b.PayBase = base(ports.pay);
  return b;
}

SharedLoginState& CurrentLogin() {
  // Initialised once, on the first call; C++ makes that initialisation thread-safe.
  static SharedLoginState state;
  return state;
}

}  // namespace lanxi
