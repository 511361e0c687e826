#pragma once
// Loopback servers for the HTTP tests: a scripted HTTP(S) server that records
// every request, a silent server that accepts connections and never answers,
// and a self-signed certificate made with the openssl command.
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lanxi::testing {

struct SeenRequest {
  std::string method;
  std::string target;  // path with query
  std::vector<std::pair<std::string, std::string>> headers;  // in the order and spelling received
  std::string body;  // for a GET or HEAD that declares a body: "<unread body of N bytes>"

  // First value of a header (case-insensitive name), or "<none>".
  std::string Header(const std::string& name) const {
    for (const auto& [n, v] : headers)
      if (strcasecmp(n.c_str(), name.c_str()) == 0) return v;
    return "<none>";
  }
};

// Routes:
//   /chain/N, /loop/N, /gbk, /auth as below; any other path is a scripted reply:
//   ?s=STATUS&l=LOCATION&h=NAME: VALUE&c=SETCOOKIE&c=...&b=BODY (defaults 200, body "ok"),
//   or 407 without Proxy-Authorization while `proxyAuth` is set
//   /chain/N          302 to /chain/N-1 setting hN=1; /chain/0 answers 200 "end" setting last=1
//   /loop/N           302 to /loop/N+1 for ever
//   /gbk              200 with the GBK bytes of "中文"
//   /auth             401 with a Basic challenge unless the request carries user "u", password "p"
class TestServer {
 public:
  explicit TestServer(const std::string& certFile = {}, const std::string& keyFile = {}) {
    if (!certFile.empty())
      server_ = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
    else
      server_ = std::make_unique<httplib::Server>();
    scheme_ = certFile.empty() ? "http://" : "https://";
    auto& s = *server_;
    s.Get(R"(/chain/(\d+))", [this](const httplib::Request& q, httplib::Response& r) {
      Record(q);
      const int n = std::stoi(q.matches[1]);
      if (n == 0) {
        r.set_header("Set-Cookie", "last=1; path=/");
        r.set_content("end", "text/plain");
        return;
      }
      r.status = 302;
      r.set_header("Location", "/chain/" + std::to_string(n - 1));
      r.set_header("Set-Cookie", "h" + std::to_string(n) + "=1; path=/");
    });
    s.Get(R"(/loop/(\d+))", [this](const httplib::Request& q, httplib::Response& r) {
      Record(q);
      r.status = 302;
      r.set_header("Location", "/loop/" + std::to_string(std::stoi(q.matches[1]) + 1));
    });
    s.Get("/gbk", [this](const auto& q, auto& r) {
      Record(q);
      r.set_content("\xD6\xD0\xCE\xC4", "text/plain; charset=gbk");
    });
    s.Get("/auth", [this](const httplib::Request& q, httplib::Response& r) {
      Record(q);
      if (q.get_header_value("Authorization") == "Basic dTpw") {
        r.set_content("in", "text/plain");
        return;
      }
      r.status = 401;
      r.set_header("WWW-Authenticate", "Basic realm=\"t\"");
    });
    auto any = [this](const httplib::Request& q, httplib::Response& r) {
      if (proxyAuth && !q.has_header("Proxy-Authorization")) {
        Record(q);
        r.status = 407;
        r.set_header("Proxy-Authenticate", "Basic realm=\"p\"");
        return;
      }
      Scripted(q, r);
    };
    s.Get(".*", any);
    s.Post(".*", any);
    port_ = s.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~TestServer() {
    server_->stop();
    thread_.join();
  }

  std::string Url(const std::string& path = "") const {
    return scheme_ + "127.0.0.1:" + std::to_string(port_) + path;
  }
  int Port() const { return port_; }

  std::vector<SeenRequest> Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  SeenRequest Last() {
    std::lock_guard lock(mutex_);
    return seen_.empty() ? SeenRequest{} : seen_.back();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  bool proxyAuth = false;

 private:
  void Record(const httplib::Request& q) {
    SeenRequest s;
    s.method = q.method;
    s.target = q.target;
    for (const auto& [n, v] : q.headers)
      if (n != "REMOTE_ADDR" && n != "REMOTE_PORT" && n != "LOCAL_ADDR" && n != "LOCAL_PORT")  // added by the server
        s.headers.emplace_back(n, v);
    s.body = q.body;
    // The server never reads the body of a GET or HEAD; one that was declared
    // is recorded all the same, so a test that expects none can fail.
    if (s.body.empty() && (q.method == "GET" || q.method == "HEAD")) {
      const std::string length = q.get_header_value("Content-Length");
      if (q.has_header("Transfer-Encoding"))
        s.body = "<unread body, " + q.get_header_value("Transfer-Encoding") + ">";
      else if (!length.empty() && length != "0")
        s.body = "<unread body of " + length + " bytes>";
    }
    std::lock_guard lock(mutex_);
    seen_.push_back(std::move(s));
  }
  void Scripted(const httplib::Request& q, httplib::Response& r) {
    Record(q);
    r.status = q.has_param("s") ? std::stoi(q.get_param_value("s")) : 200;
    if (q.has_param("l")) r.set_header("Location", q.get_param_value("l"));
    if (q.has_param("h")) {
      const std::string h = q.get_param_value("h");
      r.set_header(h.substr(0, h.find(':')), h.substr(h.find(':') + 2));
    }
    for (size_t i = 0; i < q.get_param_value_count("c"); ++i) r.set_header("Set-Cookie", q.get_param_value("c", i));
    r.set_content(q.has_param("b") ? q.get_param_value("b") : std::string("ok"), "text/plain");
  }

  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// Every byte but ASCII letters and digits in percent form, for query values.
inline std::string Enc(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A listening socket that never accepts: connections complete in the kernel
// and then nothing is ever read or answered.
class SilentServer {
 public:
  SilentServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 16);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { ::close(fd_); }
  std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A temporary folder removed at the end.
struct TempDir {
  TempDir() {
    char tmpl[] = "/tmp/lanxi-http-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

// A self-signed certificate for 127.0.0.1 (it is its own CA): cert.pem and key.pem in `dir`.
inline bool MakeSelfSignedCertificate(const std::string& dir) {
  const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -addext basicConstraints=critical,CA:TRUE "
                          "-keyout '" + dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

}  // namespace lanxi::testing
