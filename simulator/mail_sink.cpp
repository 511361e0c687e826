#include "mail_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <nettle/base64.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstring>

#include "core/gbk.h"
#include "core/text.h"

namespace lanxi::sim {

namespace {

// kMaxMessage matches the SIZE 10485760 advertised in the EHLO reply; kIdleMs is how long a read
// waits for bytes before the session ends.
constexpr size_t kMaxLine = 4096;
constexpr size_t kMaxMessage = 10 * 1024 * 1024;
constexpr int kIdleMs = 30000;

// Whitespace is stripped first because base64 bodies arrive folded into lines; any decode error
// yields an empty string.
std::string Base64Decode(const std::string& text) {
  std::string clean;
  for (char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) clean += c;
  std::string out(BASE64_DECODE_LENGTH(clean.size()) + 1, '\0');
  base64_decode_ctx ctx;
  base64_decode_init(&ctx);
  size_t len = out.size();
  if (!base64_decode_update(&ctx, &len, reinterpret_cast<uint8_t*>(out.data()), clean.size(), clean.data()) ||
      !base64_decode_final(&ctx))
    return {};
  out.resize(len);
  return out;
}

std::string Base64Encode(const std::string& bytes) {
  std::string out(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
  base64_encode_raw(out.data(), bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  return out;
}

// Text counts as valid UTF-8 when converting it from UTF-8 to UTF-8 returns it unchanged.
bool ValidUtf8(const std::string& s) { return gbk::Convert(s, "UTF-8", "UTF-8", "") == s; }

// With no charset, valid UTF-8 is kept and anything else is read as GBK; UTF-8 and ASCII pass
// through; the GBK family goes through gbk::ToUtf8; other charsets go through Convert with "?" for
// bad bytes, and an empty result for non-empty input falls back to the raw bytes.
std::string ToUtf8From(const std::string& bytes, std::string charset) {
  charset = ToLowerAscii(TrimAscii(charset));
  if (charset.empty()) return ValidUtf8(bytes) ? bytes : gbk::ToUtf8(bytes);
  if (charset == "utf-8" || charset == "utf8" || charset == "us-ascii") return bytes;
  if (charset == "gbk" || charset == "gb2312" || charset == "gb18030" || charset == "cp936") return gbk::ToUtf8(bytes);
  std::string out = gbk::Convert(bytes, charset.c_str(), "UTF-8", "?");
  return out.empty() && !bytes.empty() ? bytes : out;
}

std::string QuotedPrintable(const std::string& s, bool underscoreIsSpace) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // An "=" at the end of a line is a soft break: it and the CR LF or LF after it are dropped,
    // joining the lines.
    if (s[i] == '=' && i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n')) {
      i += (s[i + 1] == '\r' && i + 2 < s.size() && s[i + 2] == '\n') ? 2 : 1;
    } else if (s[i] == '=' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      // "=E4" becomes the single byte 0xE4; an "=" without two hex digits after it is copied as it
      // stands.
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (underscoreIsSpace && s[i] == '_') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

// Decodes "=?charset?B?...?=" and "=?charset?Q?...?=" words of a header value.
std::string DecodeHeader(const std::string& value) {
  std::string out;
  size_t i = 0;
  // Whitespace between two encoded words is dropped, so "=?gbk?B?..?= =?gbk?B?..?=" joins with no
  // space, while text around a single word is kept.
  bool lastWasWord = false;
  while (i < value.size()) {
    size_t start = value.find("=?", i);
    size_t q1 = start == std::string::npos ? std::string::npos : value.find('?', start + 2);
    size_t q2 = q1 == std::string::npos ? std::string::npos : value.find('?', q1 + 1);
    size_t end = q2 == std::string::npos ? std::string::npos : value.find("?=", q2 + 1);
    // With no complete word left, or an encoding field longer than one letter, the rest of the
    // value is taken as plain text.
    if (end == std::string::npos || q2 != q1 + 2) {
      out += ToUtf8From(value.substr(i), "");
      break;
    }
    std::string between = value.substr(i, start - i);
    if (!(lastWasWord && TrimAscii(between).empty())) out += ToUtf8From(between, "");
    std::string charset = value.substr(start + 2, q1 - start - 2);
    // Any letter other than B is decoded as Q.
    char enc = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
    std::string text = value.substr(q2 + 1, end - q2 - 1);
    out += ToUtf8From(enc == 'B' ? Base64Decode(text) : QuotedPrintable(text, true), charset);
    lastWasWord = true;
    i = end + 2;
  }
  return out;
}

// Headers keep their order and repeats; Header returns the first value with that lower-case name,
// or an empty string.
struct Part {
  std::vector<std::pair<std::string, std::string>> headers;  // lower-case name, value
  std::string body;
  std::string Header(const std::string& name) const {
    for (const auto& h : headers)
      if (h.first == name) return h.second;
    return {};
  }
};

// Head and body split at the first blank line, CR LF form tried before bare LF; without a blank
// line everything is head and the body is empty.
Part SplitPart(const std::string& text) {
  Part p;
  size_t split = text.find("\r\n\r\n");
  size_t skip = 4;
  if (split == std::string::npos) {
    split = text.find("\n\n");
    skip = 2;
  }
  std::string head = split == std::string::npos ? text : text.substr(0, split);
  p.body = split == std::string::npos ? std::string() : text.substr(split + skip);
  std::string current;
  auto flush = [&] {
    size_t colon = current.find(':');
    if (colon != std::string::npos)
      p.headers.push_back({ToLowerAscii(TrimAscii(current.substr(0, colon))), TrimAscii(current.substr(colon + 1))});
    current.clear();
  };
  size_t pos = 0;
  // Using <= lets the last line without a newline, including an empty head, still pass through
  // once.
  while (pos <= head.size()) {
    size_t nl = head.find('\n', pos);
    std::string line = head.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line starting with space or tab continues the previous header, joined with one space.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      current += " " + TrimAscii(line);
    } else {
      // Lines without a colon are dropped when flushed.
      if (!current.empty()) flush();
      current = line;
    }
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  if (!current.empty()) flush();
  return p;
}

// The parameter name is matched case-insensitively; a quoted value runs to the closing quote, an
// unquoted one to ";" or whitespace, so boundary="abc" and boundary=abc both give abc.
std::string Parameter(const std::string& headerValue, const std::string& name) {
  std::string lower = ToLowerAscii(headerValue);
  size_t at = lower.find(name + "=");
  if (at == std::string::npos) return {};
  std::string v = headerValue.substr(at + name.size() + 1);
  if (!v.empty() && v[0] == '"') {
    size_t close = v.find('"', 1);
    return v.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  size_t end = v.find_first_of("; \t");
  return v.substr(0, end);
}

std::string TextBody(const Part& part, int depth) {
  std::string type = ToLowerAscii(part.Header("content-type"));
  // Multipart nesting is followed four levels deep at most; deeper parts are decoded as plain
  // bodies.
  if (type.rfind("multipart/", 0) == 0 && depth < 4) {
    std::string boundary = "--" + Parameter(part.Header("content-type"), "boundary");
    std::vector<Part> parts;
    size_t pos = part.body.find(boundary);
    while (pos != std::string::npos) {
      size_t start = part.body.find('\n', pos);
      if (start == std::string::npos) break;
      size_t next = part.body.find(boundary, start);
      if (next == std::string::npos) break;
      // A chunk runs from the line after one boundary to just before the next, so it keeps the
      // line break that precedes the boundary; the trailing-newline trim below removes it.
      std::string chunk = part.body.substr(start + 1, next - start - 1);
      parts.push_back(SplitPart(chunk));
      pos = next;
      // The closing "--boundary--" ends the scan.
      if (part.body.compare(next + boundary.size(), 2, "--") == 0) break;
    }
    // The first text/plain part, or a part with no Content-Type, wins.
    for (const Part& p : parts)
      if (ToLowerAscii(p.Header("content-type")).rfind("text/plain", 0) == 0 || p.Header("content-type").empty())
        return TextBody(p, depth + 1);
    // Otherwise the first part found is used, whatever its type.
    for (const Part& p : parts) return TextBody(p, depth + 1);
    return {};
  }
  std::string encoding = ToLowerAscii(part.Header("content-transfer-encoding"));
  std::string bytes = part.body;
  if (encoding == "base64")
    bytes = Base64Decode(bytes);
  else if (encoding == "quoted-printable")
    bytes = QuotedPrintable(bytes, false);
  // Transfer decoding comes first, then the declared charset turns the bytes into UTF-8.
  std::string text = ToUtf8From(bytes, Parameter(part.Header("content-type"), "charset"));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// One connection's byte stream, plain or TLS.
class Conn {
 public:
  // Holds a reference to the sink's stopping_ flag so a waiting read ends once Stop raises it.
  Conn(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}
  // The descriptor is not closed here; Serve closes it after the Conn is gone, so the TLS close
  // notice goes out first.
  ~Conn() {
    if (ssl_) {
      SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  bool StartTls(SSL_CTX* ctx) {
    ssl_ = SSL_new(ctx);
    if (!ssl_) return false;
    SSL_set_fd(ssl_, fd_);
    // Bytes read before the handshake are discarded, so plaintext sent after STARTTLS is never
    // read as a protected command.
    buffer_.clear();
    return SSL_accept(ssl_) == 1;
  }
  bool Tls() const { return ssl_ != nullptr; }
  bool Send(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      // MSG_NOSIGNAL keeps a plain write to a closed peer from raising SIGPIPE.
      int n = ssl_ ? SSL_write(ssl_, s.data() + done, static_cast<int>(s.size() - done))
                   : static_cast<int>(::send(fd_, s.data() + done, s.size() - done, MSG_NOSIGNAL));
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }
  // One line without its CR LF; false on end of stream, time-out or a line
  // longer than `limit` (then `tooLong` is set and the rest of it is skipped).
  bool ReadLine(std::string& line, size_t limit, bool& tooLong) {
    tooLong = false;
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // An over-long line still returns true, with an empty line and tooLong set, so the caller
        // can answer and keep going.
        if (line.size() > limit) {
          tooLong = true;
          line.clear();
        }
        return true;
      }
      // With no newline yet and more than limit plus CR LF buffered, the bytes are dropped and
      // reading continues to the line's end; tooLong stays set for that line.
      if (buffer_.size() > limit + 2) {
        tooLong = true;
        buffer_.clear();
      }
      if (!Fill()) return false;
    }
  }

 private:
  bool Fill() {
    char chunk[4096];
    int waited = 0;
    // Decrypted bytes already held by OpenSSL do not show on the socket, so poll is skipped while
    // SSL_pending reports some.
    while (!(ssl_ && SSL_pending(ssl_) > 0)) {
      if (stopping_) return false;
      pollfd p{fd_, POLLIN, 0};
      // Waiting in 100 ms slices lets stopping_ be checked; after kIdleMs of silence the read
      // gives up.
      int r = ::poll(&p, 1, 100);
      if (r > 0) break;
      if (r < 0) return false;
      waited += 100;
      if (waited >= kIdleMs) return false;
    }
    int n = ssl_ ? SSL_read(ssl_, chunk, sizeof chunk) : static_cast<int>(::recv(fd_, chunk, sizeof chunk, 0));
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int fd_;
  const std::atomic<bool>& stopping_;
  SSL* ssl_ = nullptr;
  std::string buffer_;
};

// Takes the text between angle brackets, else what follows the first colon, trimmed: "FROM:<a@b>"
// gives "a@b", "TO: x@y" gives "x@y".
std::string Address(const std::string& arg) {
  size_t lt = arg.find('<'), gt = arg.find('>');
  if (lt != std::string::npos && gt != std::string::npos && gt > lt) return arg.substr(lt + 1, gt - lt - 1);
  size_t colon = arg.find(':');
  return TrimAscii(colon == std::string::npos ? arg : arg.substr(colon + 1));
}

}  // namespace

// Fills subject and body from the raw message text.
void DecodeMail(Mail& mail) {
  Part p = SplitPart(mail.data);
  mail.subject = DecodeHeader(p.Header("subject"));
  mail.body = TextBody(p, 0);
}

MailSink::~MailSink() { Stop(); }

// The TLS context is built once, and only from an identity whose ok flag is set; without one
// STARTTLS is never offered.
bool MailSink::Start(int port, const TlsIdentity* tls) {
  if (tls && tls->ok && !ctx_) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (ctx_) {
      SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
      SSL_CTX_use_certificate(ctx_, tls->cert);
      SSL_CTX_use_PrivateKey(ctx_, tls->key);
    }
  }
  stopping_ = false;
  return Listen(port);
}

// Port 0 lets the system choose; getsockname stores the real port in port_, which SetDown(false)
// later binds again.
bool MailSink::Listen(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return false;
  }
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listenFd_ = fd;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void MailSink::AcceptLoop() {
  // TLS writes to a peer that hung up fail with EPIPE instead of raising
  // SIGPIPE; the session threads inherit the mask.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  // The 50 ms poll lets the loop notice stopping_ without a connection arriving.
  const int fd = listenFd_;
  while (!stopping_) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    // Descriptor and thread are registered under mutex_ so Stop can shut down and join every
    // session.
    std::lock_guard lock(mutex_);
    openFds_.push_back(c);
    sessions_.emplace_back([this, c] { Serve(c); });
  }
}

// Taking the service down closes the listener but leaves open sessions running; bringing it up
// binds the remembered port again, if one was ever bound.
void MailSink::SetDown(bool down) {
  if (down) {
    if (listenFd_ < 0) return;
    stopping_ = true;
    ::shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    ::close(listenFd_);
    listenFd_ = -1;
    stopping_ = false;
  } else if (listenFd_ < 0 && port_ != 0) {
    Listen(port_);
  }
}

void MailSink::Stop() {
  stopping_ = true;
  if (listenFd_ >= 0) ::shutdown(listenFd_, SHUT_RDWR);  // wakes the accept loop at once
  if (acceptThread_.joinable()) acceptThread_.join();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
  std::vector<std::thread> sessions;
  {
    std::lock_guard lock(mutex_);
    // Shutting each session socket makes its pending read fail, so every session leaves its loop.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
    // Threads are joined outside the lock because each Serve takes mutex_ as its last step.
    sessions.swap(sessions_);
  }
  for (auto& t : sessions) t.join();
  {
    std::lock_guard lock(mutex_);
    openFds_.clear();
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
}

void MailSink::SetLogin(const std::string& user, const std::string& password) {
  std::lock_guard lock(mutex_);
  user_ = user;
  password_ = password;
}

bool MailSink::CheckLogin(const std::string& user, const std::string& password) const {
  std::lock_guard lock(mutex_);
  // With no login set, any non-empty user name and password are accepted.
  if (user_.empty()) return !user.empty() && !password.empty();
  return user == user_ && password == password_;
}

std::vector<Mail> MailSink::Mails() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so callers can read it while sessions keep appending.
  return mails_;
}

void MailSink::Clear() {
  std::lock_guard lock(mutex_);
  mails_.clear();
}

void MailSink::Serve(int fd) {
  {
    // The Conn lives in this inner scope so its TLS shutdown runs before the socket is closed
    // below.
    Conn conn(fd, stopping_);
    bool helo = false, authed = false, mailStarted = false;
    std::string user, from;
    std::vector<std::string> to;
    // The greeting can be delayed in 10 ms steps to mimic a slow server; stopping ends the wait
    // early.
    for (int waited = 0; waited < greetingDelayMs_ && !stopping_; waited += 10)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    conn.Send("220 127.0.0.1 ESMTP lanxi mail service ready\r\n");
    std::string line;
    bool tooLong = false;
    auto readLine = [&](std::string& l) { return conn.ReadLine(l, kMaxLine, tooLong); };
    while (readLine(line)) {
      if (tooLong) {
        conn.Send("500 5.5.2 Line too long\r\n");
        continue;
      }
      std::string verb = ToUpperAscii(TextLeftOfFirst(line, " ", false, true));
      std::string arg = line.size() > verb.size() ? TrimAscii(line.substr(verb.size())) : std::string();
      // A new greeting clears the envelope but keeps an earlier authentication.
      if (verb == "EHLO" || verb == "HELO") {
        helo = true;
        from.clear();
        to.clear();
        if (verb == "HELO") {
          conn.Send("250 127.0.0.1\r\n");
          continue;
        }
        std::vector<std::string> ext = {"127.0.0.1", "SIZE 10485760", "8BITMIME"};
        // STARTTLS is offered only on a plain connection with a context and offerTls_ set; AUTH is
        // advertised once TLS is up or when it is not required.
        if (!conn.Tls() && ctx_ && offerTls_) ext.push_back("STARTTLS");
        if (conn.Tls() || !requireTls_) ext.push_back("AUTH LOGIN PLAIN");
        std::string reply;
        for (size_t i = 0; i < ext.size(); ++i)
          reply += "250" + std::string(i + 1 < ext.size() ? "-" : " ") + ext[i] + "\r\n";
        conn.Send(reply);
      } else if (verb == "STARTTLS") {
        if (conn.Tls() || !ctx_ || !offerTls_) {
          conn.Send("503 5.5.1 TLS already active or not available\r\n");
          continue;
        }
        conn.Send("220 2.0.0 Ready to start TLS\r\n");
        // A failed handshake ends the session.
        if (!conn.StartTls(ctx_)) break;
        // After TLS starts, earlier greeting, login and envelope are void; the client must greet
        // again.
        helo = authed = false;
        from.clear();
        to.clear();
      } else if (verb == "AUTH") {
        if (!helo) {
          conn.Send("503 5.5.1 Send EHLO first\r\n");
          continue;
        }
        if (!conn.Tls() && requireTls_) {
          conn.Send("530 5.7.0 Must issue a STARTTLS command first\r\n");
          continue;
        }
        if (authed) {
          conn.Send("503 5.5.1 Already authenticated\r\n");
          continue;
        }
        std::string mech = ToUpperAscii(TextLeftOfFirst(arg, " ", false, true));
        std::string initial = arg.size() > mech.size() ? TrimAscii(arg.substr(mech.size())) : std::string();
        std::string u, pw;
        bool ok = true;
        if (mech == "PLAIN") {
          if (initial.empty()) {
            conn.Send("334 \r\n");
            ok = readLine(initial) && !tooLong;
          }
          // PLAIN carries "authzid NUL user NUL password"; without a second NUL the attempt fails.
          std::string decoded = Base64Decode(initial);
          size_t a = decoded.find('\0'), b = a == std::string::npos ? a : decoded.find('\0', a + 1);
          if (b == std::string::npos)
            ok = false;
          else {
            u = decoded.substr(a + 1, b - a - 1);
            pw = decoded.substr(b + 1);
          }
        } else if (mech == "LOGIN") {
          std::string l;
          if (initial.empty()) {
            conn.Send("334 " + Base64Encode("Username:") + "\r\n");
            ok = readLine(l) && !tooLong;
            initial = l;
          }
          u = Base64Decode(initial);
          conn.Send("334 " + Base64Encode("Password:") + "\r\n");
          ok = ok && readLine(l) && !tooLong;
          pw = Base64Decode(l);
        } else {
          conn.Send("504 5.5.4 Unrecognized authentication type\r\n");
          continue;
        }
        if (ok && CheckLogin(u, pw)) {
          authed = true;
          user = u;
          conn.Send("235 2.7.0 Authentication successful\r\n");
        } else {
          conn.Send("535 5.7.8 Authentication credentials invalid\r\n");
        }
      } else if (verb == "MAIL") {
        if (!authed) {
          conn.Send("530 5.7.0 Authentication required\r\n");
          continue;
        }
        // A new MAIL command drops recipients from any earlier unfinished envelope.
        from = Address(arg);
        mailStarted = true;
        to.clear();
        conn.Send("250 2.1.0 OK\r\n");
      } else if (verb == "RCPT") {
        if (!mailStarted) {
          conn.Send("503 5.5.1 Need MAIL command\r\n");
          continue;
        }
        // Recipients beyond 100 get a temporary refusal; the envelope stays usable.
        if (to.size() >= 100) {
          conn.Send("452 4.5.3 Too many recipients\r\n");
          continue;
        }
        to.push_back(Address(arg));
        conn.Send("250 2.1.5 OK\r\n");
      } else if (verb == "DATA") {
        if (to.empty()) {
          conn.Send("503 5.5.1 Need RCPT command\r\n");
          continue;
        }
        conn.Send("354 End data with <CR><LF>.<CR><LF>\r\n");
        std::string data;
        bool complete = false, oversized = false;
        std::string l;
        while (conn.ReadLine(l, kMaxMessage, tooLong)) {
          if (l == ".") {
            complete = true;
            break;
          }
          // A leading dot added by the client to protect a line is removed.
          if (!l.empty() && l[0] == '.') l.erase(0, 1);
          // An oversized message is still read through to the final "." so the command stream
          // stays in step; it is then refused with 552.
          if (data.size() + l.size() > kMaxMessage || tooLong) oversized = true;
          if (!oversized) data += l + "\r\n";
        }
        // A stream that ends before the final "." ends the session without storing anything.
        if (!complete) break;
        if (oversized) {
          conn.Send("552 5.3.4 Message too big\r\n");
        } else {
          Mail m;
          m.from = from;
          m.to = to;
          m.data = data;
          m.user = user;
          m.tls = conn.Tls();
          DecodeMail(m);
          size_t n;
          {
            std::lock_guard lock(mutex_);
            mails_.push_back(m);
            n = mails_.size();
          }
          // The queue id is the mail count after appending, so the third stored mail replies
          // "queued as 3"; Clear starts the count again.
          conn.Send("250 2.0.0 OK queued as " + std::to_string(n) + "\r\n");
        }
        from.clear();
        to.clear();
        mailStarted = false;
      } else if (verb == "RSET") {
        from.clear();
        to.clear();
        mailStarted = false;
        conn.Send("250 2.0.0 OK\r\n");
      } else if (verb == "NOOP") {
        conn.Send("250 2.0.0 OK\r\n");
      } else if (verb == "VRFY") {
        conn.Send("252 2.5.2 Cannot VRFY user\r\n");
      } else if (verb == "QUIT") {
        conn.Send("221 2.0.0 Bye\r\n");
        break;
      } else {
        conn.Send("500 5.5.2 Unrecognized command\r\n");
      }
    }
  }
  // Closing and removing the descriptor under mutex_ keeps Stop from shutting down a descriptor
  // number that has been closed and possibly reused.
  std::lock_guard lock(mutex_);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  openFds_.erase(std::remove(openFds_.begin(), openFds_.end(), fd), openFds_.end());
}

}  // namespace lanxi::sim
