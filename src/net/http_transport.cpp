/*
 * Runs one HTTP or HTTPS request per Send through libcurl, either on the calling thread or on a
 * worker thread, and keeps only the final response. A caller Opens, sets headers, options, proxy,
 * credentials and limits, then Sends. RunTransfer builds a libcurl handle and drives it in a
 * multi-handle loop that applies its own idle and total deadlines, while callbacks file the
 * headers and body into the Shared block. Shared is guarded by a mutex and condition variable; its
 * readers return the response only once `done` is set, and Abort wakes the loop from another
 * thread. A failure leaves a kind plus a text with credentials masked and drops the response, and
 * a process-wide extra CA file is added to each TLS context whose chain is checked.
 */
#include "net/http_transport.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stop_token>
#include <string_view>

#include "core/cancel.h"
#include "core/config.h"
#include "core/text.h"

namespace lanxi {
namespace {

using Clock = std::chrono::steady_clock;

// libcurl's global init must run before any handle is made; call_once lets every constructor call
// this from any thread while it runs only once per process.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Header names match without regard to ASCII case, so "content-type" equals "Content-Type"; the
// size test skips the lower-case copies when lengths differ.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

// A request header named "Proxy-..." goes only to the proxy, never to the server (see
// RunTransfer).
bool IsProxyHeader(std::string_view name) { return StartsWith(name, "Proxy-", true); }

// The extra CA file and its parsed certificates, shared by every transfer.
struct ExtraCa {
  // Guards `path` and `certs`: Load may replace the list while another thread's TLS setup reads it
  // in AddTo.
  std::mutex mutex;
  std::string path;
  // Owned certificates; each is freed when Load runs again.
  std::vector<X509*> certs;

  // The old certificates are freed first, so an empty or unreadable file leaves no extra CA in
  // force, while `path` still records the name given.
  void Load(const std::string& file) {
    std::lock_guard lock(mutex);
    for (X509* c : certs) X509_free(c);
    certs.clear();
    path = file;
    if (file.empty()) return;
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return;
    while (X509* c = PEM_read_X509(f, nullptr, nullptr, nullptr)) certs.push_back(c);
    ERR_clear_error();  // the end of the file reads as an error
    std::fclose(f);
  }
  // Adds the certificates to a TLS context's trust store.
  void AddTo(SSL_CTX* ctx) {
    std::lock_guard lock(mutex);
    // X509_STORE_add_cert takes its own reference, so `certs` stays owned here and is freed only
    // by Load.
    X509_STORE* store = SSL_CTX_get_cert_store(ctx);
    for (X509* c : certs) X509_STORE_add_cert(store, c);
    ERR_clear_error();  // a certificate already present is not a failure
  }
};

ExtraCa& TheExtraCa() {
  static ExtraCa* ca = new ExtraCa;  // lives for the whole process
  return *ca;
}

// libcurl calls this for each TLS context before the handshake, so the extra CAs join the default
// roots for that connection; an exception becomes an aborted transfer instead of unwinding through
// C code.
CURLcode SslContextCallback(CURL*, void* sslCtx, void*) {
  try {  // nothing may throw through libcurl
    TheExtraCa().AddTo(static_cast<SSL_CTX*>(sslCtx));
  } catch (...) {
    return CURLE_ABORTED_BY_CALLBACK;
  }
  return CURLE_OK;
}

// Blanks, control bytes and non-ASCII bytes cannot go out raw in an address
// and are sent in percent form: the address text is UTF-8, so non-ASCII
// characters go out as escaped UTF-8. Everything else is sent as given.
std::string EscapeUrl(std::string_view url) {
  // A blank (0x20) becomes "%20" and the byte 0xC3 becomes "%C3"; "%" itself is kept, so an
  // address that is already escaped is not escaped twice.
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (unsigned char c : url) {
    if (c <= 0x20 || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// The proxy for an address from a setting "host:port" or
// "http=host:port;https=host:port".
std::string ProxyFor(const std::string& server, const std::string& url) {
  // A setting without "=" is one proxy for every scheme, such as "proxy:8080".
  if (!Contains(server, "=")) return TrimAscii(server);
  const bool https = StartsWith(url, "https://", true);
  // The first bare entry, or else the first scheme entry, is the fallback when no entry names the
  // address's scheme.
  std::string first;
  for (const std::string& part : SplitText(server, ";")) {
    std::string item = TrimAscii(part);
    const int eq = FindText(item, "=");
    if (eq < 0) {
      if (first.empty()) first = item;
      continue;
    }
    std::string scheme = ToLowerAscii(TrimAscii(item.substr(0, eq - 1)));
    std::string host = TrimAscii(item.substr(eq));
    if ((https && scheme == "https") || (!https && scheme == "http")) return host;
    if (first.empty()) first = host;
  }
  return first;
}

// The kind of a failure libcurl reports; `osErrno` (the system error of the
// last connect attempt) tells a refused connection from one without a route.
FailureKind KindOf(CURLcode result, long osErrno) {
  switch (result) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FailureKind::kBadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return FailureKind::kResolve;
    case CURLE_COULDNT_CONNECT:
      // A connect failure is "refused" only when the system error is ECONNREFUSED; every other
      // connect error counts as unreachable.
      return osErrno == ECONNREFUSED ? FailureKind::kRefused : FailureKind::kUnreachable;
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::kTimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ISSUER_ERROR:
      return FailureKind::kCertificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return FailureKind::kSecureChannel;
    case CURLE_FILESIZE_EXCEEDED:
      return FailureKind::kReplyTooLarge;
    case CURLE_TOO_MANY_REDIRECTS:
      return FailureKind::kTooManyRedirects;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return FailureKind::kConnectionLost;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return FailureKind::kMalformedReply;
    default:
      return FailureKind::kOther;
  }
}

}  // namespace

// The callbacks get this block's address as their user pointer, and both the caller's thread and
// the transfer thread use it.
struct HttpTransport::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  bool running = false;
  bool done = false;
  // Atomic because the callbacks and the transfer loop read it without taking the mutex.
  std::atomic<bool> abort{false};
  // Set under the mutex only while the transfer loop runs, so Abort wakes a live multi handle and
  // never one being freed.
  CURLM* multi = nullptr;  // of the running transfer, for wake-ups

  // The response in hand (complete once `done`).
  int status = 0;
  std::string statusText;
  std::string statusLine;
  std::string headers;
  std::string body;
  std::string error;
  FailureKind failure = FailureKind::kNone;  // of the last request

  // Transfer bookkeeping, touched only by the thread running the transfer.
  Clock::time_point lastActivity;
  bool connected = false;
  // A size_t copy of bodyLimit_ made at the start of each transfer, counted against body and
  // header block separately.
  size_t bodyLimit = 0;      // largest body (and header block) accepted
  bool tooLarge = false;     // the response passed the limit
  bool outOfMemory = false;  // a buffer could not grow
};

namespace {

HttpTransport::Shared* SharedOf(void* p) { return static_cast<HttpTransport::Shared*>(p); }

}  // namespace

// SetBodyLimit(0) puts in place the application's default reply limit.
HttpTransport::HttpTransport() : shared_(std::make_unique<Shared>()) {
  GlobalInit();
  SetBodyLimit(0);
}

HttpTransport::~HttpTransport() {
  // Aborts any transfer in flight and waits for the worker, so the thread never touches members
  // being destroyed.
  Abort();
  JoinWorker();
}

void HttpTransport::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

// Sets only the error text and leaves the failure kind as it was; FailRequest sets both. A
// credential of three or more characters is replaced by "***": with password "hunter2", "denied
// for hunter2" becomes "denied for ***"; shorter ones are left as they are.
void HttpTransport::Fail(std::string text) {
  // Never let a credential reach an error text.
  for (const std::string* secret : {&password_, &proxyPassword_, &user_, &proxyUser_})
    if (secret->size() >= 3) text = ReplaceAll(text, *secret, "***");
  std::lock_guard lock(shared_->mutex);
  shared_->error = std::move(text);
}

void HttpTransport::FailRequest(FailureKind kind, std::string text) {
  Fail(std::move(text));
  std::lock_guard lock(shared_->mutex);
  shared_->failure = kind;
}

bool HttpTransport::Open(const std::string& method, const std::string& url, bool async) {
  // Abort and join come before the reset, so no worker writes into the response being cleared.
  Abort();
  JoinWorker();
  {
    std::lock_guard lock(shared_->mutex);
    shared_->running = false;
    shared_->done = false;
    shared_->abort = false;
    shared_->status = 0;
    shared_->statusText.clear();
    shared_->statusLine.clear();
    shared_->headers.clear();
    shared_->body.clear();
    shared_->error.clear();
    shared_->failure = FailureKind::kNone;
  }
  // Only request headers and body are reset; options, proxy, credentials, time-outs and limits
  // carry over to the next request.
  headers_.clear();
  body_.clear();
  hasBody_ = false;
  opened_ = false;
  // On an empty method or address, opened_ stays false and a later Send fails with "Send called
  // before Open".
  if (method.empty() || url.empty()) {
    if (method.empty())
      FailRequest(FailureKind::kOther, "No request method given");
    else
      FailRequest(FailureKind::kBadAddress, "No address given");
    return false;
  }
  // "post" becomes "POST"; RunTransfer compares methods in upper case.
  method_ = ToUpperAscii(method);
  url_ = url;
  async_ = async;
  opened_ = true;
  return true;
}

// Milliseconds; zero or less turns that limit off. resolveMs only adds to the connect time-out and
// to the derived total deadline.
void HttpTransport::SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs) {
  resolveMs_ = resolveMs;
  connectMs_ = connectMs;
  sendMs_ = sendMs;
  receiveMs_ = receiveMs;
}

// Zero derives the total deadline from the four time-outs in RunTransfer; a negative value means
// no total deadline.
void HttpTransport::SetDeadline(int ms) { deadlineMs_ = ms; }

void HttpTransport::SetBodyLimit(long long bytes) {
  // Zero or less takes the application's reply limit, at least 1 byte: SetBodyLimit(-5) with a
  // configured limit of 0 gives 1.
  bodyLimit_ = bytes > 0 ? bytes : std::max(1LL, AppLimits().replyBytes);
}

bool HttpTransport::SetRequestHeader(const std::string& name, const std::string& value) {
  const std::string n = TrimAscii(name);
  // Names with ":" or line breaks and values with line breaks are refused, so one call can never
  // add a second header line.
  if (n.empty() || n.find_first_of(":\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
    Fail("Invalid header name or value");
    return false;
  }
  // Names match ignoring case; a name set again keeps its first position, and headers_ order is
  // the order they are sent in.
  auto it = std::find_if(headers_.begin(), headers_.end(), [&](const auto& h) { return SameName(h.first, n); });
  // An empty value removes the header instead of sending it empty.
  if (value.empty()) {
    if (it != headers_.end()) headers_.erase(it);
    return true;
  }
  if (it != headers_.end())
    it->second = value;
  else
    headers_.emplace_back(n, value);
  return true;
}

bool HttpTransport::Send() { return StartSend({}, false); }

bool HttpTransport::Send(std::string_view body) { return StartSend(body, true); }

bool HttpTransport::StartSend(std::string_view body, bool hasBody) {
  if (!opened_) {
    FailRequest(FailureKind::kOther, "Send called before Open");
    return false;
  }
  // libcurl reads POSTFIELDS from body_.data() without copying, so an earlier transfer must finish
  // before body_ is reassigned.
  JoinWorker();
  body_.assign(body);
  hasBody_ = hasBody;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->running = true;
    shared_->done = false;
    shared_->abort = false;
    shared_->error.clear();
    shared_->failure = FailureKind::kNone;
  }
  // Asynchronous: true only means the transfer started; the result comes through WaitForResponse
  // and the readers.
  if (async_) {
    worker_ = std::thread([this] { RunTransfer(); });
    return true;
  }
  // On a worker thread, stopping the worker aborts the request in flight:
  // whoever stops it (closing an order, the hall's end) does not wait for
  // the server. The callback is gone again before this returns.
  struct AbortOnStop {
    HttpTransport* transport;
    void operator()() const { transport->Abort(); }
  };
  std::optional<std::stop_callback<AbortOnStop>> abortOnStop;
  if (const CancelToken* token = CurrentThreadToken()) abortOnStop.emplace(token->StopToken(), AbortOnStop{this});
  RunTransfer();
  abortOnStop.reset();
  std::lock_guard lock(shared_->mutex);
  // Synchronous: true when the transfer left no error text, whatever the HTTP status.
  return shared_->error.empty();
}

// With no Send in flight this returns at once, telling whether a response is in; a negative time
// waits without limit, and a lapsed wait returns false.
bool HttpTransport::WaitForResponse(int seconds) {
  std::unique_lock lock(shared_->mutex);
  if (!shared_->running) return shared_->done;
  if (seconds < 0)
    shared_->cv.wait(lock, [this] { return shared_->done; });
  else
    shared_->cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return shared_->done; });
  return shared_->done;
}

void HttpTransport::Abort() {
  std::lock_guard lock(shared_->mutex);
  // Only a running, unfinished transfer is flagged; the wakeup breaks curl_multi_poll so the loop
  // sees the flag at once, and the callbacks refuse further data.
  if (!shared_->running || shared_->done) return;
  shared_->abort = true;
  if (shared_->multi) curl_multi_wakeup(shared_->multi);
}

namespace {

// The callbacks below run inside libcurl: nothing may throw out of them. A
// buffer that cannot grow, or a response past the body limit, stops the
// transfer by returning a short count.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* sh = SharedOf(user);
  const size_t n = size * count;
  if (sh->abort) return 0;
  sh->lastActivity = Clock::now();
  // The room left is limit minus what is held: with limit 100 and 90 bytes held, a 20-byte chunk
  // exceeds 10 and marks the reply too large; min keeps the subtraction from wrapping below zero.
  if (n > sh->bodyLimit - std::min(sh->bodyLimit, sh->body.size())) {
    sh->tooLarge = true;
    return 0;
  }
  try {
    sh->body.append(data, n);
  } catch (...) {
    sh->outOfMemory = true;
    return 0;
  }
  return n;
}

void TakeHeaderLine(HttpTransport::Shared* sh, std::string_view line);

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* sh = SharedOf(user);
  if (sh->abort) return 0;
  sh->lastActivity = Clock::now();
  const size_t n = size * count;
  // The header block has its own room under the same limit, counted separately from the body.
  if (n > sh->bodyLimit - std::min(sh->bodyLimit, sh->headers.size())) {
    sh->tooLarge = true;
    return 0;
  }
  try {
    TakeHeaderLine(sh, std::string_view(data, n));
    return n;
  } catch (...) {
    sh->outOfMemory = true;
    return 0;
  }
}

// Files one header line of the response.
void TakeHeaderLine(HttpTransport::Shared* sh, std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  // For "HTTP/1.1 404 Not Found", status comes from "404 Not Found" and statusText is "Not Found";
  // a line without blanks leaves statusText empty.
  if (StartsWith(line, "HTTP/")) {
    // A new response begins (after a redirect, an authentication round or a
    // "100 Continue"): only the final one is kept.
    sh->headers.clear();
    // The body is cleared as well, so text from an interim response (such as a redirect page)
    // never reaches the final body.
    sh->body.clear();
    sh->statusLine = std::string(line);
    const size_t sp = line.find(' ');
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : line.substr(sp + 1);
    sh->status = ToInt(rest);
    const size_t sp2 = rest.find(' ');
    sh->statusText = sp2 == std::string_view::npos ? std::string() : TrimAscii(rest.substr(sp2 + 1));
    return;
  }
  if (line.empty()) return;
  if (line.front() == ' ' || line.front() == '\t') {
    // A folded continuation line belongs to the header before it.
    if (sh->headers.size() >= 2) {
      sh->headers.resize(sh->headers.size() - 2);
      sh->headers += ' ';
      sh->headers += TrimAscii(line);
      sh->headers += "\r\n";
    }
    return;
  }
  const size_t colon = line.find(':');
  // Lines without ":" are dropped; name and value are trimmed and stored as "Name: value\r\n".
  if (colon == std::string_view::npos) return;
  sh->headers += TrimAscii(line.substr(0, colon));
  sh->headers += ": ";
  sh->headers += TrimAscii(line.substr(colon + 1));
  sh->headers += "\r\n";
  return;
}

// libcurl calls this once the connection is set up and before the request goes out; from then on
// the loop applies the send and receive idle limits.
int OnConnected(void* user, char*, char*, int, int) {
  auto* sh = SharedOf(user);
  sh->connected = true;
  sh->lastActivity = Clock::now();
  return CURL_PREREQFUNC_OK;
}

// curl_slist_append returns null on failure and leaves the old list intact, so a failed append
// drops only that line; the list is freed when the guard leaves scope, after the easy handle is
// cleaned up.
struct SlistGuard {
  curl_slist* list = nullptr;
  ~SlistGuard() { curl_slist_free_all(list); }
  void Add(const std::string& line) {
    if (curl_slist* l = curl_slist_append(list, line.c_str())) list = l;
  }
};

}  // namespace

// Uses the multi interface rather than one blocking call, so the loop can check the abort flag,
// idle limits and the deadline between polls.
void HttpTransport::RunTransfer() {
  Shared& sh = *shared_;
  std::string error;
  FailureKind kind = FailureKind::kOther;
  CURL* easy = curl_easy_init();
  CURLM* multi = easy ? curl_multi_init() : nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  SlistGuard serverHeaders, proxyHeaders;

  if (!multi) {
    error = "Could not create the request";
  } else {
    const std::string url = EscapeUrl(url_);
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    // No signals, which libcurl needs when transfers run on several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    // Only http and https, for the first address and for every redirect target.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sh);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &sh);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, &sh);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, followRedirects_ ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));

    // Time-outs: the connection phase as a whole; send and receive in our loop.
    if (connectMs_ > 0)
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(0, resolveMs_)) + connectMs_);

    // Method and body. An empty body is no body, except that POST and PUT
    // always state their length.
    const bool withBody = !body_.empty() || method_ == "POST" || method_ == "PUT";
    // A DELETE with an empty body goes out as "DELETE" with no body; a POST or PUT with an empty
    // body still sends Content-Length: 0.
    if (method_ == "GET" && !withBody) {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method_ == "HEAD" && !withBody) {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      if (withBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body_.data());
      }
      // POSTFIELDS makes a POST by default, so only other methods that carry a body, or any method
      // without one, need the method name set.
      if (method_ != "POST" || !withBody) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
    }

    // Headers. libcurl's own form Content-Type and "Expect: 100-continue"
    // are never added behind the caller's back.
    bool contentType = false;
    for (const auto& [name, value] : headers_) {
      (IsProxyHeader(name) ? proxyHeaders : serverHeaders).Add(name + ": " + value);
      if (SameName(name, "Content-Type")) contentType = true;
    }
    if (!contentType) serverHeaders.Add("Content-Type:");
    serverHeaders.Add("Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, serverHeaders.list);
    // Server headers go only to the server and proxy headers only to the proxy.
    curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
    if (proxyHeaders.list) curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyHeaders.list);
    if (!userAgent_.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());

    // Certificates: checked unless the caller asked to ignore an error kind.
    const bool ignoreChain = certIgnoreFlags_ & (kIgnoreUnknownCa | kIgnoreWrongUsage | kIgnoreDate);
    const bool ignoreName = certIgnoreFlags_ & kIgnoreCommonName;
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, ignoreChain ? 0L : 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, ignoreName ? 0L : 2L);
    // The extra CAs matter only when the chain is checked.
    if (!ignoreChain) curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, SslContextCallback);
    if (!clientCertificate_.empty()) {
      // The same file is given for certificate and key, so it must hold both.
      curl_easy_setopt(easy, CURLOPT_SSLCERT, clientCertificate_.c_str());
      curl_easy_setopt(easy, CURLOPT_SSLKEY, clientCertificate_.c_str());
    }

    // Proxy: direct unless a named proxy is set (the environment is not consulted).
    const std::string proxy = proxySetting_ == kProxyNamed ? ProxyFor(proxyServer_, url_) : std::string();
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    // The bypass setting lists hosts with ";", libcurl expects ","; it applies only when a proxy
    // is used.
    std::string noProxy = ReplaceAll(proxyBypass_, ";", ",");
    if (!proxy.empty() && !noProxy.empty()) curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
    if (!proxy.empty() && hasProxyCredentials_) {
      curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser_.c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword_.c_str());
      // CURLAUTH_ANY lets libcurl pick whichever scheme the proxy (or, below, the server) offers.
      curl_easy_setopt(easy, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
    if (hasServerCredentials_) {
      curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
      curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }

    // Size: libcurl refuses an announced Content-Length past the limit at
    // once; the callbacks count what actually arrives.
    sh.bodyLimit = static_cast<size_t>(bodyLimit_);
    sh.tooLarge = false;
    sh.outOfMemory = false;
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(bodyLimit_));

    // The whole request's deadline.
    long long deadline = deadlineMs_;
    // With resolve 500, connect 1000, send 2000 and receive 3000, the request gets 6500 ms in all;
    // if any of the last three is zero or less, there is no total deadline.
    if (deadline == 0)
      deadline = connectMs_ > 0 && sendMs_ > 0 && receiveMs_ > 0
                     ? static_cast<long long>(std::max(0, resolveMs_)) + connectMs_ + sendMs_ + receiveMs_
                     : -1;
    const Clock::time_point started = Clock::now();

    sh.connected = false;
    sh.lastActivity = started;
    // The multi handle is published under the mutex only after the easy handle is added, so a
    // wakeup from Abort always finds a handle that is in use.
    curl_multi_add_handle(multi, easy);
    {
      std::lock_guard lock(sh.mutex);
      sh.multi = multi;
    }

    curl_off_t lastUp = 0;
    for (;;) {
      int running = 0;
      const CURLMcode mc = curl_multi_perform(multi, &running);
      if (mc != CURLM_OK) {
        error = curl_multi_strerror(mc);
        break;
      }
      if (!running) break;
      if (sh.abort) {
        kind = FailureKind::kAborted;
        error = "The request was aborted";
        break;
      }
      // Polls wait at most one second, so the loop rechecks its limits at least that often.
      int waitMs = 1000;
      if (sh.connected) {
        curl_off_t up = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
        if (up != lastUp) {
          lastUp = up;
          sh.lastActivity = Clock::now();
        }
        // Sending while fewer bytes than the body have gone up; a request with no body is judged
        // by the receive limit from the start.
        const bool sending = hasBody_ && up < static_cast<curl_off_t>(body_.size());
        const int limit = sending ? sendMs_ : receiveMs_;
        if (limit > 0) {
          const auto idle =
              std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sh.lastActivity).count();
          if (idle >= limit) {
            kind = FailureKind::kTimedOut;
            error = sending ? "The operation timed out while sending the request"
                            : "The operation timed out while waiting for the response";
            break;
          }
          // With a 3000 ms limit and 2200 ms idle, the next poll waits min(1000, 800) = 800 ms, so
          // the time-out fires on time.
          waitMs = static_cast<int>(std::min<long long>(waitMs, limit - idle));
        }
      }
      if (deadline > 0) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
        if (spent >= deadline) {
          kind = FailureKind::kTimedOut;
          error = "The operation timed out: the request took longer than " + std::to_string(deadline) + " ms in all";
          break;
        }
        waitMs = static_cast<int>(std::min<long long>(waitMs, deadline - spent));
      }
      // Returns early on socket activity or when Abort wakes it.
      curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    if (error.empty()) {
      int queued = 0;
      // The handle's outcome arrives as a DONE message; a successful result leaves error empty.
      while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE || msg->data.result == CURLE_OK) continue;
        const CURLcode result = msg->data.result;
        long osErrno = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
        kind = KindOf(result, osErrno);
        // libcurl names a reply that is not HTTP an unsupported protocol too.
        if (kind == FailureKind::kBadAddress && sh.connected) kind = FailureKind::kMalformedReply;
        // libcurl's own cap on the response headers: a single header line
        // past it is reported as out of memory ("Avoided giant realloc"),
        // newer versions also cap the whole header block ("Too large
        // response headers"). Either is a reply too large, not a lack of memory.
        const bool headerCap =
            (result == CURLE_OUT_OF_MEMORY && !sh.outOfMemory) ||
            (result == CURLE_RECV_ERROR && std::string_view(errorBuffer).find("Too large response headers") !=
                                               std::string_view::npos);
        // Size is checked first: a callback that refused data for the limit also makes libcurl
        // report a write error.
        if (sh.tooLarge || result == CURLE_FILESIZE_EXCEEDED || headerCap) {
          kind = FailureKind::kReplyTooLarge;
          error = kReplyTooLarge;
        } else if (sh.outOfMemory || result == CURLE_OUT_OF_MEMORY) {
          kind = FailureKind::kOther;
          error = "Out of memory while reading the response";
        } else if (result == CURLE_TOO_MANY_REDIRECTS) {
          error = "Too many redirects: the chain was cut after " + std::to_string(kMaxRedirects) + " hops";
        } else {
          // A callback that stopped the transfer for an abort makes libcurl
          // report a write error: the abort is what happened.
          if (sh.abort) kind = FailureKind::kAborted;
          error = errorBuffer[0] ? std::string(errorBuffer) : std::string(curl_easy_strerror(result));
        }
      }
      // An abort flagged after libcurl had already finished still counts as aborted.
      if (error.empty() && sh.abort) {
        kind = FailureKind::kAborted;
        error = "The request was aborted";
      }
    }
    {
      std::lock_guard lock(sh.mutex);
      // Cleared before the handle is removed and freed, so Abort cannot wake a multi handle that
      // is going away.
      sh.multi = nullptr;
    }
    curl_multi_remove_handle(multi, easy);
  }
  if (multi) curl_multi_cleanup(multi);
  if (easy) curl_easy_cleanup(easy);

  // Recorded through FailRequest, so credentials are masked in the text.
  if (!error.empty()) FailRequest(kind, error);
  {
    std::lock_guard lock(sh.mutex);
    // sh.error was cleared at Send, so any text here belongs to this transfer; the partial
    // response is dropped and readers never see it.
    if (!sh.error.empty()) {
      sh.status = 0;
      sh.statusText.clear();
      sh.statusLine.clear();
      std::string().swap(sh.headers);  // give back the memory of a refused reply
      std::string().swap(sh.body);
    }
    // done is set under the mutex before the notify, so WaitForResponse's predicate sees it.
    sh.done = true;
  }
  sh.cv.notify_all();
}

// Each reader returns empty until done, so an asynchronous transfer never shows a partial
// response.
std::string HttpTransport::ResponseBody() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done ? shared_->body : std::string();
}

int HttpTransport::Status() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done ? shared_->status : 0;
}

std::string HttpTransport::StatusText() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done ? shared_->statusText : std::string();
}

std::string HttpTransport::StatusLine() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done ? shared_->statusLine : std::string();
}

std::string HttpTransport::GetAllResponseHeaders() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->done ? shared_->headers : std::string();
}

// Returns the first line whose name matches ignoring case, so only the first of repeated headers
// such as Set-Cookie; a missing header sets the error text but not the failure kind.
std::string HttpTransport::GetResponseHeader(const std::string& name) {
  std::string headers = GetAllResponseHeaders();
  for (const std::string& line : SplitText(headers, "\r\n")) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos && SameName(line.substr(0, colon), TrimAscii(name)))
      return TrimAscii(std::string_view(line).substr(colon + 1));
  }
  Fail("The requested header was not found");
  return {};
}

bool HttpTransport::SetOption(int index, const OptionValue& value) {
  const long long* number = std::get_if<long long>(&value);
  const std::string* text = std::get_if<std::string>(&value);
  // Numbers may come as text, read through ToInteger; anything else counts as 0.
  long long n = number ? *number : (text ? ToInteger(*text) : 0);
  switch (index) {
    case kOptionUserAgent:
      // The user agent must be text; a number is refused as unsupported.
      if (!text) break;
      userAgent_ = *text;
      return true;
    case kOptionCertErrorFlags:
      certIgnoreFlags_ = n;
      return true;
    case kOptionFollowRedirects:
      followRedirects_ = n != 0;
      return true;
    default:
      break;
  }
  Fail("Unsupported option or value");
  return false;
}

OptionValue HttpTransport::GetOption(int index) {
  switch (index) {
    case kOptionUserAgent:
      return userAgent_;
    // The address as given to Open, not the escaped form that is sent.
    case kOptionUrl:
      return url_;
    case kOptionCertErrorFlags:
      return certIgnoreFlags_;
    case kOptionFollowRedirects:
      return static_cast<long long>(followRedirects_ ? 1 : 0);
    default:
      Fail("Unsupported option");
      return {};
  }
}

bool HttpTransport::SetProxy(int setting, const std::string& server, const std::string& bypass) {
  // A named proxy needs a server; setting 0 is taken the same as direct, and direct clears server
  // and bypass.
  if (setting == kProxyNamed && TrimAscii(server).empty()) {
    Fail("No proxy server given");
    return false;
  }
  if (setting != kProxyDirect && setting != kProxyNamed && setting != 0) {
    Fail("Unsupported proxy setting");
    return false;
  }
  proxySetting_ = setting == kProxyNamed ? kProxyNamed : kProxyDirect;
  proxyServer_ = setting == kProxyNamed ? server : std::string();
  proxyBypass_ = setting == kProxyNamed ? bypass : std::string();
  return true;
}

bool HttpTransport::SetCredentials(const std::string& user, const std::string& password, int flags) {
  // flags must be exactly one target; credentials persist across Open, and proxy ones apply only
  // when a proxy is in use.
  if (flags == kForProxy) {
    proxyUser_ = user;
    proxyPassword_ = password;
    hasProxyCredentials_ = true;
    return true;
  }
  if (flags == kForServer) {
    user_ = user;
    password_ = password;
    hasServerCredentials_ = true;
    return true;
  }
  Fail("Unsupported credential target");
  return false;
}

bool HttpTransport::SetClientCertificate(const std::string& path) {
  // The path is not checked here; a bad file shows up only when a transfer runs.
  clientCertificate_ = path;
  return true;
}

bool HttpTransport::SetAutoLogonPolicy(int) { return true; }

// For a response refused after it arrived: records the failure and drops status, headers and body
// as RunTransfer does on an error.
void HttpTransport::FailResponse(FailureKind kind, std::string text) {
  FailRequest(kind, std::move(text));
  std::lock_guard lock(shared_->mutex);
  shared_->status = 0;
  shared_->statusText.clear();
  shared_->statusLine.clear();
  std::string().swap(shared_->headers);
  std::string().swap(shared_->body);
}

std::string HttpTransport::LastError() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->error;
}

FailureKind HttpTransport::LastFailure() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->failure;
}

// Process-wide: later transfers of every transport use the new file, and an empty path removes the
// extra CAs.
void HttpTransport::SetExtraCaFile(const std::string& path) { TheExtraCa().Load(path); }

// Lets other TLS code trust the same extra CAs as the transfers here.
void HttpTransport::TrustExtraCa(void* sslCtx) { TheExtraCa().AddTo(static_cast<SSL_CTX*>(sslCtx)); }

std::string HttpTransport::ExtraCaFile() {
  std::lock_guard lock(TheExtraCa().mutex);
  return TheExtraCa().path;
}

}  // namespace lanxi
