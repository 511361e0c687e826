#pragma once
// Opening an address in the desktop's default browser, with a seam for tests.
#include <functional>
#include <string>

namespace lanxi {

// Hands `url` to the desktop's default browser (GUI thread). False when the
// desktop could not start one.
bool OpenInBrowser(const std::string& url);

// Test seam: while set, OpenInBrowser hands the address to `opener` instead
// of the desktop (a stand-in browser). nullptr restores the desktop.
using BrowserOpener = std::function<bool(const std::string& url)>;
void SetBrowserOpener(BrowserOpener opener);

}  // namespace lanxi
