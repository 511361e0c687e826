#pragma once
// One-shot page fetches: one call sends one request with browser-like default
// headers, merges the cookies the server sets into the cookies sent, and
// returns the response body bytes (empty bytes when nothing could be fetched).
//
// FetchPage drives a request object (HttpTransport) created for the call or
// given by the caller. FetchPageInet is the second path, shaped like the
// system Internet functions: the user agent goes to the connection, the
// address is taken apart into host, port and path, and cookies the caller
// does not pass are taken from and kept in the shared cookie store.
//
// Both check TLS certificates (plus the extra CA file of WebRequest).
//
// `failure`, when given, tells why nothing came: the kind of failure and the
// transport's text (kind kNone and no text after a response, whatever its
// status).
//
// Method index: 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE,
// 7 CONNECT; any other index is GET. A GET sends no body, whatever body
// arguments are given. Pointer arguments are optional in/out
// values: nullptr means "not given".
#include <memory>
#include <string>
#include <string_view>

#include "net/failure_kind.h"
#include "net/http_transport.h"

namespace lanxi {

std::string FetchPage(const std::string& url, int method = 0, const std::string& body = {},
                      std::string* cookies = nullptr, std::string* returnedCookies = nullptr,
                      std::string* headers = nullptr, std::string* returnedHeaders = nullptr,
                      int* returnedStatus = nullptr, bool noRedirect = false, const std::string& bodyBytes = {},
                      const std::string& proxy = {}, int timeoutSeconds = 0, const std::string& proxyUser = {},
                      const std::string& proxyPassword = {}, int proxyAuthFlags = 1,
                      std::shared_ptr<HttpTransport> component = nullptr, bool mergeCookies = true,
                      bool completeHeaders = true, bool normalizeHeaderNames = true,
                      RequestFailure* failure = nullptr);

std::string FetchPageInet(const std::string& url, int method = 0, const std::string& body = {},
                          std::string* cookies = nullptr, std::string* returnedCookies = nullptr,
                          std::string* headers = nullptr, std::string* returnedHeaders = nullptr,
                          bool noRedirect = false, std::string* bodyBytes = nullptr, const std::string& proxy = {},
                          bool mergeCookies = true, bool completeHeaders = true, bool normalizeHeaderNames = true,
                          RequestFailure* failure = nullptr);

// Name of a method index ("GET" for an index outside 0..7).
std::string MethodName(int method);

// Header block helpers. A block is "Name: value" lines separated by "\r\n".
// NormalizeHeaderNames drops lines without ":" and capitalises each
// "-"-separated part of every name ("x-requested-with" -> "X-Requested-With").
std::string NormalizeHeaderNames(const std::string& block);
std::string HeaderName(std::string_view line);   // before the first ":", trimmed; empty without ":"
std::string HeaderValue(std::string_view line);  // after the first ":", trimmed; empty without ":"

// Cookies set by a response, "a=1; b=2", from its "Set-Cookie: ..." lines.
std::string CookiesFromHeaders(const std::string& headers);
// The received cookies, then the sent ones the response did not name; cookies
// set to "deleted" are dropped: MergeCookieTexts("a=1; b=2", "b=3") == "b=3; a=1".
std::string MergeCookieTexts(const std::string& sent, const std::string& received);
std::string CookieName(std::string_view item);  // before the first "=", trimmed
// Keeps each item at its first occurrence only.
std::string RemoveDuplicateItems(const std::string& text, const std::string& delimiter);

// Address parts: host (lower case; with ":port" when withPort and the address
// names one), port (80, or 443 for https, when not named) and path with query.
std::string UrlHost(const std::string& url, bool withPort = false);
int UrlPort(const std::string& url);
std::string UrlPath(const std::string& url);

}  // namespace lanxi
