// The shared cookie store: one file write per response, caps that drop the
// oldest cookies, and a store file that cannot be turned against the client.
#include "net/cookie_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>

#include "core/config.h"
#include "net/web_request.h"
#include "tests/net/http_test_server.h"

namespace lanxi {
namespace {

namespace fs = std::filesystem;
using testing::Enc;
using testing::TempDir;
using testing::TestServer;

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points the store at a file for one test and back at the default after it.
struct StoreFileGuard {
  explicit StoreFileGuard(const std::string& file) { cookie_store::SetStoreFile(file); }
  ~StoreFileGuard() { cookie_store::SetStoreFile({}); }
};

struct ConfigGuard {
  Config saved = AppConfig();
  ~ConfigGuard() { SetAppConfig(saved); }
};

// A response that sets three cookies replaces the store file once.
TEST(CookieStore, OneFileWritePerResponse) {
  TempDir dir;
  const std::string file = dir.path + "/cookies.txt";
  StoreFileGuard store(file);
  TestServer server;
  WebRequest r;
  r.SetCookieMode(2);
  r.Open("GET", server.Url("/x"));  // loads the (empty) store before the watch starts
  r.Send();

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.path.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
  r.Open("GET", server.Url("/r?c=" + Enc("a=1") + "&c=" + Enc("b=2") + "&c=" + Enc("c=3")));
  r.Send();
  EXPECT_EQ(FileText(file), "127.0.0.1\t/\ta\t1\n127.0.0.1\t/\tb\t2\n127.0.0.1\t/\tc\t3\n");
  int replaced = 0;
  alignas(inotify_event) char buf[4096];
  for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
    for (char* p = buf; p < buf + n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(p);
      if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "cookies.txt") ++replaced;
      p += sizeof(inotify_event) + e->len;
    }
  ::close(watch);
  EXPECT_EQ(replaced, 1) << "the store file was written once per cookie, not once per response";
}

// Past the count or the byte cap the oldest cookies go; a replaced cookie
// keeps its age.
TEST(CookieStore, CapsDropTheOldest) {
  TempDir dir;
  StoreFileGuard store(dir.path + "/cookies.txt");
  ConfigGuard guard;
  Config config = AppConfig();
  config.limits.cookieCount = 3;
  SetAppConfig(config);
  cookie_store::SetCookies("http://h/", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  cookie_store::SetCookie("http://other/", "d", "4");
  EXPECT_EQ(cookie_store::GetCookies("http://h/"), "b=2; c=3");
  cookie_store::SetCookie("http://h/", "b", "22");
  cookie_store::SetCookie("http://h/", "e", "5");
  EXPECT_EQ(cookie_store::GetCookies("http://h/"), "c=3; e=5") << "b, replaced but still the oldest, goes";
  EXPECT_EQ(cookie_store::GetCookies("http://other/"), "d=4");

  config.limits.cookieCount = 100;
  config.limits.cookieBytes = 12;  // "name=value" bytes
  SetAppConfig(config);
  cookie_store::SetCookie("http://h/", "long", "1234567");  // 12 bytes: c, d and e go
  EXPECT_EQ(cookie_store::GetCookies("http://h/"), "long=1234567");
  EXPECT_EQ(cookie_store::GetCookies("http://other/"), "");
}

// A store file that is a link, a FIFO, a folder or too large is not read (the
// store starts empty) and never written through; leftover temporary files of
// an interrupted write are removed when the store is loaded.
TEST(CookieStore, HostileStoreFiles) {
  const std::string line = "h\t/\tsid\tstolen\n";
  const struct {
    const char* name;
    std::function<void(const std::string& file, const std::string& dir)> plant;
  } cases[] = {
      {"symlink", [&](const std::string& f, const std::string& d) {
         std::ofstream(d + "/elsewhere") << line;
         ASSERT_EQ(::symlink((d + "/elsewhere").c_str(), f.c_str()), 0);
       }},
      {"FIFO", [](const std::string& f, const std::string&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"too large", [&](const std::string& f, const std::string&) {
         std::ofstream out(f);
         out << line;
         out << std::string(static_cast<size_t>(AppLimits().cookieBytes) * 4, '#');
       }},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string file = dir.path + "/cookies.txt";
    c.plant(file, dir.path);
    StoreFileGuard store(file);
    auto got = std::async(std::launch::async, [] { return cookie_store::GetCookies("http://h/"); });
    if (got.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": loading the store hangs";
      const int unblock = ::open(file.c_str(), O_WRONLY | O_NONBLOCK);
      got.wait();
      if (unblock >= 0) ::close(unblock);
    }
    EXPECT_EQ(got.get(), "") << c.name;
    cookie_store::SetCookie("http://h/", "new", "1");
    EXPECT_EQ(cookie_store::GetCookies("http://h/"), "new=1") << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(file.c_str(), &st), 0) << c.name;
    EXPECT_TRUE(S_ISREG(st.st_mode)) << c.name << ": the planted file is replaced, not written through";
    if (fs::exists(dir.path + "/elsewhere")) EXPECT_EQ(FileText(dir.path + "/elsewhere"), line) << c.name;
  }

  TempDir dir;
  const std::string file = dir.path + "/cookies.txt";
  std::ofstream(file) << line;
  std::ofstream(file + ".Ab12Cd") << "half";
  std::ofstream(file + ".bak") << "mine";
  StoreFileGuard store(file);
  EXPECT_EQ(cookie_store::GetCookies("http://h/"), "sid=stolen") << "a sound store file is read";
  EXPECT_FALSE(fs::exists(file + ".Ab12Cd"));
  EXPECT_TRUE(fs::exists(file + ".bak"));
}

}  // namespace
}  // namespace lanxi
