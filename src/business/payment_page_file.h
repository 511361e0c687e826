#pragma once
// The payment page of a web-page order (PaymentPage): a private file the
// desktop's browser opens. It lives in the user's runtime folder (else the
// cache folder) under "lanxi-client", never in the program's folder, which may
// be shared or read-only. Each order gets its own file
//   lanxi-payment-<process id>-<random>.html   (mode 0600)
// which is deleted when the order ends or is closed; files left by a process
// that died are deleted at the next start.
#include <functional>
#include <mutex>
#include <string>

namespace lanxi {

// The folder of the payment pages, created (mode 0700) when missing; empty
// when neither the runtime nor the cache folder can hold it.
std::string PaymentPageFolder();

// Deletes the page files of processes that no longer run. Returns how many.
int RemoveStalePaymentPages();

// One order's page file. Any thread; Write and Remove exclude each other, so
// a page written after the order was closed is deleted again at once.
class PaymentPageFile {
 public:
  PaymentPageFile() = default;
  PaymentPageFile(const PaymentPageFile&) = delete;
  PaymentPageFile& operator=(const PaymentPageFile&) = delete;
  ~PaymentPageFile() { Remove(); }

  // Writes `content` (the page's bytes) into a new file. False, with the
  // reason in `error`, when the file cannot be written or the page was
  // removed already.
  bool Write(const std::string& content, std::string* error);
  // The file's path; empty before Write.
  std::string Path() const;
  // Deletes the file and refuses every later Write.
  void Remove();

 private:
  mutable std::mutex mutex_;
  std::string path_;
  bool removed_ = false;
};

// Opens a local file in the desktop's default browser (GUI thread). False
// when the desktop could not open it.
bool OpenInBrowser(const std::string& path);

// Test seam: while set, OpenInBrowser hands the file's URL ("file:///...")
// to `opener` instead of the desktop. nullptr restores the desktop.
using BrowserOpener = std::function<bool(const std::string& url)>;
void SetBrowserOpener(BrowserOpener opener);

}  // namespace lanxi
