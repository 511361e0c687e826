#pragma once
// Where the remembered login password lives: the desktop's secret store,
// keyed by the account, never the settings store.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace lanxi {

// Implementations are called from helper threads, one call at a time.
class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Keeps `password` for `account`. False when the store is unreachable or refused.
  virtual bool Store(const std::string& account, const std::string& password) = 0;
  // The password kept for `account`; nothing when there is none or the store is unreachable.
  virtual std::optional<std::string> Load(const std::string& account) = 0;
};

// The desktop secret store through QtKeychain (Secret Service, KWallet, ...),
// service name "lanxi-client". Each call waits for its keychain job in a local
// event loop on the calling thread and gives up after Timings().secretStoreMs.
// The login window calls it from a helper thread, never from the GUI thread.
class KeychainSecretStore : public SecretStore {
 public:
  bool Store(const std::string& account, const std::string& password) override;
  std::optional<std::string> Load(const std::string& account) override;
};

// In-memory store for tests; `reachable` false makes it behave like a desktop
// without a secret service.
class MemorySecretStore : public SecretStore {
 public:
  explicit MemorySecretStore(bool reachable = true) : reachable_(reachable) {}
  bool Store(const std::string& account, const std::string& password) override {
    std::lock_guard lock(mutex_);
    if (!reachable_) return false;
    secrets_[account] = password;
    return true;
  }
  std::optional<std::string> Load(const std::string& account) override {
    std::lock_guard lock(mutex_);
    if (!reachable_) return std::nullopt;
    auto it = secrets_.find(account);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  void SetReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
  }
  std::map<std::string, std::string> Secrets() const {
    std::lock_guard lock(mutex_);
    return secrets_;
  }

 private:
  mutable std::mutex mutex_;
  bool reachable_;
  std::map<std::string, std::string> secrets_;
};

}  // namespace lanxi
