#include "net/page_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <vector>

#include "core/timing.h"

namespace lanxi {
namespace {

using Clock = std::chrono::steady_clock;

// A request head that grows past this size without its blank line is answered with 431.
constexpr size_t kMaxHeadBytes = 16 * 1024;
// At this many open connections the listener is no longer polled, so new connections wait in the
// backlog.
constexpr size_t kMaxConnections = 32;
constexpr size_t kPathBytes = 16;  // 128 random bits

// One browser connection: the request head coming in, then the answer going out.
struct Connection {
  // A connection reads into `in` until its head is complete, then switches to `answering` and
  // writes `out`, with `sent` as the offset.
  int fd = -1;
  std::string in;
  std::string out;
  size_t sent = 0;
  bool answering = false;
  Clock::time_point lastActivity;
};

// Content-Length is taken from the body. Every answer says "Connection: close", so each connection
// carries one request. `extraHeaders` must end with CR LF.
std::string Answer(const char* status, const std::string& contentType, const std::string& body,
                   const char* extraHeaders = "") {
  return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + contentType +
         "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nCache-Control: no-store\r\nPragma: no-cache\r\nX-Content-Type-Options: nosniff"
         "\r\nReferrer-Policy: no-referrer\r\n" +
         extraHeaders + "Connection: close\r\n\r\n" + body;
}

std::string PlainAnswer(const char* status, const char* extraHeaders = "") {
  return Answer(status, "text/plain; charset=utf-8", std::string(status) + "\n", extraHeaders);
}

// Loops over getrandom, which may return fewer bytes than asked for or be interrupted; a return of
// 0 or an error fails. The 16 bytes become "/" followed by 32 hex digits.
bool RandomPath(std::string* path) {
  unsigned char bytes[kPathBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  path->assign("/");
  for (unsigned char b : bytes) {
    path->push_back(kHex[b >> 4]);
    path->push_back(kHex[b & 15]);
  }
  return true;
}

// The answer to a complete request head.
std::string AnswerTo(const std::string& head, const std::string& path, const std::string& page, bool* servedPage) {
  *servedPage = false;
  const size_t lineEnd = head.find_first_of("\r\n");
  const std::string line = head.substr(0, lineEnd);
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  // A request line needs two spaces (method, target and version); anything else gets 400.
  if (sp2 == std::string::npos) return PlainAnswer("400 Bad Request");
  const std::string method = line.substr(0, sp1);
  const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  // The query string is ignored, so "/abc?x=1" matches "/abc". The path is checked before the
  // method, so a wrong path gets 404 whatever the method.
  if (target.substr(0, target.find('?')) != path) return PlainAnswer("404 Not Found");
  if (method != "GET") return PlainAnswer("405 Method Not Allowed", "Allow: GET\r\n");
  *servedPage = true;
  return page;
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool PageServer::Start(std::string content, const std::string& contentType, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Start works only once per object: after a Close, or while a thread runs, it refuses.
  std::lock_guard lock(mutex_);
  if (closed_) return fail("页面已关闭");
  if (thread_.joinable()) return fail("页面已在提供");
  std::string path;
  if (!RandomPath(&path)) return fail(std::string("无法生成随机地址：") + std::strerror(errno));

  int listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd < 0) return fail(std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  socklen_t length = sizeof address;
  // Binding to port 0 lets the system pick a free port, and getsockname then reads which port it
  // chose.
  if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd, 16) != 0 ||
      ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string why = std::strerror(errno);
    ::close(listenFd);
    return fail(why);
  }
  int wake[2];
  // The pipe is non-blocking, so the write in Close never waits.
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    const std::string why = std::strerror(errno);
    ::close(listenFd);
    return fail(why);
  }
  wakeWrite_ = wake[1];
  url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + path;
  thread_ = std::thread(&PageServer::Run, this, listenFd, wake[0], path,
                        Answer("200 OK", contentType, content));
  return true;
}

std::string PageServer::Url() const {
  std::lock_guard lock(mutex_);
  return url_;
}

int PageServer::Served() const {
  std::lock_guard lock(mutex_);
  return served_;
}

// The state is taken under the lock, but the wake-up and the join happen outside it, because the
// thread locks mutex_ to count pages served. A second Close finds nothing to wake or join.
void PageServer::Close() {
  std::thread thread;
  int wake = -1;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    url_.clear();
    thread = std::move(thread_);
    wake = wakeWrite_;
    wakeWrite_ = -1;
  }
  if (wake >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake, &byte, 1);
  }
  if (thread.joinable()) {
    // A thread cannot join itself, so when Close runs on the server thread, that thread is
    // detached instead.
    if (thread.get_id() == std::this_thread::get_id())
      thread.detach();
    else
      thread.join();
  }
  if (wake >= 0) ::close(wake);
}

// The poll array is rebuilt every round in a fixed order: wake pipe, listener, then connections in
// list order. The loop below relies on that order through index `i`, starting at 2.
void PageServer::Run(int listenFd, int wakeFd, std::string path, std::string response) {
  std::list<Connection> connections;
  // The idle limit is at least 1 ms.
  const auto idle = std::chrono::milliseconds(std::max(1, Timings().paymentPageIdleMs));
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd, POLLIN, 0});
    fds.push_back({listenFd, static_cast<short>(connections.size() < kMaxConnections ? POLLIN : 0), 0});
    Clock::time_point nextDeadline = Clock::time_point::max();
    for (const Connection& c : connections) {
      fds.push_back({c.fd, static_cast<short>(c.answering ? POLLOUT : POLLIN), 0});
      nextDeadline = std::min(nextDeadline, c.lastActivity + idle);
    }
    int timeoutMs = -1;
    if (nextDeadline != Clock::time_point::max()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextDeadline - Clock::now()).count();
      // Poll waits until the earliest idle deadline plus 1 ms, so it wakes just after that
      // deadline, capped at 60 s. With no connections it waits with no limit, for the pipe or the
      // listener.
      timeoutMs = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    // After EINTR the round goes on with `ready` below zero, so all events count as none and only
    // the idle checks run.
    if (ready < 0 && errno != EINTR) break;
    // Any event on the wake pipe ends the loop. The byte is never read.
    if (fds[0].revents != 0) break;  // Close()

    const Clock::time_point now = Clock::now();
    size_t i = 2;
    for (auto it = connections.begin(); it != connections.end(); ++i) {
      Connection& c = *it;
      // When poll timed out or was interrupted, stale revents are ignored.
      const short events = ready > 0 ? fds[i].revents : 0;
      bool drop = false;
      // On POLLERR or POLLHUP, send is still tried, so the error shows up through send and the
      // connection is dropped.
      if (c.answering && (events & (POLLOUT | POLLERR | POLLHUP))) {
        const ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
        if (n > 0) {
          c.sent += static_cast<size_t>(n);
          c.lastActivity = now;
        }
        drop = (n < 0 && errno != EAGAIN && errno != EINTR) || c.sent == c.out.size();
      } else if (!c.answering && (events & (POLLIN | POLLERR | POLLHUP))) {
        char buffer[4096];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
          c.in.append(buffer, static_cast<size_t>(n));
          c.lastActivity = now;
          // A blank line ends the head, with either CR LF or a bare LF. Any request body is
          // ignored.
          const bool complete = c.in.find("\r\n\r\n") != std::string::npos || c.in.find("\n\n") != std::string::npos;
          if (complete) {
            bool servedPage = false;
            c.out = AnswerTo(c.in, path, response, &servedPage);
            c.answering = true;
            if (servedPage) {
              // Served() reads the counter from other threads, so it is incremented under the
              // lock.
              std::lock_guard lock(mutex_);
              ++served_;
            }
          } else if (c.in.size() > kMaxHeadBytes) {
            c.out = PlainAnswer("431 Request Header Fields Too Large");
            c.answering = true;
          }
        } else {
          // A recv result of 0 means the peer closed. EAGAIN and EINTR keep the connection.
          drop = n == 0 || (errno != EAGAIN && errno != EINTR);
        }
      }
      // The idle limit applies both while reading and while writing, so a stalled browser is
      // dropped either way.
      if (!drop && now - c.lastActivity >= idle) drop = true;
      if (drop) {
        ::shutdown(c.fd, SHUT_WR);
        CloseFd(c.fd);
        it = connections.erase(it);
      } else {
        ++it;
      }
    }

    // Accepts until the listener has nothing waiting or the cap is reached. New connections are
    // polled from the next round on.
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      while (connections.size() < kMaxConnections) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        connections.push_back({fd, {}, {}, 0, false, Clock::now()});
      }
    }
  }
  // On exit the thread closes every connection, the listener and the read end of the pipe. Close
  // closes the write end.
  for (Connection& c : connections) CloseFd(c.fd);
  ::close(listenFd);
  ::close(wakeFd);
}

}  // namespace lanxi
