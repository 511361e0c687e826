#pragma once
// A misbehaving HTTP server on loopback for the hostile-input tests: it reads
// a request, then answers in one of several bad ways until the client hangs
// up (or a safety cap of bytes or time is reached, so a client that never
// stops reading cannot run the machine out of memory). It counts the bytes it
// managed to send, so a test can tell how much the client took in.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace lanxi::testing {

class MisbehavingServer {
 public:
  enum class Mode {
    kEndlessBody,     // no length, no chunking: body bytes until the client leaves
    kEndlessChunked,  // chunked body that never ends
    kHugeLength,      // announces a 100 GB body, then sends bytes
    kTrickle,         // announces 200 bytes, sends one every half second
    kEndlessHeaders,  // header lines that never end
    kGiantHeader,     // one header line of 10 MB
    kCutShort,        // announces 200 bytes, sends 10, then hangs up
    kNotHttp,         // answers with a line that is not HTTP, then hangs up
  };
  static constexpr long long kSafetyCapBytes = 512LL << 20;

  explicit MisbehavingServer(Mode mode) : mode_(mode) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 8);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~MisbehavingServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }

  std::string Url(const std::string& path = "/x") const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  long long BytesSent() const { return sent_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      timeval tv{0, 200000};
      ::setsockopt(c, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      if (ReadRequest(c)) Answer(c);
      ::close(c);
    }
  }

  bool ReadRequest(int c) {
    std::string seen;
    char buf[4096];
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.find("\r\n\r\n") == std::string::npos) {
      if (stop_ || std::chrono::steady_clock::now() > until) return false;
      pollfd p{c, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(c, buf, sizeof buf, 0);
      if (n <= 0) return false;
      seen.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Sends all of `data`; false once the client is gone or the caps are hit.
  bool Send(int c, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      if (stop_ || sent_ >= kSafetyCapBytes || std::chrono::steady_clock::now() > deadline_) return false;
      const ssize_t n = ::send(c, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return false;
      }
      done += static_cast<size_t>(n);
      sent_ += n;
    }
    return true;
  }

  void Answer(int c) {
    deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string block(64 * 1024, 'x');
    switch (mode_) {
      case Mode::kEndlessBody:
        if (!Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n")) return;
        while (Send(c, block)) {
        }
        return;
      case Mode::kEndlessChunked: {
        if (!Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
        const std::string chunk = "10000\r\n" + block + "\r\n";
        while (Send(c, chunk)) {
        }
        return;
      }
      case Mode::kHugeLength:
        if (!Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 107374182400\r\n\r\n")) return;
        while (Send(c, block)) {
        }
        return;
      case Mode::kTrickle:
        if (!Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 200\r\n\r\n")) return;
        for (int i = 0; i < 200 && !stop_; ++i) {
          if (!Send(c, "y")) return;
          for (int t = 0; t < 10 && !stop_; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return;
      case Mode::kEndlessHeaders: {
        if (!Send(c, "HTTP/1.1 200 OK\r\n")) return;
        const std::string line = "X-Pad: " + std::string(1000, 'h') + "\r\n";
        while (Send(c, line)) {
        }
        return;
      }
      case Mode::kGiantHeader: {
        if (!Send(c, "HTTP/1.1 200 OK\r\nX-Giant: ")) return;
        const std::string block(64 * 1024, 'g');
        for (int i = 0; i < 160; ++i)
          if (!Send(c, block)) return;
        Send(c, "\r\nContent-Length: 2\r\n\r\nok");
        return;
      }
      case Mode::kCutShort:
        Send(c, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 200\r\n\r\n0123456789");
        return;
      case Mode::kNotHttp:
        Send(c, "hello there, this is no web server\r\n\r\n");
        return;
    }
  }

  Mode mode_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<long long> sent_{0};
  std::chrono::steady_clock::time_point deadline_;
  std::thread thread_;
};

}  // namespace lanxi::testing
