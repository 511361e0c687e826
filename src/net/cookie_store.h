#pragma once
// The per-user cookie store shared by every request object of the process
// that asks for it (cookie mode 2 of WebRequest, and FetchPageInet when it is
// given no cookies). Cookies belong to a host (without port) and a path: a
// cookie set for "http://h/a/b" is sent to every address on "h" below "/a/".
// The store is kept in one file of the client's data folder, written once
// after each change (folder 0700, file 0600: a temporary file synced to disk,
// then renamed over it), and read on first use. The file is opened without
// following a link or blocking and must be a regular file no larger than four
// times the cookieBytes setting; otherwise the store starts empty.
//
// Cookies are found by host in logarithmic time. The store holds at most the
// `[limits] cookieCount` cookies and cookieBytes bytes of name=value; past
// either, the oldest go.
#include <string>
#include <utility>
#include <vector>

namespace lanxi::cookie_store {

// Sets (or replaces) a cookie for the host and folder of `url`. An empty value
// removes the cookie.
void SetCookie(const std::string& url, const std::string& name, const std::string& value);
// The same for several cookies of one response: the file is written once.
void SetCookies(const std::string& url, const std::vector<std::pair<std::string, std::string>>& cookies);

// The cookies to send to `url`, as "a=1; b=2" (longer paths first, then in
// the order they were set); empty text when there are none.
std::string GetCookies(const std::string& url);

// The file the store lives in. Empty (the default) picks
// <settingsRoot>/cookies.txt when the running client has a settings root,
// else $XDG_DATA_HOME (or ~/.local/share) + "/lanxi-client/cookies.txt".
void SetStoreFile(const std::string& path);
std::string StoreFile();

}  // namespace lanxi::cookie_store
