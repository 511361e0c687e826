#pragma once
// A small HTTP request object over libcurl, shaped like the request component
// the client's request layer was built on: open a method and address, set
// time-outs and headers, send (with or without a body), then read the status,
// the headers and the body bytes of the response.
//
// No call throws. A failing call leaves a text for LastError() and the
// response then reads as empty bytes, empty text and status 0; a failed
// request also leaves its kind for LastFailure() (net/failure_kind.h), so a
// caller can tell the user what happened in their own words. Error texts
// never contain a password or a user name.
//
// Time-outs (milliseconds, 0 or less = no limit of our own):
//   resolve + connect -> one budget for name resolution, TCP connect and the
//                        TLS handshake (libcurl's connect time-out covers all
//                        three; it has no separate resolve time-out);
//   send             -> longest pause while the request body goes out;
//   receive          -> longest wait for the next response byte once the
//                        request is out (the whole wait for a silent server).
// On top of these the whole request has a deadline: by default the sum of the
// four (a server that trickles one byte at a time cannot hold a request longer
// than that), or the value given to SetDeadline. The transfer runs on our own
// poll loop over a libcurl multi handle, so each limit is kept to a few
// milliseconds.
//
// Size: the body of a response may hold at most the body limit (the
// `[limits] replyBytes` setting unless SetBodyLimit says otherwise); past it,
// or when the headers alone exceed it, or when the server announces a longer
// Content-Length, the transfer stops and fails with kReplyTooLarge (kind
// FailureKind::kReplyTooLarge).
//
// One instance belongs to one thread at a time; many instances may run on
// many threads. Abort() may be called from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "net/failure_kind.h"

namespace lanxi {

// The value of a request option: nothing, a number or a text.
using OptionValue = std::variant<std::monostate, long long, std::string>;

class HttpTransport {
 public:
  // Option indexes.
  static constexpr int kOptionUserAgent = 0;       // text: the user agent sent when no header sets one
  static constexpr int kOptionUrl = 1;             // text, read only: the address opened last
  static constexpr int kOptionCertErrorFlags = 4;  // number: certificate errors to ignore
  static constexpr int kOptionFollowRedirects = 6; // number 0/1: follow redirects (default 1)
  // Certificate error flags for option 4.
  static constexpr long long kIgnoreUnknownCa = 0x0100;
  static constexpr long long kIgnoreWrongUsage = 0x0200;
  static constexpr long long kIgnoreCommonName = 0x1000;
  static constexpr long long kIgnoreDate = 0x2000;
  static constexpr long long kIgnoreAll = 0x3300;
  // Proxy settings of SetProxy.
  static constexpr int kProxyDirect = 1;
  static constexpr int kProxyNamed = 2;
  // Error text of a response larger than the body limit.
  static constexpr const char* kReplyTooLarge = "回复过大";
  // Redirects the request object follows itself before it gives up.
  static constexpr int kMaxRedirects = 10;

  // Credential targets of SetCredentials.
  static constexpr int kForServer = 0;
  static constexpr int kForProxy = 1;

  HttpTransport();
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  // Starts a new request: forgets the previous response and request headers.
  // Time-outs, options, proxy and credentials stay. False for an empty method
  // or address.
  bool Open(const std::string& method, const std::string& url, bool async = false);
  void SetTimeouts(int resolveMs, int connectMs, int sendMs, int receiveMs);
  // Longest time the whole request may take, in milliseconds. 0 (the
  // default): the sum of the four time-outs, none when one of connect, send
  // and receive is unlimited; below 0: no deadline (a long download that the
  // silence time-outs watch instead).
  void SetDeadline(int ms);
  // Largest response body accepted, in bytes; 0 or less: the replyBytes
  // setting. Kept across Open.
  void SetBodyLimit(long long bytes);
  long long BodyLimit() const { return bodyLimit_; }
  // Sets or replaces a header (names compared case-insensitively); an empty
  // value removes it, so the header is not sent. Headers whose name starts
  // with "Proxy-" go to the proxy only and never to the server.
  bool SetRequestHeader(const std::string& name, const std::string& value);
  // Sends without a body. In synchronous mode returns when the response is
  // complete or failed; in asynchronous mode at once.
  bool Send();
  // Sends `body` (any bytes, possibly empty).
  bool Send(std::string_view body);
  // Asynchronous mode: waits up to `seconds` (below 0: without limit) for the
  // response; true once it is complete (or failed).
  bool WaitForResponse(int seconds);
  // Ends a running request; the response then reads as empty.
  void Abort();

  std::string ResponseBody() const;
  int Status() const;
  std::string StatusText() const;
  // "HTTP/1.1 200 OK" of the final response, empty when none.
  std::string StatusLine() const;
  // All headers of the final response, each "Name: value\r\n".
  std::string GetAllResponseHeaders() const;
  // Value of the first header of that name (case-insensitive); empty and an
  // error when missing.
  std::string GetResponseHeader(const std::string& name);

  bool SetOption(int index, const OptionValue& value);
  OptionValue GetOption(int index);

  // setting 1: direct connection; 2: the named proxy `server` ("host:port",
  // or "http=host:port;https=host:port"), `bypass` a list of hosts reached
  // directly (separated by ";" or ",").
  bool SetProxy(int setting, const std::string& server = {}, const std::string& bypass = {});
  // flags 0: server credentials, 1: proxy credentials. Used when the server or
  // proxy asks for authentication.
  bool SetCredentials(const std::string& user, const std::string& password, int flags = kForServer);
  // Path of a PEM file holding the client certificate and its key; empty: none.
  bool SetClientCertificate(const std::string& path);
  // Automatic logon with the desktop user's credentials does not exist on
  // this platform: accepted and ignored.
  bool SetAutoLogonPolicy(int policy);

  std::string LastError() const;
  // The kind of failure that ended the last request; kNone while the request
  // in hand has not failed (Open and Send start over with kNone).
  FailureKind LastFailure() const;
  // Turns the response in hand into a failed one: empty body, no headers,
  // status 0, `kind` for LastFailure and `text` for LastError (used when a
  // caller refuses it).
  void FailResponse(FailureKind kind, std::string text);

  // Process-wide extra trusted CA certificate file (PEM), added to the system
  // store for certificate checks. Empty: none.
  static void SetExtraCaFile(const std::string& path);
  static std::string ExtraCaFile();
  // Adds the extra CA certificates to an OpenSSL context (an SSL_CTX*), for
  // other libcurl transfers that check certificates the same way (mail).
  static void TrustExtraCa(void* sslCtx);

 struct Shared;  // state shared with a running transfer (defined in the .cpp)

 private:
  bool StartSend(std::string_view body, bool hasBody);
  void RunTransfer();
  void Fail(std::string text);
  // Fail, and the request in hand failed with `kind`.
  void FailRequest(FailureKind kind, std::string text);
  void JoinWorker();

  std::string method_;
  std::string url_;
  bool async_ = false;
  bool opened_ = false;
  int resolveMs_ = 0, connectMs_ = 60000, sendMs_ = 30000, receiveMs_ = 30000;
  int deadlineMs_ = 0;
  long long bodyLimit_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  bool hasBody_ = false;
  long long certIgnoreFlags_ = 0;
  bool followRedirects_ = true;
  std::string userAgent_ = "Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";
  int proxySetting_ = kProxyDirect;
  std::string proxyServer_, proxyBypass_;
  std::string user_, password_, proxyUser_, proxyPassword_;
  bool hasServerCredentials_ = false, hasProxyCredentials_ = false;
  std::string clientCertificate_;

  std::unique_ptr<Shared> shared_;  // state shared with a running transfer
  std::thread worker_;             // asynchronous transfer
};

}  // namespace lanxi
