/*
 * Wraps one HttpTransport (component_) and adds to it default headers, address completion, cookie
 * handling and redirect following. A request runs Open, then optional header and cookie calls,
 * then Send. DoSend then runs BeforeSend (pending proxy credentials, outgoing cookies), adds the
 * default User-Agent and Content-Type, sends, and runs AfterSend (cookies of the answer, then the
 * next redirect hop). Cookie mode 1 keeps cookies in the in-memory jar_, mode 2 in cookie_store,
 * and mode 0 leaves them to the caller. In modes 1 and 2 the transport's own redirects stay off,
 * so each hop passes through AfterSend and its cookies are caught. When cookies changed, the next
 * Open builds a fresh transport.
 */
#include "net/web_request.h"

#include <vector>

#include "core/gbk.h"
#include "core/text.h"
#include "net/cookie_store.h"

namespace lanxi {
namespace {

// A Set-Cookie piece that asks for the cookie to be dropped.
bool IsDeletionMarker(std::string_view piece) {
  // Pieces shorter than "=deleted" cannot carry the marker. Only these three spellings count:
  // "sid=deleted" and "sid=Deleted" are markers, "sid=DeLeted" is not.
  if (piece.size() < 8) return false;
  const std::string_view tail = piece.substr(piece.size() - 8);
  return tail == "=deleted" || tail == "=DELETED" || tail == "=Deleted";
}

std::string TrimLeadingSpaces(std::string_view s) {
  // Empty or all-space input gives an empty string.
  const size_t p = s.find_first_not_of(' ');
  return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// The name=value pieces of every Set-Cookie header, in header order.
std::vector<std::string> SetCookiePieces(const std::string& headers) {
  std::vector<std::string> pieces;
  static constexpr std::string_view kMarker = "Set-Cookie:";
  // FindText positions are 1-based, which is why `at - 1` below turns a hit into a byte offset.
  // The final `true` makes the search ignore letter case, so "set-cookie:" is found as well.
  int pos = 1;
  for (;;) {
    const int at = FindText(headers, kMarker, pos, true);
    if (at < 0) break;
    // For "\r\nSet-Cookie: a=1; Path=/\r\n" the piece runs from just after the colon to the
    // semicolon and becomes "a=1" once the leading space is trimmed.
    const size_t start = static_cast<size_t>(at - 1) + kMarker.size();
    const size_t lineEnd = headers.find("\r\n", start);
    // A Set-Cookie line without a closing CRLF ends the scan, and that cookie is not taken.
    if (lineEnd == std::string::npos) break;
    // The semicolon search is not bounded by the line, so the nearer of the two ends is used. A
    // cookie without attributes then stops at its own line end.
    const size_t semicolon = headers.find(';', start);
    const size_t end = semicolon < lineEnd ? semicolon : lineEnd;
    pieces.push_back(TrimLeadingSpaces(std::string_view(headers).substr(start, end - start)));
    // lineEnd + 1 is the 1-based position of the CR itself, so the next search starts at the end
    // of this line.
    pos = static_cast<int>(lineEnd) + 1;
  }
  return pieces;
}

// The host a cookie set by a response to `url` belongs to: lower case, no port.
std::string CookieHost(const std::string& url) {
  const std::optional<UrlParts> parts = WebRequest::SplitUrl(url);
  // Empty when the address cannot be split, which SplitUrl does only for an empty address.
  return parts ? ToLowerAscii(parts->host) : std::string();
}

// Position just after "Location:" at the start of a header line, or npos.
size_t FindLocationHeader(const std::string& headers) {
  int pos = 1;
  for (;;) {
    const int at = FindText(headers, "Location:", pos, true);
    if (at < 0) return std::string::npos;
    const size_t p = static_cast<size_t>(at - 1);
    // A hit counts only at the very start or right after CRLF. This keeps "Content-Location:" out,
    // because there "Location:" follows a '-'. The 9 is the length of "Location:".
    if (p == 0 || (p >= 2 && headers.compare(p - 2, 2, "\r\n") == 0)) return p + 9;
    pos = at + 1;
  }
}

}  // namespace

// --- Life of the request object -----------------------------------------

WebRequest::WebRequest() {
  // Initialize must come first, because Reset writes its options into the transport it creates.
  Initialize();
  Reset();
}

WebRequest::~WebRequest() { Uninitialize(); }

void WebRequest::Initialize() { component_ = std::make_shared<HttpTransport>(); }

void WebRequest::Uninitialize() { component_.reset(); }

void WebRequest::Reset() {
  autoHeaders_ = 1;
  cookieMode_ = 0;
  followRedirects_ = 1;
  nativeRedirects_ = 1;
  ignoreCertErrors_ = 0;  // certificates are checked unless a caller asks otherwise
  // Both options are written, so the fresh transport agrees with the fields just reset.
  WriteCertOption();
  WriteRedirectOption(true);
  proxyAddress_.clear();
  proxyUser_.clear();
  proxyPassword_.clear();
  proxyCredentialsPending_ = 0;
  // An empty jar is the bare separator "; ", the same form Cookies(text) gives any jar text.
  jar_.Assign("; ");
}

void WebRequest::Recreate() {
  Uninitialize();
  Initialize();
  Reset();
  timeoutsSet_ = false;  // the fresh request object has its own default time-outs
}

std::shared_ptr<HttpTransport> WebRequest::ComObject(std::shared_ptr<HttpTransport> object) {
  // A null argument only reads. The current transport is returned either way.
  if (object) component_ = std::move(object);
  return component_;
}

std::string WebRequest::LastError() const {
  if (!component_) return "No request object";
  return component_->LastError();
}

FailureKind WebRequest::LastFailure() const {
  if (!component_) return FailureKind::kOther;
  return component_->LastFailure();
}

void WebRequest::WriteRedirectOption(bool on) {
  if (component_) component_->SetOption(HttpTransport::kOptionFollowRedirects, static_cast<long long>(on ? 1 : 0));
}

void WebRequest::WriteCertOption() {
  // Only the value 1 ignores certificate errors. Any other value writes 0.
  if (component_)
    component_->SetOption(HttpTransport::kOptionCertErrorFlags,
                          ignoreCertErrors_ == 1 ? HttpTransport::kIgnoreAll : 0LL);
}

// --- Request ------------------------------------------------------------

void WebRequest::Open(const std::string& method, const std::string& url, bool async) {
  // An empty method means GET.
  const std::string m = method.empty() ? std::string("GET") : method;
  async_ = async ? 1 : 0;
  // The header flags are cleared on each Open, so every request gets the default headers again
  // unless the caller sets its own. "post" in any letter case counts as POST.
  if (autoHeaders_ == 1) {
    isPost_ = ToUpperAscii(m) == "POST" ? 1 : 0;
    userAgentSet_ = 0;
    contentTypeSet_ = 0;
  }
  if (url.size() < 8 || (!StartsWith(url, "https://", true) && !StartsWith(url, "http://", true)))
    url_ = "http://" + url;
  else
    url_ = url;

  // Only in a cookie mode, and only after the last answer changed cookies, is a fresh transport
  // built. The body limit, a certificate override, the proxy and the time-outs are carried over;
  // headers set on the old transport are not. Redirects stay off here because this class follows
  // them itself. Proxy credentials are marked pending so that BeforeSend sets them on the new
  // object.
  if (cookieMode_ > 0 && cookiesReceived_ == 1) {
    // A fresh request object for the next request of a cookie-handling chain.
    const long long bodyLimit = component_ ? component_->BodyLimit() : 0;
    Uninitialize();
    Initialize();
    component_->SetBodyLimit(bodyLimit);
    cookiesReceived_ = 0;
    WriteRedirectOption(false);
    if (ignoreCertErrors_ == 1) WriteCertOption();
    if (!proxyAddress_.empty()) {
      component_->SetProxy(HttpTransport::kProxyNamed, proxyAddress_, {});
      if (!proxyUser_.empty() || !proxyPassword_.empty()) proxyCredentialsPending_ = 1;
    }
    // The caller's time-outs stay in force for the whole chain.
    if (timeoutsSet_) component_->SetTimeouts(timeouts_[0], timeouts_[1], timeouts_[2], timeouts_[3]);
  }
  if (component_) component_->Open(m, url_, async);
}

const std::string& WebRequest::NoBody() {
  // DoSend compares addresses with this object, so a caller's empty string still counts as a body.
  // Only this exact object means "no body".
  static const std::string none;
  return none;
}

int WebRequest::Send(const std::string& body, int keep) { return DoSend(body, keep); }

int WebRequest::SendBytes(const std::string& body, int keep) { return DoSend(body, keep); }

int WebRequest::DoSend(const std::string& body, int keep) {
  const bool bodyGiven = &body != &NoBody();
  BeforeSend();
  // Runs after BeforeSend, so a Cookie header from the jar or store is in place before the
  // defaults are added.
  if (autoHeaders_ == 1) ApplyDefaultHeaders(bodyGiven);
  if (component_) {
    if (bodyGiven)
      component_->Send(body);
    else
      component_->Send();
  }
  AfterSend(keep);
  // Always 1. The outcome is read from Status and LastError.
  return 1;
}

void WebRequest::BeforeSend() {
  // Credentials wait until now because Open may have replaced the transport they must be set on.
  if (proxyCredentialsPending_ == 1) {
    SetCredentials(proxyUser_, proxyPassword_, HttpTransport::kForProxy);
    proxyCredentialsPending_ = 0;
  }
  if (cookieMode_ == 1)
    ApplyJarCookies();
  else if (cookieMode_ == 2)
    ApplyStoredCookies();
}

void WebRequest::ApplyDefaultHeaders(bool bodyGiven) {
  if (!component_) return;
  if (userAgentSet_ == 0) component_->SetRequestHeader("User-Agent", kDefaultUserAgent);
  // A form Content-Type goes out for POST or whenever a body is given. A GET sent with the body
  // "a=1" gets it too, unless the caller set its own.
  if (contentTypeSet_ == 0 && (isPost_ == 1 || bodyGiven)) component_->SetRequestHeader("Content-Type", kFormContentType);
}

void WebRequest::AfterSend(int keep) {
  // An asynchronous send has no answer yet, so cookies and redirects are skipped. In mode 0 the
  // transport follows redirects itself, as Reset and SetCookieMode arrange.
  if (async_ == 1 || cookieMode_ <= 0) return;
  if (cookieMode_ == 1)
    MergeResponseCookies(keep);
  else if (cookieMode_ == 2)
    StoreResponseCookies(keep);
  // Later hops are sent with keep 0, whatever the caller passed for the first request.
  if (followRedirects_ == 1) FollowRedirect(0);
}

void WebRequest::FollowRedirect(int keep) {
  // Location(1) turns a relative target into a full address based on url_.
  const std::string target = Location(1);
  // Only a redirect response is followed: a Location on any other status
  // (201 Created, for one) names a resource, not the next hop.
  const int status = Status();
  if (target.empty() || status < 300 || status > 399) {
    // The counter is cleared on any final answer, so the next chain starts again from zero.
    redirectCount_ = 0;
    return;
  }
  // Each hop runs Open, Send, DoSend, AfterSend and then this method again. The counter therefore
  // counts nested hops, and the hop after kMaxRedirects is refused.
  if (++redirectCount_ > kMaxRedirects) {
    // The chain is cut: the caller gets a failed request that says why, not
    // a redirect response it would take for the answer.
    redirectCount_ = 0;
    if (component_)
      component_->FailResponse(FailureKind::kTooManyRedirects, "Too many redirects: the chain was cut after " + std::to_string(kMaxRedirects) +
                               " hops");
    return;
  }
  // Every hop is a GET without a body, whatever the first request was.
  Open("GET", target);
  Send(NoBody(), keep);
}

bool WebRequest::WaitForResponse(int seconds) { return component_ && component_->WaitForResponse(seconds); }

void WebRequest::Abort() {
  if (component_) component_->Abort();
}

// Kept so that Open can apply them again to a transport it builds in a cookie chain.
void WebRequest::SetTimeouts(int resolve, int connect, int send, int receive) {
  timeouts_[0] = resolve;
  timeouts_[1] = connect;
  timeouts_[2] = send;
  timeouts_[3] = receive;
  timeoutsSet_ = true;
  if (component_) component_->SetTimeouts(resolve, connect, send, receive);
}

// --- Response -----------------------------------------------------------

std::string WebRequest::ResponseBody() const { return component_ ? component_->ResponseBody() : std::string(); }

// Same bytes as ResponseBody. No conversion happens here.
std::string WebRequest::ResponseBodyText() const { return ResponseBody(); }

std::string WebRequest::ResponseText() const { return ResponseBody(); }

std::string WebRequest::ResponseTextUtf8() const {
  const std::string body = ResponseBody();
  if (body.empty()) return {};
  // The body goes through the converter with UTF-8 on both sides and a replacement text, rather
  // than being returned as is. An empty body skips the conversion.
  return gbk::Convert(body, "UTF-8", "UTF-8", "\xEF\xBF\xBD");
}

std::istringstream WebRequest::ResponseStream() const { return std::istringstream(ResponseBody()); }

// 0 without a transport, so callers treat it like no answer.
int WebRequest::Status() const { return component_ ? component_->Status() : 0; }

std::string WebRequest::StatusText() const { return component_ ? component_->StatusText() : std::string(); }

std::string WebRequest::GetAllResponseHeaders() const {
  return component_ ? component_->GetAllResponseHeaders() : std::string();
}

std::string WebRequest::GetResponseHeader(const std::string& name) const {
  return component_ ? component_->GetResponseHeader(name) : std::string();
}

std::string WebRequest::ResponseCookies() const {
  const std::string headers = GetAllResponseHeaders();
  if (headers.empty()) return {};
  std::string out;
  for (const std::string& piece : SetCookiePieces(headers)) {
    // Deletion pieces are left out. The rest are joined with "; " and the last separator is cut,
    // so "a=1", "b=deleted", "c=2" give "a=1; c=2".
    if (IsDeletionMarker(piece)) continue;
    out += piece + "; ";
  }
  if (out.size() >= 2) out.erase(out.size() - 2);
  return out;
}

std::string WebRequest::ResponseCookie(const std::string& name) const {
  const std::string headers = GetAllResponseHeaders();
  if (headers.empty()) return {};
  // First tried with a space after the colon, then without, so "Set-Cookie:sid=9" is found too.
  // Only the first matching header is used, and the name's letter case is ignored.
  std::string marker = "Set-Cookie: " + name + "=";
  int at = FindText(headers, marker, 1, true);
  if (at < 0) {
    marker = "Set-Cookie:" + name + "=";
    at = FindText(headers, marker, 1, true);
  }
  if (at < 0) return {};
  const size_t start = static_cast<size_t>(at - 1) + marker.size();
  const size_t lineEnd = headers.find("\r\n", start);
  if (lineEnd == std::string::npos) return {};
  const size_t semicolon = headers.find(';', start);
  const size_t end = semicolon < lineEnd ? semicolon : lineEnd;
  // The value runs to the semicolon or line end and is not trimmed.
  return headers.substr(start, end - start);
}

std::string WebRequest::Location(int absolute) const {
  const std::string headers = GetAllResponseHeaders();
  if (headers.empty()) return {};
  const size_t start = FindLocationHeader(headers);
  if (start == std::string::npos) return {};
  const size_t end = headers.find("\r\n", start);
  if (end == std::string::npos) return {};
  // With absolute other than 1 the trimmed value is returned as it stands, even when relative.
  std::string value = TrimAscii(std::string_view(headers).substr(start, end - start));
  if (absolute != 1 || value.empty()) return value;
  if (value.front() == '/') {
    const std::optional<UrlParts> parts = SplitUrl(url_);
    if (!parts) return value;
    return parts->scheme + parts->host + ":" + std::to_string(parts->port) + value;
  }
  if (StartsWith(value, "http://", true) || StartsWith(value, "https://", true)) return value;
  // Relative to the folder of the current address; an address without a
  // path counts as the root folder.
  const size_t schemeEnd = url_.find("://");
  const size_t slash = url_.rfind('/');
  if (slash == std::string::npos || (schemeEnd != std::string::npos && slash < schemeEnd + 3)) return url_ + "/" + value;
  return url_.substr(0, slash + 1) + value;
}

std::optional<UrlParts> WebRequest::SplitUrl(const std::string& address) {
  // Only an empty address fails. Any other yields parts.
  if (address.empty()) return std::nullopt;
  UrlParts parts;
  size_t hostStart = 0;
  if (address.size() >= 8 && StartsWith(address, "https://", true)) {
    parts.scheme = "https://";
    hostStart = 8;
  } else if (address.size() >= 8 && StartsWith(address, "http://", true)) {
    parts.scheme = "http://";
    hostStart = 7;
  } else {
    parts.scheme = "http://";
  }
  std::string a = address;
  size_t slash = a.find('/', hostStart);
  // An address without a path gets "/", so path is never empty.
  if (slash == std::string::npos) {
    a += "/";
    slash = a.size() - 1;
  }
  parts.path = a.substr(slash);
  const std::string hostPart = a.substr(hostStart, slash - hostStart);
  const size_t colon = hostPart.find(':');
  if (colon != std::string::npos) {
    // A port number of 10 or less becomes 80, whatever the scheme.
    const int n = ToInt(hostPart.substr(colon + 1));
    parts.port = n <= 10 ? 80 : n;
    parts.host = hostPart.substr(0, colon);
  } else {
    parts.port = parts.scheme == "https://" ? 443 : 80;
    parts.host = hostPart;
  }
  return parts;
}

// --- Proxy, credentials, options, switches --------------------------------

void WebRequest::SetProxy(const std::string& address, const std::string& user, const std::string& password) {
  if (component_) {
    // An empty address switches the transport to a direct connection.
    if (!address.empty())
      component_->SetProxy(HttpTransport::kProxyNamed, address, {});
    else
      component_->SetProxy(HttpTransport::kProxyDirect, {}, {});
  }
  proxyAddress_ = address;
  // Credentials are replaced only when a user or password is given. Otherwise earlier ones stay,
  // and they are set at the next BeforeSend.
  if (!user.empty() || !password.empty()) {
    proxyUser_ = user;
    proxyPassword_ = password;
    proxyCredentialsPending_ = 1;
  }
}

void WebRequest::SetCredentials(const std::string& user, const std::string& password, int flags) {
  if (component_) component_->SetCredentials(user, password, flags);
}

void WebRequest::SetClientCertificate(const std::string& name) {
  if (component_) component_->SetClientCertificate(name);
}

void WebRequest::SetAutoLogonPolicy(int policy) {
  if (component_) component_->SetAutoLogonPolicy(policy);
}

OptionValue WebRequest::Option(int index, std::optional<long long> intValue, std::optional<std::string> textValue,
                               std::optional<std::string> bytesValue, OptionValue anyValue) {
  if (!component_) return {};
  // At most one value is written, taken in this order: number, text, bytes, any. The option is
  // then read back.
  if (intValue)
    component_->SetOption(index, *intValue);
  else if (textValue)
    component_->SetOption(index, *textValue);
  else if (bytesValue)
    component_->SetOption(index, *bytesValue);
  else if (!std::holds_alternative<std::monostate>(anyValue))
    component_->SetOption(index, anyValue);
  OptionValue value = component_->GetOption(index);
  // The redirect option is mirrored in followRedirects_. In a cookie mode the transport's own
  // redirects are switched off again, so this class follows each hop and sees its cookies.
  if (index == HttpTransport::kOptionFollowRedirects) {
    const long long* n = std::get_if<long long>(&value);
    followRedirects_ = n && *n != 0 ? 1 : 0;
    if (followRedirects_ == 1 && cookieMode_ > 0) {
      nativeRedirects_ = 0;
      WriteRedirectOption(false);
    } else {
      nativeRedirects_ = followRedirects_;
    }
  }
  return value;
}

void WebRequest::SetFollowRedirects(int on) {
  followRedirects_ = on;
  // Turning redirects on in a cookie mode only sets the flag. The transport stays off.
  if (on == 1 && cookieMode_ > 0) return;
  nativeRedirects_ = on;
  WriteRedirectOption(on != 0);
}

void WebRequest::SetIgnoreCertErrors(int on) {
  ignoreCertErrors_ = on;
  WriteCertOption();
}

int WebRequest::SetAutoHeaders(int on) {
  autoHeaders_ = on;
  return on;
}

void WebRequest::SetCookieMode(int mode) {
  // Values outside 0 to 2 fall back to 0.
  if (mode < 0 || mode > 2) mode = 0;
  cookieMode_ = mode;
  if (mode == 0) {
    // Leaving the cookie modes gives redirects back to the transport if they are wanted.
    if (followRedirects_ == 1) {
      nativeRedirects_ = 1;
      WriteRedirectOption(true);
    }
    return;
  }
  nativeRedirects_ = 0;
  WriteRedirectOption(false);
}

// --- Headers ------------------------------------------------------------

void WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (name.empty()) return;
  const std::string lower = ToLowerAscii(name);
  // In a cookie mode a Cookie header goes to the jar or store through SetCookie, not to the
  // transport.
  if (cookieMode_ > 0 && lower == "cookie") {
    SetCookie(value);
    return;
  }
  // The flags keep ApplyDefaultHeaders from replacing a header the caller set.
  if (autoHeaders_ == 1) {
    if (lower == "user-agent") userAgentSet_ = 1;
    if (lower == "content-type") contentTypeSet_ = 1;
  }
  if (component_) component_->SetRequestHeader(name, value);
}

void WebRequest::SetRequestHeaders(const std::string& block) {
  // Lines are "Name: value" separated by CRLF. The name is not trimmed, the value loses leading
  // spaces, and parsing stops when no colon is left.
  size_t pos = 0;
  while (pos < block.size()) {
    const size_t colon = block.find(':', pos);
    if (colon == std::string::npos) break;
    const size_t lineEnd = block.find("\r\n", colon + 1);
    const size_t valueEnd = lineEnd == std::string::npos ? block.size() : lineEnd;
    SetRequestHeader(block.substr(pos, colon - pos),
                     TrimLeadingSpaces(std::string_view(block).substr(colon + 1, valueEnd - colon - 1)));
    if (lineEnd == std::string::npos) break;
    pos = lineEnd + 2;
  }
}

void WebRequest::MaskRequestHeader(const std::string& name) {
  if (name.empty()) return;
  const std::string lower = ToLowerAscii(name);
  if (autoHeaders_ == 1) {
    if (lower == "user-agent") userAgentSet_ = 1;
    if (lower == "content-type") contentTypeSet_ = 1;
  }
  // The header is given the value "-" and counted as set, so no default replaces it.
  if (component_) component_->SetRequestHeader(name, "-");
}

void WebRequest::SetUserAgent(const std::optional<std::string>& value) {
  // No value means the default agent.
  if (component_) component_->SetRequestHeader("User-Agent", value.value_or(kDefaultUserAgent));
  if (autoHeaders_ == 1) userAgentSet_ = 1;
}

void WebRequest::SetReferer(const std::optional<std::string>& value) {
  // No value means the current address.
  if (component_) component_->SetRequestHeader("Referer", value.value_or(url_));
}

void WebRequest::SetOrigin(const std::optional<std::string>& value) {
  if (component_) component_->SetRequestHeader("Origin", value.value_or(url_));
}

void WebRequest::SetAccept(const std::optional<std::string>& value) {
  if (component_) component_->SetRequestHeader("Accept", value.value_or("*/*"));
}

void WebRequest::SetAcceptLanguage(const std::optional<std::string>& value) {
  if (component_) component_->SetRequestHeader("Accept-Language", value.value_or("zh-cn"));
}

void WebRequest::SetContentType(const std::optional<std::string>& value) {
  if (component_) component_->SetRequestHeader("Content-Type", value.value_or(kFormContentType));
  if (autoHeaders_ == 1) contentTypeSet_ = 1;
}

void WebRequest::SetAjaxHeader() {
  if (component_) component_->SetRequestHeader("x-requested-with", "XMLHttpRequest");
}

void WebRequest::SetForwardedFor(const std::string& ip) {
  if (!component_) return;
  // The same address goes into all four headers.
  for (const char* name : {"X-Forwarded-For", "CLIENT_IP", "VIA", "REMOTE_ADDR"}) component_->SetRequestHeader(name, ip);
}

// --- Cookies ------------------------------------------------------------

void WebRequest::SetCookie(const std::string& text) {
  if (cookieMode_ == 1)
    MergeCookies(text);
  else if (cookieMode_ == 2)
    StoreCookieText(text);
  else if (component_)
    component_->SetRequestHeader("Cookie", text);
}

void WebRequest::MergeResponseCookies(int keep) {
  bool changed = false;
  // The host of the current address owns the cookies of this answer.
  const std::string host = CookieHost(url_);
  for (const std::string& piece : SetCookiePieces(GetAllResponseHeaders())) {
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view name = std::string_view(piece).substr(0, eq);
    const bool held = jar_.Find(name) != nullptr;
    // With keep 1, a held cookie is not overwritten by an empty value and not deleted by a marker.
    // A marker for a cookie that is not held is ignored.
    if (held && keep == 1 && eq + 1 == piece.size()) continue;
    if (IsDeletionMarker(piece)) {
      if (!held || keep == 1) continue;
      jar_.Remove(name);
      changed = true;
      continue;
    }
    // Put reports whether the jar changed. Only a change makes the next Open build a fresh
    // transport.
    if (jar_.Put(piece, host)) changed = true;
  }
  if (changed) cookiesReceived_ = 1;
}

void WebRequest::StoreResponseCookies(int keep) {
  // All cookies of the response go to the store in one step (one file write).
  std::vector<std::pair<std::string, std::string>> batch;
  for (const std::string& piece : SetCookiePieces(GetAllResponseHeaders())) {
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = piece.substr(0, eq);
    const std::string value = piece.substr(eq + 1);
    if (IsDeletionMarker(piece)) {
      // With keep 1 a deletion marker is dropped. Otherwise it goes to the store with an empty
      // value.
      if (keep == 1) continue;
      batch.emplace_back(name, std::string());
    } else {
      // With keep 1 an empty or all-space value is not stored.
      if (keep == 1 && TrimAscii(value).empty()) continue;
      batch.emplace_back(name, value);
    }
    // Set for every piece batched, whether or not the store's content changes.
    cookiesReceived_ = 1;
  }
  if (!batch.empty()) cookie_store::SetCookies(url_, batch);
}

void WebRequest::StoreCookieText(const std::string& text) {
  if (text.empty()) return;
  std::vector<std::pair<std::string, std::string>> batch;
  // Each "name=value" piece is taken. Pieces without '=' are skipped.
  for (const std::string& raw : SplitText(text, ";")) {
    const std::string piece = TrimLeadingSpaces(raw);
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    batch.emplace_back(piece.substr(0, eq), piece.substr(eq + 1));
  }
  if (!batch.empty()) cookie_store::SetCookies(url_, batch);
}

void WebRequest::ApplyJarCookies() {
  // A host gets the cookies it set itself and those the caller put in.
  if (component_) component_->SetRequestHeader("Cookie", jar_.HeaderFor(CookieHost(url_)));
}

void WebRequest::ApplyStoredCookies() {
  // An empty result sets no header, so a Cookie header set earlier stays.
  const std::string cookies = cookie_store::GetCookies(url_);
  if (!cookies.empty() && component_) component_->SetRequestHeader("Cookie", cookies);
}

// Only mode 1 has a jar to show.
std::string WebRequest::Cookies() const { return cookieMode_ == 1 ? jar_.Items() : std::string(); }

std::string WebRequest::Cookies(const std::string& text) {
  if (cookieMode_ != 1) return {};
  // Brings the text to the jar form: "a=1; b=2" becomes "; a=1; b=2; " and "a=1;" becomes "; a=1;
  // ". An empty text becomes the empty jar "; ". The caller's text is returned unchanged.
  std::string jar = StartsWith(text, "; ") ? text : "; " + text;
  if (!(jar.size() >= 2 && jar.compare(jar.size() - 2, 2, "; ") == 0)) jar += jar.back() == ';' ? " " : "; ";
  jar_.Assign(jar);
  return text;
}

std::string WebRequest::GetCookie(const std::string& name, bool withName) const {
  if (cookieMode_ != 1 || name.empty()) return {};
  const std::string* held = jar_.Find(name);
  if (!held) return {};
  // The jar holds "name=value". Without the name, the "name=" prefix is cut off.
  return withName ? *held : held->substr(name.size() + 1);
}

bool WebRequest::MergeCookies(const std::string& text) {
  if (cookieMode_ != 1 || text.empty()) return false;
  bool changed = false;
  for (const std::string& raw : SplitText(text, ";")) {
    const std::string piece = TrimLeadingSpaces(raw);
    const size_t eq = piece.find('=');
    if (eq == std::string::npos) continue;
    // No host is given, so the cookie counts as one the caller put in and is sent to every host.
    if (jar_.Put(piece, {})) changed = true;
  }
  return changed;
}

bool WebRequest::DeleteCookies(const std::string& names) {
  if (cookieMode_ != 1 || names.empty()) return false;
  bool removed = false;
  for (const std::string& raw : SplitText(names, ";")) {
    std::string name = TrimLeadingSpaces(raw);
    // A piece "a=1" deletes "a". Pieces that are only a value or empty are skipped.
    name = name.substr(0, name.find('='));
    if (name.empty()) continue;
    if (jar_.Remove(name)) removed = true;
  }
  return removed;
}

// --- One-call requests --------------------------------------------------

bool WebRequest::Retry(const char* method, const std::string& url, const std::string* body,
                       const std::string& cookies, const std::string& headers, const std::string& proxy,
                       int attempts) {
  int status = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // The proxy is set again on every attempt, because Open may replace the transport.
    if (!proxy.empty()) SetProxy(proxy);
    Open(method, url);
    if (!headers.empty()) SetRequestHeaders(headers);
    if (!cookies.empty()) SetCookie(cookies);
    if (body)
      Send(*body);
    else
      Send();
    status = Status();
    // Retries only on no status (0 or less), 504 or 407. Any other answer ends the loop. With
    // attempts of 0 or less nothing is sent and the result is false.
    if (status >= 1 && status != 504 && status != 407) break;
  }
  // Success means 200, 301 or 302 only: a 204 gives false. In a cookie mode with redirects on,
  // this is the status of the last hop.
  return status == 200 || status == 301 || status == 302;
}

bool WebRequest::Get(const std::string& url, const std::string& cookies, const std::string& headers,
                     const std::string& proxy, int attempts) {
  return Retry("GET", url, nullptr, cookies, headers, proxy, attempts);
}

bool WebRequest::Post(const std::string& url, const std::string& body, const std::string& cookies,
                      const std::string& headers, const std::string& proxy, int attempts) {
  return Retry("POST", url, &body, cookies, headers, proxy, attempts);
}

bool WebRequest::PostBytes(const std::string& url, const std::string& body, const std::string& cookies,
                           const std::string& headers, const std::string& proxy, int attempts) {
  // Same path as Post. The body bytes are passed unchanged.
  return Retry("POST", url, &body, cookies, headers, proxy, attempts);
}

void WebRequest::SetExtraCaFile(const std::string& path) { HttpTransport::SetExtraCaFile(path); }

}  // namespace lanxi
