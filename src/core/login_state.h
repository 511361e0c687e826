#pragma once
// The process-wide values of the running client: configuration, the nine
// server bases and what the login returned. Texts are UTF-8.
#include <mutex>
#include <string>

#include "core/version.h"

namespace lanxi {

// Ports of the API server's nine port groups (text, as they go into the address).
struct PortTable {
  std::string account = "82";
  std::string project = "83";
  std::string docking = "85";
  std::string phone = "81";
  std::string release = "107";
  std::string message = "38123";
  std::string detail = "130";
  std::string withdraw = "38123";
  std::string pay = "16899";
};

// One `ServerBase` is apiHost + ":" + port. MessageBase and WithdrawBase are
// separate values even when their ports are equal.
struct ServerBases {
  std::string AccountBase;
  std::string ProjectBase;
  std::string DockingBase;
  std::string PhoneBase;
  std::string ReleaseBase;
  std::string MessageBase;
  std::string DetailBase;
  std::string WithdrawBase;
  std::string PayBase;
};

ServerBases MakeServerBases(const std::string& apiHost, const PortTable& ports);

struct LoginState {
  // Configuration and start-up values.
  std::string apiHost;
  std::string webHost;
  std::string version = kClientVersion;
  std::string exeName;
  std::string settingsRoot;
  ServerBases bases;
  // From the login.
  std::string account;
  std::string password;
  std::string balance;            // reply field 1
  std::string developerBalance;   // 2
  std::string securityQuestion;   // 5
  std::string contactQq;          // 6
  std::string realName;           // 7
  std::string alipayAccount;      // 8
  std::string serviceQq;          // 10, also set by the pre-login
  std::string role;               // 11: "用户", "开发者" or "商户"
};

// The process-wide LoginState. Written during start-up and login and by the
// profile changes, read by every thread: reads take a copy under the lock.
class SharedLoginState {
 public:
  LoginState Get() const {
    std::lock_guard lock(mutex_);
    return state_;
  }
  void Set(const LoginState& s) {
    std::lock_guard lock(mutex_);
    state_ = s;
  }
  template <class F>
  void Update(F&& f) {
    std::lock_guard lock(mutex_);
    f(state_);
  }

 private:
  mutable std::mutex mutex_;
  LoginState state_;
};

SharedLoginState& CurrentLogin();

}  // namespace lanxi
