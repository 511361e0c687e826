/*
 * Sends one HTTP request through an HttpTransport and hands back the body, the reply headers, the
 * status and the cookies. FetchPage works on a transport the caller may supply and keeps cookies
 * only in the caller's text. FetchPageInet always uses its own transport, rebuilds the address
 * with an explicit port and, when given no cookie text, reads and writes the shared cookie_store.
 * Both apply a header block of lines joined by "\r\n", optionally completed with default lines and
 * normalized, after Open. The other functions take apart header blocks, cookie texts and addresses
 * by plain text search.
 */
#include "net/fetch_page.h"

#include <vector>

#include "core/gbk.h"
#include "core/text.h"
#include "core/timing.h"
#include "net/cookie_store.h"
#include "net/encodings.h"

namespace lanxi {
namespace {

constexpr const char* kPageUserAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

std::string JoinItems(const std::vector<std::string>& items, const std::string& delimiter) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += delimiter;
    out += items[i];
  }
  return out;
}

// Appends the default lines a block lacks (names searched case-insensitively).
void CompleteBlock(std::string& block, const std::string& url, int method, bool withUserAgent) {
  // When the block starts empty, the first added line begins with "\r\n"; ApplyBlock skips the
  // resulting empty line.
  if (!Contains(block, "Accept:", true)) block += "\r\nAccept: */*";
  if (!Contains(block, "Referer:", true)) block += "\r\nReferer: " + url;
  if (!Contains(block, "Accept-Language:", true)) block += "\r\nAccept-Language: zh-cn";
  if (withUserAgent && !Contains(block, "User-Agent:", true))
    block += std::string("\r\nUser-Agent: ") + kPageUserAgent;
  // Only POST (method 1) gets a default form content type.
  if (method == 1 && !Contains(block, "Content-Type:", true))
    block += std::string("\r\nContent-Type: ") + kFormContentType;
}

// Gives every line of a block to the request object; `skipKeepAlive` leaves
// out the line "Connection: keep-alive".
void ApplyBlock(HttpTransport& t, const std::string& block, bool skipKeepAlive) {
  // A single-line block is applied directly; a block without a colon sets nothing.
  if (block.find("\r\n") == std::string::npos) {
    const std::string name = HeaderName(block);
    if (!name.empty()) t.SetRequestHeader(name, HeaderValue(block));
    return;
  }
  for (const std::string& line : SplitText(block, "\r\n")) {
    if (line.empty()) continue;
    const std::string name = HeaderName(line);
    const std::string value = HeaderValue(line);
    if (name.empty()) continue;
    // Name and value must match exactly, in case too.
    if (skipKeepAlive && name == "Connection" && value == "keep-alive") continue;
    t.SetRequestHeader(name, value);
  }
}

// What the request object says about the request it ran.
void ReportFailure(const HttpTransport& t, RequestFailure* failure) {
  if (!failure) return;
  failure->kind = t.LastFailure();
  // The detail text is filled in only for a real failure, so a success leaves it empty.
  failure->detail = failure->kind == FailureKind::kNone ? std::string() : t.LastError();
}

// The returned cookies are only those set by this reply, unless mergeCookies and a cookie text are
// both given. In that case the sent and received cookies are merged, and the merged text replaces
// *cookies and is also what returnedCookies gets.
void Finish(const std::string& headers, std::string* cookies, std::string* returnedCookies, bool mergeCookies) {
  std::string received = CookiesFromHeaders(headers);
  if (mergeCookies && cookies) {
    received = MergeCookieTexts(*cookies, received);
    *cookies = received;
  }
  if (returnedCookies) *returnedCookies = received;
}

}  // namespace

std::string MethodName(int method) {
  static const char* const kNames[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  // Any number outside 0..7 falls back to GET.
  return kNames[method >= 0 && method <= 7 ? method : 0];
}

std::string FetchPage(const std::string& url, int method, const std::string& body, std::string* cookies,
                      std::string* returnedCookies, std::string* headers, std::string* returnedHeaders,
                      int* returnedStatus, bool noRedirect, const std::string& bodyBytes, const std::string& proxy,
                      int timeoutSeconds, const std::string& proxyUser, const std::string& proxyPassword,
                      int proxyAuthFlags, std::shared_ptr<HttpTransport> component, bool mergeCookies,
                      bool completeHeaders, bool normalizeHeaderNames, RequestFailure* failure) {
  if (method < 0 || method > 7) method = 0;
  std::shared_ptr<HttpTransport> t = component ? std::move(component) : std::make_shared<HttpTransport>();

  if (timeoutSeconds != -1) {
    // -1 keeps the transport's own time-outs. Any other value below 1 uses the configured page
    // time-out; otherwise seconds become milliseconds (5 gives 5000) for all four phases.
    const int ms = timeoutSeconds < 1 ? Timings().pageFetchMs : timeoutSeconds * 1000;
    t->SetTimeouts(ms, ms, ms, ms);
  }
  if (!proxy.empty()) t->SetProxy(HttpTransport::kProxyNamed, proxy);
  t->Open(MethodName(method), url, false);
  if (noRedirect) t->SetOption(HttpTransport::kOptionFollowRedirects, 0LL);
  // Certificate errors are not switched off here: the request object checks
  // certificates unless its own caller asked otherwise.

  std::string localBlock;
  // When the caller gives a header block, completion and normalization change the caller's string.
  std::string& block = headers ? *headers : localBlock;
  if (completeHeaders) CompleteBlock(block, url, method, true);
  if (normalizeHeaderNames) block = NormalizeHeaderNames(block);

  if (!proxy.empty() && !proxyUser.empty()) {
    t->SetCredentials(proxyUser, proxyPassword, proxyAuthFlags);
    // With flag 1 the Basic header is also set by hand, from the Base64 of the GBK bytes of
    // "user:password".
    if (proxyAuthFlags == 1)
      t->SetRequestHeader("Proxy-Authorization",
                          "Basic " + Base64Encode(gbk::FromUtf8(proxyUser + ":" + proxyPassword)));
  }
  if (cookies) {
    // A "Cookie:" prefix in the caller's text is removed before the text becomes the Cookie
    // header; the header is set even when the text is empty.
    if (!cookies->empty() && Contains(*cookies, "Cookie:", true)) *cookies = ReplaceAll(*cookies, "Cookie:", "");
    t->SetRequestHeader("Cookie", *cookies);
  }
  ApplyBlock(*t, block, true);

  // A GET carries no body, as with the second fetch: a body on a GET has no
  // meaning to a server and would be read as the start of the next request.
  if (method == 0)
    t->Send();
  else if (!bodyBytes.empty())
    t->Send(bodyBytes);
  else
    t->Send(body);

  std::string result = t->ResponseBody();
  const std::string all = t->GetAllResponseHeaders();
  if (returnedHeaders) *returnedHeaders = all;
  if (returnedStatus) *returnedStatus = t->Status();
  ReportFailure(*t, failure);
  Finish(all, cookies, returnedCookies, mergeCookies);
  return result;
}

std::string FetchPageInet(const std::string& url, int method, const std::string& body, std::string* cookies,
                          std::string* returnedCookies, std::string* headers, std::string* returnedHeaders,
                          bool noRedirect, std::string* bodyBytes, const std::string& proxy, bool mergeCookies,
                          bool completeHeaders, bool normalizeHeaderNames, RequestFailure* failure) {
  std::string localBlock;
  std::string& block = headers ? *headers : localBlock;
  // Normalization comes before the User-Agent search and the completion below.
  if (normalizeHeaderNames) block = NormalizeHeaderNames(block);
  if (method < 0 || method > 7) method = 0;
  const bool isHttps = StartsWith(url, "https://", true);

  std::string userAgent = kPageUserAgent;
  if (Contains(block, "User-Agent:", true)) {
    // The value runs to the end of its line, and the appended "\r\n" covers a last line. If that
    // value is empty, the text after the block's first colon is used instead.
    userAgent = TrimAscii(TextBetween(block + "\r\n", "User-Agent:", "\r\n"));
    if (userAgent.empty()) userAgent = HeaderValue(block);
  }

  const std::string host = UrlHost(url, false);
  // No request is made without a host, and the failure kind says the address is unusable.
  if (host.empty()) {
    if (failure) *failure = {FailureKind::kBadAddress, "No host in the address"};
    return {};
  }
  HttpTransport t;
  const int ms = Timings().inetPageFetchMs;
  t.SetTimeouts(ms, ms, ms, ms);
  t.SetOption(HttpTransport::kOptionUserAgent, userAgent);
  if (proxy.empty())
    t.SetProxy(HttpTransport::kProxyDirect);
  else
    t.SetProxy(HttpTransport::kProxyNamed, isHttps ? proxy : "http=" + proxy);
  const std::string address =
      std::string(isHttps ? "https://" : "http://") + host + ":" + std::to_string(UrlPort(url)) + UrlPath(url);
  if (!t.Open(MethodName(method), address, false)) {
    ReportFailure(t, failure);
    return {};
  }
  t.SetOption(HttpTransport::kOptionFollowRedirects, noRedirect ? 0LL : 1LL);

  if (completeHeaders) {
    // An empty block is seeded with the Accept line, so completion has a first line to append to.
    if (block.empty()) block = "Accept: */*";
    CompleteBlock(block, url, method, false);
  }
  if (cookies && !cookies->empty())
    block += Contains(*cookies, "Cookie:") ? "\r\n" + *cookies : "\r\nCookie: " + *cookies;
  ApplyBlock(t, block, false);
  // Without cookies of the caller the shared cookie store takes part.
  const bool storeCookies = cookies == nullptr;
  // A null cookie pointer, not an empty text, selects the shared store, and only when the block
  // has no Cookie line of its own; an empty caller text sends no cookies at all.
  if (storeCookies && !Contains(block, "Cookie:", true)) {
    const std::string stored = cookie_store::GetCookies(address);
    if (!stored.empty()) t.SetRequestHeader("Cookie", stored);
  }

  if (method == 0) {
    t.Send();
  } else {
    std::string localBytes;
    std::string& bytes = bodyBytes ? *bodyBytes : localBytes;
    // When bodyBytes is given but empty, body is copied into the caller's string, which then holds
    // what was sent.
    if (bytes.empty()) bytes = body;
    t.Send(bytes);
  }

  std::string result = t.ResponseBody();
  const std::string statusLine = t.StatusLine();
  // The reply headers start with the status line and end with an empty line; with no status line
  // they are empty.
  const std::string all = statusLine.empty() ? std::string() : statusLine + "\r\n" + t.GetAllResponseHeaders() + "\r\n";
  if (returnedHeaders) *returnedHeaders = all;
  ReportFailure(t, failure);
  if (storeCookies) {
    std::vector<std::pair<std::string, std::string>> batch;
    for (const std::string& item : SplitText(CookiesFromHeaders(all), "; ")) {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) continue;
      const std::string value = item.substr(eq + 1);
      // A value of "deleted" becomes empty, which makes the store remove the cookie.
      batch.emplace_back(item.substr(0, eq), value == "deleted" ? std::string() : value);
    }
    if (!batch.empty()) cookie_store::SetCookies(address, batch);  // one file write per response
  }
  Finish(all, cookies, returnedCookies, mergeCookies);
  return result;
}

std::string NormalizeHeaderNames(const std::string& block) {
  std::vector<std::string> lines;
  for (const std::string& line : SplitText(block, "\r\n")) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    bool partStart = true;
    // The first letter of the name and each letter after a "-" become capitals, and other letters
    // stay as they are: "x-forwarded-for" gives "X-Forwarded-For". Lines without a colon are
    // dropped.
    for (char& c : name) {
      if (partStart && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      partStart = c == '-';
    }
    lines.push_back(name + line.substr(colon));
  }
  return JoinItems(lines, "\r\n");
}

std::string HeaderName(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : TrimAscii(line.substr(0, colon));
}

std::string HeaderValue(std::string_view line) {
  const size_t colon = line.find(':');
  return colon == std::string_view::npos ? std::string() : TrimAscii(line.substr(colon + 1));
}

std::string CookiesFromHeaders(const std::string& headers) {
  std::string out;
  for (const std::string& line : SplitText(headers, "\r\n")) {
    // The text before the first ": " must be exactly "Set-Cookie".
    if (TextLeftOfFirst(line, ": ") != "Set-Cookie") continue;
    // "Set-Cookie: a=1; Path=/" gives "a=1": only the part before the first ";" is kept, so
    // attributes are dropped.
    std::string piece = line.find(';') == std::string::npos ? TrimAscii(ReplaceAll(line, "Set-Cookie:", ""))
                                                             : TrimAscii(TextBetween(line, "Set-Cookie:", ";"));
    out += piece + "; ";
  }
  // Removes the final "; ", so the result is "a=1; b=2" or empty.
  if (out.size() >= 2) out.erase(out.size() - 2);
  return out;
}

std::string CookieName(std::string_view item) { return TrimAscii(item.substr(0, item.find('='))); }

std::string MergeCookieTexts(const std::string& sent, const std::string& received) {
  auto prepare = [](const std::string& s) {
    std::string t = TrimAscii(s);
    // A trailing ";" is given a space so it splits like the "; " separator.
    if (!t.empty() && t.back() == ';') t += " ";
    return SplitText(t, "; ");
  };
  // Received cookies come first and win, and a sent cookie is kept only when no received one has
  // its name. Sent "a=1; b=2" with received "b=3; c=deleted" gives "b=3; a=1" once the "=deleted"
  // items are dropped.
  std::vector<std::string> result = prepare(received);
  std::vector<std::string> names;
  for (const std::string& item : result) names.push_back(CookieName(item));
  for (const std::string& item : prepare(sent)) {
    const std::string name = CookieName(item);
    bool known = false;
    for (const std::string& n : names) known = known || n == name;
    if (known) continue;
    result.push_back(item);
    names.push_back(name);
  }
  std::vector<std::string> kept;
  for (const std::string& item : result)
    if (!(item.size() >= 8 && item.compare(item.size() - 8, 8, "=deleted") == 0)) kept.push_back(item);
  return RemoveDuplicateItems(JoinItems(kept, "; "), "; ");
}

std::string RemoveDuplicateItems(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> kept;
  for (const std::string& item : SplitText(text, delimiter)) {
    bool seen = false;
    // Only identical items count as duplicates, and the first one keeps its place; each item is
    // checked against all kept ones.
    for (const std::string& k : kept) seen = seen || k == item;
    if (!seen) kept.push_back(item);
  }
  return JoinItems(kept, delimiter);
}

std::string UrlHost(const std::string& url, bool withPort) {
  std::string u = ToLowerAscii(url);
  if (u.empty() || u.back() != '/') u += "/";
  if (!StartsWith(u, "https://") && !Contains(u, "http://")) u = "http://" + u;
  const std::string scheme = StartsWith(u, "https://") ? "https://" : "http://";
  std::string host = TextBetween(u, scheme, "/");
  // The port is cut off at the first ":".
  if (!withPort) host = host.substr(0, host.find(':'));
  return host;
}

int UrlPort(const std::string& url) {
  const std::string host = UrlHost(url, true);
  const size_t colon = host.rfind(':');
  const int fallback = StartsWith(url, "https", true) ? 443 : 80;
  if (colon == std::string::npos) return fallback;
  const int port = ToInt(host.substr(colon + 1));
  return port > 0 ? port : fallback;
}

std::string UrlPath(const std::string& url) {
  size_t start = 0;
  if (StartsWith(url, "https://", true))
    start = 8;
  else if (StartsWith(url, "http://", true))
    start = 7;
  const size_t slash = url.find('/', start);
  return slash == std::string::npos ? std::string("/") : url.substr(slash);
}

}  // namespace lanxi
