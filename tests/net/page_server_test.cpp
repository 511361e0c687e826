// The one-page loopback server, talked to over real sockets the way a browser
// does: exact request bytes in, the whole answer read until the server closes.
#include "net/page_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "core/timing.h"

namespace lanxi {
namespace {

using Clock = std::chrono::steady_clock;

int PortOf(const std::string& url) {
  std::smatch m;
  const std::regex port("^http://127\\.0\\.0\\.1:(\\d+)/");
  return std::regex_search(url, m, port) ? std::stoi(m[1]) : 0;
}
std::string PathOf(const std::string& url) { return url.substr(url.find('/', std::string("http://").size())); }

// A client socket connected to 127.0.0.1:port; -1 when refused. Reads give
// up after 10 s, so a server that never answers fails the test instead of
// hanging it.
int Connect(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval tv{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Everything the server sends until it closes ("<timeout>" appended when it
// stays silent, "<reset>" when it drops the connection unaccepted).
std::string ReadAll(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n == 0) return out;
    if (n < 0 && errno == ECONNRESET) return out + "<reset>";
    if (n < 0) return out + (errno == EAGAIN || errno == EWOULDBLOCK ? "<timeout>" : "<error>");
    out.append(buffer, static_cast<size_t>(n));
  }
}

std::string Exchange(int port, const std::string& request) {
  const int fd = Connect(port);
  if (fd < 0) return "<refused>";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer = ReadAll(fd);
  ::close(fd);
  return answer;
}

std::string Get(int port, const std::string& target, const std::string& method = "GET") {
  return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                            "\r\nAccept: text/html\r\n\r\n");
}

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string Body(const std::string& answer) {
  const size_t end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

const std::string kPage = "<!DOCTYPE html><html><body><p>订单号：LX1</p></body></html>";

class PageServerTest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = Timings(); }
  void TearDown() override { Timings() = saved_; }
  Timing saved_;
};

// The address names the loopback interface and a 128-bit random path; only
// a GET of that path gets the page, and each server has its own address.
TEST_F(PageServerTest, ServesOnlyItsPathAndOnlyGet) {
  PageServer server;
  std::string error;
  ASSERT_TRUE(server.Start(kPage, "text/html; charset=utf-8", &error)) << error;
  const std::string url = server.Url();
  ASSERT_TRUE(std::regex_match(url, std::regex("http://127\\.0\\.0\\.1:\\d+/[0-9a-f]{32}"))) << url;
  const int port = PortOf(url);
  const std::string path = PathOf(url);

  struct Case {
    const char* name;
    std::string method, target;
    const char* status;
  } cases[] = {
      {"the page", "GET", path, "HTTP/1.1 200 OK"},
      {"the page with a query", "GET", path + "?from=browser", "HTTP/1.1 200 OK"},
      {"the root", "GET", "/", "HTTP/1.1 404 Not Found"},
      {"a longer path", "GET", path + "x", "HTTP/1.1 404 Not Found"},
      {"a shorter path", "GET", path.substr(0, path.size() - 1), "HTTP/1.1 404 Not Found"},
      {"below the path", "GET", path + "/", "HTTP/1.1 404 Not Found"},
      {"the browser's icon", "GET", "/favicon.ico", "HTTP/1.1 404 Not Found"},
      {"the path in capitals", "GET", "/" + std::string(32, 'A'), "HTTP/1.1 404 Not Found"},
      {"an absolute address", "GET", url, "HTTP/1.1 404 Not Found"},
      {"POST to the page", "POST", path, "HTTP/1.1 405 Method Not Allowed"},
      {"HEAD of the page", "HEAD", path, "HTTP/1.1 405 Method Not Allowed"},
      {"DELETE of another path", "DELETE", "/x", "HTTP/1.1 404 Not Found"},
  };
  int pages = 0;
  for (const Case& c : cases) {
    const std::string answer = Get(port, c.target, c.method);
    EXPECT_EQ(StatusLine(answer), c.status) << c.name;
    EXPECT_NE(answer.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << c.name;
    EXPECT_NE(answer.find("\r\nConnection: close\r\n"), std::string::npos) << c.name;
    if (std::string(c.status).find("200") != std::string::npos) {
      ++pages;
      EXPECT_EQ(Body(answer), kPage) << c.name;
      EXPECT_NE(answer.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos) << c.name;
      EXPECT_NE(answer.find("\r\nContent-Length: " + std::to_string(kPage.size()) + "\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(answer.find("订单号"), std::string::npos) << c.name << ": " << answer;
    }
  }
  EXPECT_EQ(server.Served(), pages);
  EXPECT_NE(Get(port, path, "POST").find("\r\nAllow: GET\r\n"), std::string::npos);

  std::set<std::string> urls{url};
  for (int i = 0; i < 4; ++i) {
    PageServer other;
    ASSERT_TRUE(other.Start(kPage, "text/html", &error)) << error;
    EXPECT_TRUE(urls.insert(other.Url()).second) << other.Url();
    EXPECT_TRUE(urls.insert(PathOf(other.Url())).second) << "the same path twice: " << other.Url();
  }
}

// Browsers open spare connections and send nothing on them; a request head
// that never ends or grows without limit is cut off. None of these holds up
// the page for a real request.
TEST_F(PageServerTest, SilentAndHostileConnectionsDoNotHoldThePage) {
  Timings().paymentPageIdleMs = 300;
  PageServer server;
  std::string error;
  ASSERT_TRUE(server.Start(kPage, "text/html", &error)) << error;
  const int port = PortOf(server.Url());
  const std::string path = PathOf(server.Url());

  const int silent = Connect(port);
  ASSERT_GE(silent, 0);
  const int halfHead = Connect(port);
  ASSERT_GE(halfHead, 0);
  const std::string partial = "GET " + path + " HTTP/1.1\r\nHost: x\r\n";
  ::send(halfHead, partial.data(), partial.size(), MSG_NOSIGNAL);

  EXPECT_EQ(Body(Get(port, path)), kPage) << "while two connections stay silent";

  const std::string huge = "GET " + path + " HTTP/1.1\r\nX-Filler: " + std::string(20000, 'a');
  EXPECT_EQ(StatusLine(Exchange(port, huge)), "HTTP/1.1 431 Request Header Fields Too Large");
  EXPECT_EQ(StatusLine(Exchange(port, "nonsense\r\n\r\n")), "HTTP/1.1 400 Bad Request");

  // The silent ones are dropped once they have been idle long enough.
  EXPECT_EQ(ReadAll(silent), "");
  EXPECT_EQ(ReadAll(halfHead), "");
  ::close(silent);
  ::close(halfHead);
  EXPECT_EQ(server.Served(), 1);
}

// Closing ends the server at once, even with a browser connection open, and
// for good: the port refuses, the address is gone, Start refuses.
TEST_F(PageServerTest, CloseEndsAtOnceAndForGood) {
  PageServer server;
  std::string error;
  ASSERT_TRUE(server.Start(kPage, "text/html", &error)) << error;
  const int port = PortOf(server.Url());
  const int open = Connect(port);
  ASSERT_GE(open, 0);
  EXPECT_FALSE(server.Start(kPage, "text/html", &error)) << "a second Start on a running server";

  const auto before = Clock::now();
  server.Close();
  EXPECT_LT(Clock::now() - before, std::chrono::seconds(5)) << "Close waited for the open connection";
  const std::string rest = ReadAll(open);
  EXPECT_TRUE(rest == "" || rest == "<reset>") << "the open connection was dropped, not " << rest;
  ::close(open);
  EXPECT_EQ(Exchange(port, "GET / HTTP/1.1\r\n\r\n"), "<refused>");
  EXPECT_EQ(server.Url(), "");
  error.clear();
  EXPECT_FALSE(server.Start(kPage, "text/html", &error));
  EXPECT_FALSE(error.empty());
  server.Close();  // a second Close is harmless

  PageServer neverStarted;
  neverStarted.Close();
  EXPECT_FALSE(neverStarted.Start(kPage, "text/html", &error));
}

}  // namespace
}  // namespace lanxi
