/*
 * Keeps payment pages as private files. A per-user folder is checked, and tightened if needed, on
 * every use. Each page gets its own randomly named file whose name carries the writing process's
 * id, and a sweep deletes files whose process has gone. PaymentPageFile runs Write, Path and
 * Remove under one mutex, and after Remove every Write fails. OpenInBrowser passes the file's URL
 * to a replaceable opener, guarded by its own mutex, or else to the desktop.
 */
#include "business/payment_page_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lanxi {

namespace {

constexpr const char* kPrefix = "lanxi-payment-";
constexpr const char* kSuffix = ".html";

std::mutex& OpenerMutex() {
  static std::mutex m;
  return m;
}
BrowserOpener& Opener() {
  static BrowserOpener opener;
  return opener;
}

// A folder of ours: a real directory (no link), owned by this user, that only
// this user may enter. Created when missing.
bool PrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  // EEXIST lets an existing folder on to the checks below, and lstat sees a symbolic link as a
  // link, so a link is refused.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // A folder that others may read or enter is narrowed to 0700; if chmod fails, the folder is
  // refused.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string Location(QStandardPaths::StandardLocation location) {
  return QStandardPaths::writableLocation(location).toStdString();
}

// The process id in a page file's name, 0 when the name is not one of ours.
pid_t OwnerOf(const std::string& name) {
  const size_t prefix = std::strlen(kPrefix), suffix = std::strlen(kSuffix);
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0)
    return 0;
  long long pid = 0;
  size_t i = prefix;
  // Digits stop adding once pid reaches 2^31, so the long long cannot overflow.
  // "lanxi-payment-123-abc.html" gives 123, and a name without a dash after its digits gives 0.
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < (1LL << 31); ++i)
    pid = pid * 10 + (name[i] - '0');
  if (i == prefix || i >= name.size() || name[i] != '-') return 0;
  return static_cast<pid_t>(pid);
}

// Signal 0 only probes. EPERM means the process exists under another user, so its file is kept.
bool ProcessRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

std::string PaymentPageFolder() {
  // The runtime folder is private to the user and emptied at log-out; the
  // cache folder stands in where there is none.
  const std::string runtime = Location(QStandardPaths::RuntimeLocation);
  if (!runtime.empty() && PrivateFolder(runtime + "/lanxi-client")) return runtime + "/lanxi-client";
  const std::string cache = Location(QStandardPaths::GenericCacheLocation);
  if (!cache.empty() && PrivateFolder(cache + "/lanxi-client")) return cache + "/lanxi-client";
  return {};
}

int RemoveStalePaymentPages() {
  const std::string folder = PaymentPageFolder();
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t owner = OwnerOf(name);
    // Files named with this process's own id are skipped, so the pages of this run survive. Paths
    // are collected first and unlinked only after closedir, so the folder does not change during
    // the readdir loop.
    if (owner > 0 && owner != ::getpid() && !ProcessRuns(owner)) stale.push_back(folder + "/" + name);
  }
  ::closedir(dir);
  int removed = 0;
  for (const auto& path : stale) removed += ::unlink(path.c_str()) == 0 ? 1 : 0;
  return removed;
}

bool PaymentPageFile::Write(const std::string& content, std::string* error) {
  std::lock_guard lock(mutex_);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (removed_) return fail("订单已关闭");
  const std::string folder = PaymentPageFolder();
  if (folder.empty()) return fail("没有可写的文件夹");
  // A second Write replaces the earlier page: the old file is deleted before the new one is made.
  if (!path_.empty()) ::unlink(path_.c_str());
  std::string name = folder + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX" + kSuffix;
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  // mkstemps makes a new file of its own (O_EXCL, mode 0600) under a random name.
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(std::strlen(kSuffix)));
  if (fd < 0) return fail(std::strerror(errno));
  path_ = buffer.data();
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // An interrupted write is retried; a zero-byte write is treated as EIO so the loop cannot spin
    // forever.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = std::strerror(n < 0 ? errno : EIO);
      ::close(fd);
      ::unlink(path_.c_str());
      path_.clear();
      return fail(why);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(path_.c_str());
    path_.clear();
    return fail(why);
  }
  return true;
}

std::string PaymentPageFile::Path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

void PaymentPageFile::Remove() {
  std::lock_guard lock(mutex_);
  removed_ = true;
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
}

bool OpenInBrowser(const std::string& path) {
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
  BrowserOpener opener;
  {
    std::lock_guard lock(OpenerMutex());
    opener = Opener();
  }
  // The opener is copied under the lock and called without it, so an opener that calls
  // SetBrowserOpener does not deadlock.
  if (opener) return opener(url.toString(QUrl::FullyEncoded).toStdString());
  return QDesktopServices::openUrl(url);
}

void SetBrowserOpener(BrowserOpener opener) {
  std::lock_guard lock(OpenerMutex());
  Opener() = std::move(opener);
}

}  // namespace lanxi
