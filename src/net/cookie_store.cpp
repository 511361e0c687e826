#include "net/cookie_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/login_state.h"
#include "core/text.h"

namespace lanxi::cookie_store {
namespace {

struct Cookie {
  std::string host, path, name, value;
};

struct Store {
  std::mutex mutex;
  std::string chosenFile;  // set by SetStoreFile
  std::string loadedFile;  // file `cookies` were read from
  std::vector<Cookie> cookies;
};

Store& TheStore() {
  static Store* store = new Store;  // lives for the whole process
  return *store;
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

void LoadIfNeeded(Store& s) {
  const std::string file = s.chosenFile.empty() ? DefaultFile() : s.chosenFile;
  if (file == s.loadedFile) return;
  s.loadedFile = file;
  s.cookies.clear();
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f = SplitText(line, "\t");
    if (f.size() == 4 && !f[0].empty() && !f[2].empty()) s.cookies.push_back({f[0], f[1], f[2], f[3]});
  }
}

void Save(Store& s) {
  namespace fs = std::filesystem;
  const fs::path file(s.loadedFile);
  std::error_code ec;
  if (file.has_parent_path() && !fs::exists(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    ::chmod(file.parent_path().c_str(), 0700);
  }
  std::string text;
  for (const Cookie& c : s.cookies) text += c.host + "\t" + c.path + "\t" + c.name + "\t" + c.value + "\n";
  const std::string temp = s.loadedFile + ".tmp";
  const mode_t old = ::umask(077);
  FILE* f = std::fopen(temp.c_str(), "wb");
  ::umask(old);
  if (!f) return;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  if (std::fclose(f) != 0 || !ok) {
    std::remove(temp.c_str());
    return;
  }
  std::rename(temp.c_str(), s.loadedFile.c_str());
}

}  // namespace

void SetCookie(const std::string& url, const std::string& name, const std::string& value) {
  const std::string n = TrimAscii(name);
  if (n.empty() || !Storable(n) || !Storable(value) || Contains(n, "=")) return;
  std::string host, path;
  HostAndPath(url, &host, &path);
  if (host.empty()) return;
  const std::string folder = FolderOf(path);
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LoadIfNeeded(s);
  auto it = std::find_if(s.cookies.begin(), s.cookies.end(),
                         [&](const Cookie& c) { return c.host == host && c.path == folder && c.name == n; });
  if (value.empty()) {
    if (it == s.cookies.end()) return;
    s.cookies.erase(it);
  } else if (it != s.cookies.end()) {
    if (it->value == value) return;
    it->value = value;
  } else {
    s.cookies.push_back({host, folder, n, value});
  }
  Save(s);
}

std::string GetCookies(const std::string& url) {
  std::string host, path;
  HostAndPath(url, &host, &path);
  Store& s = TheStore();
  std::lock_guard lock(s.mutex);
  LoadIfNeeded(s);
  std::vector<const Cookie*> found;
  for (const Cookie& c : s.cookies)
    if (c.host == host && PathMatches(path, c.path)) found.push_back(&c);
  std::stable_sort(found.begin(), found.end(),
                   [](const Cookie* a, const Cookie* b) { return a->path.size() > b->path.size(); });
  std::string out;
  for (const Cookie* c : found) {
    if (!out.empty()) out += "; ";
    out += c->name + "=" + c->value;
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
