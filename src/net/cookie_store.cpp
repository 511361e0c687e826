#include "net/cookie_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "core/config.h"
#include "core/login_state.h"
#include "core/text.h"

namespace lanxi::cookie_store {
namespace {

// A cookie is known by host, folder and name.
struct Key {
  std::string host, path, name;
  bool operator<(const Key& o) const {
    if (int c = host.compare(o.host)) return c < 0;
    if (int c = path.compare(o.path)) return c < 0;
    return name < o.name;
  }
};

struct Entry {
  std::string value;
  uint64_t age = 0;  // order of first setting: smaller is older
};

struct Store {
  std::mutex mutex;
  std::string chosenFile;  // set by SetStoreFile
  std::string loadedFile;  // file `cookies` were read from
  std::map<Key, Entry> cookies;
  std::map<uint64_t, Key> byAge;
  size_t bytes = 0;  // name=value bytes held
  uint64_t nextAge = 0;
};

Store& TheStore() {
  static Store* store = new Store;  // lives for the whole process
  return *store;
}

size_t CookieBytes(const Key& k, const Entry& e) { return k.name.size() + 1 + e.value.size(); }

void Clear(Store& s) {
  s.cookies.clear();
  s.byAge.clear();
  s.bytes = 0;
}

// Sets or replaces one cookie (a replaced one keeps its age); an empty value
// removes it. True when the store changed.
bool Put(Store& s, Key key, const std::string& value) {
  const auto it = s.cookies.find(key);
  if (value.empty()) {
    if (it == s.cookies.end()) return false;
    s.bytes -= CookieBytes(it->first, it->second);
    s.byAge.erase(it->second.age);
    s.cookies.erase(it);
    return true;
  }
  if (it != s.cookies.end()) {
    if (it->second.value == value) return false;
    s.bytes = s.bytes - it->second.value.size() + value.size();
    it->second.value = value;
    return true;
  }
  Entry e{value, s.nextAge++};
  s.bytes += CookieBytes(key, e);
  s.byAge.emplace(e.age, key);
  s.cookies.emplace(std::move(key), std::move(e));
  return true;
}

// Drops the oldest cookies while the store is past its caps.
void Trim(Store& s) {
  const Limits limits = AppLimits();
  const size_t maxCount = static_cast<size_t>(std::max(1, limits.cookieCount));
  const size_t maxBytes = static_cast<size_t>(std::max(1LL, limits.cookieBytes));
  while (!s.byAge.empty() && (s.cookies.size() > maxCount || s.bytes > maxBytes)) {
    const auto oldest = s.byAge.begin();
    const auto it = s.cookies.find(oldest->second);
    if (it != s.cookies.end()) {
      s.bytes -= CookieBytes(it->first, it->second);
      s.cookies.erase(it);
    }
    s.byAge.erase(oldest);
  }
}

std::string DefaultFile() {
  const std::string root = CurrentLogin().Get().settingsRoot;
  if (!root.empty()) return root + (root.back() == '/' ? "" : "/") + "cookies.txt";
  std::string base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::string(home) + "/.local/share";
  else
    base = "/tmp";
  return base + "/lanxi-client/cookies.txt";
}

// Host (lower case, without port and user part) and path of an address.
void HostAndPath(const std::string& url, std::string* host, std::string* path) {
  std::string rest = url;
  const size_t scheme = rest.find("://");
  if (scheme != std::string::npos) rest = rest.substr(scheme + 3);
  const size_t slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  std::string p = slash == std::string::npos ? "/" : rest.substr(slash);
  if (const size_t at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    authority = authority.substr(0, authority.find(']') + 1);
  } else if (const size_t colon = authority.find(':'); colon != std::string::npos) {
    authority = authority.substr(0, colon);
  }
  p = p.substr(0, p.find_first_of("?#"));
  if (p.empty() || p.front() != '/') p = "/" + p;
  *host = ToLowerAscii(authority);
  *path = p;
}

// The folder of a request path: up to and including its last "/".
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }

bool PathMatches(const std::string& requestPath, const std::string& cookiePath) {
  return StartsWith(requestPath, cookiePath) || requestPath + "/" == cookiePath;
}

bool Storable(const std::string& s) { return s.find_first_of("\t\r\n") == std::string::npos; }

// The largest cookie file read: its lines hold host, folder and tabs besides
// the name=value bytes the cap counts.
size_t FileLimit() { return static_cast<size_t>(std::max(1LL, AppLimits().cookieBytes)) * 4; }

// Whole content of the store file; empty when it is missing, a link, not a
// regular file or larger than the limit.
std::string ReadStoreFile(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return {};
  std::string text;
  struct stat st;
  const size_t limit = FileLimit();
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) <= limit) {
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      if (text.size() + static_cast<size_t>(n) > limit) {
        text.clear();
        break;
      }
      text.append(buf, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  return text;
}

// A temporary file of Save: the store file's name + "." + six characters.
bool IsLeftoverTemp(const std::string& name, const std::string& fileName) {
  if (name.size() != fileName.size() + 7 || name.compare(0, fileName.size(), fileName) != 0 ||
      name[fileName.size()] != '.')
    return false;
  for (size_t i = fileName.size() + 1; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes temporary files that a crash during Save left beside the store file.
void RemoveLeftoverTemps(const std::string& file) {
  namespace fs = std::filesystem;
  const fs::path path(file);
  std::error_code ec;
  const std::string fileName = path.filename().string();
  fs::directory_iterator it(path.has_parent_path() ? path.parent_path() : fs::path("."), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    if (!IsLeftoverTemp(it->path().filename().string(), fileName)) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

void LoadIfNeeded(Store& s) {
  const std::string file = s.chosenFile.empty() ? DefaultFile() : s.chosenFile;
  if (file == s.loadedFile) return;
  s.loadedFile = file;
  Clear(s);
  RemoveLeftoverTemps(file);
  const std::string text = ReadStoreFile(file);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> f = SplitText(std::string_view(text).substr(pos, end - pos), "\t");
    if (f.size() == 4 && !f[0].empty() && !f[2].empty())
      Put(s, Key{std::move(f[0]), std::move(f[1]), std::move(f[2])}, f[3]);
    pos = end + 1;
  }
  Trim(s);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void Save(Store& s) {
  namespace fs = std::filesystem;
  const fs::path file(s.loadedFile);
  std::error_code ec;
  if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
  }
  // Oldest first, so that the file keeps the order cookies were set in.
  std::string text;
  for (const auto& [age, key] : s.byAge) {
    const auto it = s.cookies.find(key);
    if (it == s.cookies.end()) continue;
    text += key.host + "\t" + key.path + "\t" + key.name + "\t" + it->second.value + "\n";
  }
  std::string temp = s.loadedFile + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());  // mode 0600, never an existing file or link
  if (fd < 0) return;
  bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), s.loadedFile.c_str()) != 0) ::unlink(temp.c_str());
}

}  // namespace

void SetCookies(const std::string& url, const std::vector<std::pair<std::string, std::string>>& cookies) {
  std::string host, path;
  HostAndPath(url, &host, &path);
  if (host.empty()) return;
  const std::string folder = FolderOf(path);
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LoadIfNeeded(s);
  bool changed = false;
  for (const auto& [name, value] : cookies) {
    const std::string n = TrimAscii(name);
    if (n.empty() || !Storable(n) || !Storable(value) || Contains(n, "=")) continue;
    if (Put(s, Key{host, folder, n}, value)) changed = true;
  }
  if (!changed) return;
  Trim(s);
  Save(s);
}

void SetCookie(const std::string& url, const std::string& name, const std::string& value) {
  SetCookies(url, {{name, value}});
}

std::string GetCookies(const std::string& url) {
  std::string host, path;
  HostAndPath(url, &host, &path);
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LoadIfNeeded(s);
  struct Found {
    const std::string* path;
    uint64_t age;
    const std::string* name;
    const std::string* value;
  };
  std::vector<Found> found;
  // The cookies of one host lie side by side in the ordered map.
  for (auto it = s.cookies.lower_bound(Key{host, {}, {}}); it != s.cookies.end() && it->first.host == host; ++it)
    if (PathMatches(path, it->first.path)) found.push_back({&it->first.path, it->second.age, &it->first.name, &it->second.value});
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.path->size() != b.path->size()) return a.path->size() > b.path->size();
    return a.age < b.age;
  });
  std::string out;
  for (const Found& f : found) {
    if (!out.empty()) out += "; ";
    out += *f.name + "=" + *f.value;
  }
  return out;
}

void SetStoreFile(const std::string& path) {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  s.chosenFile = path;
}

std::string StoreFile() {
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  return s.chosenFile.empty() ? DefaultFile() : s.chosenFile;
}

}  // namespace lanxi::cookie_store
