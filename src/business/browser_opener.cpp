/*
 * Sends addresses to the desktop's browser unless a test opener is set; the opener lives in a
 * function-local static guarded by its own mutex.
 */
#include "business/browser_opener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <mutex>

namespace lanxi {

namespace {

std::mutex& OpenerMutex() {
  static std::mutex m;
  return m;
}
BrowserOpener& Opener() {
  static BrowserOpener opener;
  return opener;
}

}  // namespace

bool OpenInBrowser(const std::string& url) {
  BrowserOpener opener;
  {
    std::lock_guard lock(OpenerMutex());
    // The opener is copied under the lock and called after the lock is released.
    opener = Opener();
  }
  if (opener) return opener(url);
  return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void SetBrowserOpener(BrowserOpener opener) {
  std::lock_guard lock(OpenerMutex());
  Opener() = std::move(opener);
}

}  // namespace lanxi
