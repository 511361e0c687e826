#pragma once
// A small SMTP server on loopback that accepts mail from a logged-in sender
// (STARTTLS, AUTH LOGIN and AUTH PLAIN) and keeps every message.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "assets.h"
#include "simulator.h"

namespace lanxi::sim {

class MailSink {
 public:
  MailSink() = default;
  ~MailSink();
  bool Start(int port, const TlsIdentity* tls);  // port 0: ephemeral
  void Stop();
  int Port() const { return port_; }
  // Taking the service down closes its listener; up again re-binds the same port.
  void SetDown(bool down);
  void SetRequireTls(bool on) { requireTls_ = on; }
  // false: STARTTLS is neither offered nor accepted (a server without TLS).
  void SetOfferTls(bool on) { offerTls_ = on; }
  // A new connection waits this long before the greeting (a server that does
  // not answer); the wait ends early when the sink stops.
  void SetGreetingDelayMs(int ms) { greetingDelayMs_ = ms; }
  void SetLogin(const std::string& user, const std::string& password);
  std::vector<Mail> Mails() const;
  void Clear();

 private:
  bool Listen(int port);
  void AcceptLoop();
  void Serve(int fd);
  bool CheckLogin(const std::string& user, const std::string& password) const;

  SSL_CTX* ctx_ = nullptr;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> requireTls_{true};
  std::atomic<bool> offerTls_{true};
  std::atomic<int> greetingDelayMs_{0};
  std::thread acceptThread_;
  mutable std::mutex mutex_;  // guards everything below
  std::vector<std::thread> sessions_;
  std::vector<int> openFds_;
  std::vector<Mail> mails_;
  std::string user_, password_;
};

// Decodes a raw message into subject and text body (UTF-8).
void DecodeMail(Mail& mail);

}  // namespace lanxi::sim
