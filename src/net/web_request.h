#pragma once
// WebRequest: the one class through which the client talks HTTP. It drives a
// request object (HttpTransport) and adds default headers, a cookie jar of
// its own or the shared cookie store, redirect following that sees the
// cookies of every hop, proxy settings, header setters, response cookie and
// redirect-target readers, and one-call GET/POST with retries.
//
// The application's sequence on a fresh instance:
//   WebRequest r; r.SetTimeouts(t, t, t, t); r.Open("GET", url); r.Send();
//   std::string reply = r.ResponseBodyText();
// Nothing throws: a failed request reads as empty text and status 0,
// LastError() tells why and LastFailure() what kind of failure it was.
// Texts are UTF-8; bodies are the bytes received.
//
// Cookie mode 1 keeps the cookies in the object's own jar (see cookie_jar.h):
// a cookie a server sets is sent back only to that server's host on later
// requests and redirect hops; cookies the caller puts in go to every host.
// Every request has the transport's bounds: a reply body of at most the
// replyBytes setting ("回复过大" past it) and a deadline of the sum of the four
// time-outs; a redirect chain cut at its limit fails with a reason.
//
// An instance is used by one thread at a time; instances are independent.
// Copying an instance copies its settings and shares its request object.
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "net/cookie_jar.h"
#include "net/http_transport.h"

namespace lanxi {

// Scheme ("http://" or "https://"), host, port and path of an address.
struct UrlParts {
  std::string scheme;
  std::string host;
  int port = 80;
  std::string path;
};

class WebRequest {
 public:
  static constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2)";
  static constexpr const char* kFormContentType = "application/x-www-form-urlencoded";
  static constexpr int kMaxRedirects = 20;

  WebRequest();  // Initialize + Reset
  WebRequest(const WebRequest& other) = default;
  WebRequest& operator=(const WebRequest& other) = default;
  ~WebRequest();

  // --- Life of the request object ---
  void Initialize();    // a new request object
  void Uninitialize();  // drops it (calls then fail and read as empty)
  // Default settings: automatic headers on, cookie mode 0, redirects followed
  // by the request object, certificates checked, no proxy, empty jar.
  void Reset();
  void Recreate();  // Uninitialize, Initialize, Reset
  // With an object, uses it from now on; returns the request object in use.
  std::shared_ptr<HttpTransport> ComObject(std::shared_ptr<HttpTransport> object = nullptr);
  std::string LastError() const;
  // The kind of failure that ended the last request (kNone when it did not
  // fail), for words the user reads; LastError keeps the technical text.
  FailureKind LastFailure() const;

  // --- Request ---
  // Addresses without "http://" or "https://" get "http://" in front.
  void Open(const std::string& method, const std::string& url, bool async = false);
  // Send() sends no body; Send(text) sends the text (even an empty one).
  // `keep` 1 keeps jar cookies that a response tries to delete or empty.
  // Both return 1.
  static const std::string& NoBody();
  int Send(const std::string& body = NoBody(), int keep = 1);
  int SendBytes(const std::string& body = NoBody(), int keep = 1);
  bool WaitForResponse(int seconds = 0);
  void Abort();
  void SetTimeouts(int resolve = 10000, int connect = 15000, int send = 120000, int receive = 300000);

  // --- Response ---
  std::string ResponseBody() const;      // raw bytes
  std::string ResponseBodyText() const;  // raw bytes unchanged; empty on failure
  std::string ResponseText() const;      // the body as text (the bytes received)
  std::string ResponseTextUtf8() const;  // the body read as UTF-8; invalid bytes become U+FFFD
  std::istringstream ResponseStream() const;
  int Status() const;  // 0 on failure
  std::string StatusText() const;
  std::string GetAllResponseHeaders() const;  // "Name: value\r\n" lines
  std::string GetResponseHeader(const std::string& name) const;
  // Cookies the response sets, "a=1; b=2" (deletion markers left out).
  std::string ResponseCookies() const;
  std::string ResponseCookie(const std::string& name) const;
  // The response's redirect target; with absolute 1 made absolute against `url`.
  std::string Location(int absolute = 0) const;
  static std::optional<UrlParts> SplitUrl(const std::string& address);

  // --- Proxy, credentials, options, switches ---
  void SetProxy(const std::string& address = {}, const std::string& user = {}, const std::string& password = {});
  void SetCredentials(const std::string& user, const std::string& password, int flags = 0);
  void SetClientCertificate(const std::string& name);  // path of a PEM file with certificate and key
  void SetAutoLogonPolicy(int policy);                 // no effect on this platform
  OptionValue Option(int index, std::optional<long long> intValue = std::nullopt,
                     std::optional<std::string> textValue = std::nullopt,
                     std::optional<std::string> bytesValue = std::nullopt, OptionValue anyValue = {});
  void SetFollowRedirects(int on = 1);
  void SetIgnoreCertErrors(int on = 1);
  int SetAutoHeaders(int on = 1);
  void SetCookieMode(int mode = 1);

  // --- Headers ---
  void SetRequestHeader(const std::string& name, const std::string& value);
  void SetRequestHeaders(const std::string& block);  // "Name: value\r\n..." lines
  void MaskRequestHeader(const std::string& name);   // sends the header as "-"
  void SetUserAgent(const std::optional<std::string>& value = std::nullopt);
  void SetReferer(const std::optional<std::string>& value = std::nullopt);  // default: url
  void SetOrigin(const std::optional<std::string>& value = std::nullopt);   // default: url
  void SetAccept(const std::optional<std::string>& value = std::nullopt);
  void SetAcceptLanguage(const std::optional<std::string>& value = std::nullopt);
  void SetContentType(const std::optional<std::string>& value = std::nullopt);
  void SetAjaxHeader();
  void SetForwardedFor(const std::string& ip);

  // --- Cookies ---
  void SetCookie(const std::string& text);
  // Jar operations, cookie mode 1 only.
  std::string Cookies() const;  // "a=1; b=2"
  std::string Cookies(const std::string& text);  // replaces the jar, returns text
  std::string GetCookie(const std::string& name, bool withName = false) const;
  bool MergeCookies(const std::string& text);
  bool DeleteCookies(const std::string& names);

  // --- One-call requests: retried on no response, 504 and 407 ---
  bool Get(const std::string& url, const std::string& cookies = {}, const std::string& headers = {},
           const std::string& proxy = {}, int attempts = 5);
  bool Post(const std::string& url, const std::string& body, const std::string& cookies = {},
            const std::string& headers = {}, const std::string& proxy = {}, int attempts = 5);
  bool PostBytes(const std::string& url, const std::string& body, const std::string& cookies = {},
                 const std::string& headers = {}, const std::string& proxy = {}, int attempts = 5);

  // --- Steps of Send, usable on their own ---
  void BeforeSend();
  void ApplyDefaultHeaders(bool bodyGiven);
  void AfterSend(int keep);
  void FollowRedirect(int keep);
  void MergeResponseCookies(int keep);
  void StoreResponseCookies(int keep);
  void StoreCookieText(const std::string& text);
  void ApplyJarCookies();
  void ApplyStoredCookies();

  // --- State ---
  const std::string& url() const { return url_; }
  int isPost() const { return isPost_; }
  int async() const { return async_; }
  int autoHeaders() const { return autoHeaders_; }
  int userAgentSet() const { return userAgentSet_; }
  int contentTypeSet() const { return contentTypeSet_; }
  int cookieMode() const { return cookieMode_; }
  std::string cookieJar() const { return jar_.Text(); }
  int jarLength() const { return static_cast<int>(jar_.TextLength()); }
  int cookiesReceived() const { return cookiesReceived_; }
  int proxyCredentialsPending() const { return proxyCredentialsPending_; }
  const std::string& proxyAddress() const { return proxyAddress_; }
  int ignoreCertErrors() const { return ignoreCertErrors_; }
  int followRedirects() const { return followRedirects_; }
  int redirectCount() const { return redirectCount_; }
  int nativeRedirects() const { return nativeRedirects_; }

  // Process-wide extra trusted CA file (PEM); empty = none.
  static void SetExtraCaFile(const std::string& path);

 private:
  int DoSend(const std::string& body, int keep);
  void WriteRedirectOption(bool on);
  void WriteCertOption();
  bool Retry(const char* method, const std::string& url, const std::string* body, const std::string& cookies,
             const std::string& headers, const std::string& proxy, int attempts);

  std::shared_ptr<HttpTransport> component_;
  std::string url_;
  int isPost_ = 0;
  int async_ = 0;
  int autoHeaders_ = 1;
  int userAgentSet_ = 0;
  int contentTypeSet_ = 0;
  int cookieMode_ = 0;
  CookieJar jar_;  // cookie mode 1: the object's own cookies
  int cookiesReceived_ = 0;
  int proxyCredentialsPending_ = 0;
  std::string proxyUser_;
  std::string proxyPassword_;
  std::string proxyAddress_;
  int ignoreCertErrors_ = 0;
  int followRedirects_ = 1;
  int redirectCount_ = 0;
  int nativeRedirects_ = 1;
  // The time-outs given last, carried over when the request object is replaced.
  int timeouts_[4] = {0, 0, 0, 0};
  bool timeoutsSet_ = false;
  std::string ownError_;  // errors of this object itself (no request object)
};

}  // namespace lanxi
