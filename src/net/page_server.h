#pragma once
// A one-page web server on the loopback interface: hands one document to the
// desktop's browser without writing it anywhere. Browsers that run in a
// sandbox (snap, Flatpak) cannot read the user's private folders, but every
// browser can load http://127.0.0.1.
//
// The page lives at http://127.0.0.1:PORT/<32 hex digits>: the port is chosen
// by the system and the path holds 128 random bits, so another program or a
// web page cannot guess the address. Only a GET of exactly that path (a query
// is ignored) gets the document; any other path gets 404 Not Found, another
// method on the path 405 Method Not Allowed. Every answer closes its
// connection and forbids caching, so no copy stays in the browser's cache.
//
// One thread serves all connections at once (a browser may open a spare
// connection it never uses); a connection that sends nothing for
// Timings().paymentPageIdleMs, or a request head over 16 KB, is dropped.
// Close() ends the thread at once, from any thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace lanxi {

class PageServer {
 public:
  PageServer() = default;
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;
  ~PageServer() { Close(); }

  // Starts serving `content` (its bytes, sent as `contentType`). False, with
  // the reason in `error`, when no loopback socket could be opened, no random
  // path could be made, the server runs already or was closed.
  bool Start(std::string content, const std::string& contentType, std::string* error);
  // "http://127.0.0.1:PORT/<path>"; empty before Start and after Close.
  std::string Url() const;
  // Stops listening, drops every connection and waits for the thread. Any
  // thread; later calls of Start fail.
  void Close();
  // Documents handed out so far.
  int Served() const;

 private:
  void Run(int listenFd, int wakeFd, std::string path, std::string response);

  mutable std::mutex mutex_;
  std::thread thread_;
  std::string url_;
  int wakeWrite_ = -1;  // a byte written here wakes the thread to end
  bool closed_ = false;
  int served_ = 0;
};

}  // namespace lanxi
