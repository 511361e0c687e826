// Requests against servers that misbehave on purpose: replies that never end,
// a reply announced as 100 GB, one that trickles a byte at a time, headers
// that never end, and redirects that cross hosts. Every case must end in
// bounded time and memory with a failure that says why.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <future>
#include <random>
#include <string>

#include "core/config.h"
#include "net/cookie_jar.h"
#include "net/fetch_page.h"
#include "net/web_request.h"
#include "tests/net/http_test_server.h"
#include "tests/net/misbehaving_server.h"

namespace lanxi {
namespace {

using testing::Enc;
using testing::MisbehavingServer;
using testing::TestServer;
using Mode = MisbehavingServer::Mode;
using Clock = std::chrono::steady_clock;

// Peak resident memory of this test process so far, in MB.
long PeakMegabytes() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}

// Runs `send` with a watchdog: a request that does not end within `limit`
// is aborted (so the test itself never hangs) and reported.
template <typename Send>
long long TimedSend(WebRequest& r, std::chrono::seconds limit, const std::string& what, Send send) {
  const auto start = Clock::now();
  auto done = std::async(std::launch::async, send);
  if (done.wait_for(limit) != std::future_status::ready) {
    ADD_FAILURE() << what << ": the request did not end within " << limit.count() << " s";
    r.Abort();
  }
  done.wait();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Restores the process configuration when a test changed it.
struct ConfigGuard {
  Config saved = AppConfig();
  ~ConfigGuard() { SetAppConfig(saved); }
};

// The application's request sequence against replies that never end (or
// claim 100 GB) stops at the reply limit with "回复过大" and an empty body,
// having taken in little more than the limit.
TEST(HostileInput, EndlessRepliesStopAtTheBodyLimit) {
  const long long limit = AppLimits().replyBytes;
  ASSERT_EQ(limit, 16LL << 20) << "default reply limit";
  const struct {
    const char* name;
    Mode mode;
  } cases[] = {
      {"endless body", Mode::kEndlessBody},
      {"endless chunked body", Mode::kEndlessChunked},
      {"100 GB Content-Length", Mode::kHugeLength},
  };
  for (const auto& c : cases) {
    MisbehavingServer server(c.mode);
    WebRequest r;
    // Time-outs long enough that only the size limit can end these requests.
    r.SetTimeouts(15000, 15000, 15000, 15000);
    r.Open("GET", server.Url());
    TimedSend(r, std::chrono::seconds(60), c.name, [&] { r.Send(); });
    EXPECT_EQ(r.LastError(), HttpTransport::kReplyTooLarge) << c.name;
    EXPECT_EQ(r.LastFailure(), FailureKind::kReplyTooLarge) << c.name;
    EXPECT_EQ(r.ResponseBodyText(), "") << c.name;
    EXPECT_EQ(r.Status(), 0) << c.name;
    // The server's count includes what sat in the socket buffers when the
    // client hung up.
    EXPECT_LT(server.BytesSent(), limit + (32LL << 20)) << c.name << ": the client read past its limit";
  }
  // An unbounded reader would have taken in the servers' 512 MB safety cap.
  EXPECT_LT(PeakMegabytes(), 400) << "peak memory of the test process";
}

// Headers too large for the client, endless ones or a single 10 MB line
// (past libcurl's own cap on one header), fail as a reply that is too large:
// the user reads "服务器回复过大", never an out-of-memory text.
TEST(HostileInput, HeadersTooLargeFail) {
  for (Mode mode : {Mode::kEndlessHeaders, Mode::kGiantHeader}) {
    const char* name = mode == Mode::kEndlessHeaders ? "endless headers" : "one 10 MB header";
    MisbehavingServer server(mode);
    WebRequest r;
    r.SetTimeouts(15000, 15000, 15000, 15000);
    r.Open("GET", server.Url());
    TimedSend(r, std::chrono::seconds(60), name, [&] { r.Send(); });
    EXPECT_EQ(r.Status(), 0) << name;
    EXPECT_EQ(r.GetAllResponseHeaders(), "") << name;
    EXPECT_EQ(r.LastFailure(), FailureKind::kReplyTooLarge) << name << ": " << r.LastError();
    EXPECT_LT(server.BytesSent(), (16LL << 20) + (32LL << 20)) << name;
  }
}

// The limit comes from the replyBytes setting; a body of exactly the limit
// passes. A transfer given its own limit (the update download) uses that.
TEST(HostileInput, BodyLimitSettingAndBoundary) {
  ConfigGuard guard;
  Config config = AppConfig();
  config.limits.replyBytes = 1000;
  SetAppConfig(config);
  TestServer server;
  const struct {
    const char* name;
    size_t size;
    long long ownLimit;
    bool ok;
  } cases[] = {
      {"at the limit", 1000, 0, true},
      {"one byte past", 1001, 0, false},
      {"own larger limit", 3000, 5000, true},
      {"past its own limit", 5001, 5000, false},
  };
  for (const auto& c : cases) {
    const std::string body(c.size, 'b');
    HttpTransport t;
    if (c.ownLimit) t.SetBodyLimit(c.ownLimit);
    t.SetTimeouts(5000, 5000, 5000, 5000);
    t.Open("GET", server.Url("/r?b=" + body));
    t.Send();
    if (c.ok) {
      EXPECT_EQ(t.Status(), 200) << c.name << ": " << t.LastError();
      EXPECT_EQ(t.ResponseBody(), body) << c.name;
    } else {
      EXPECT_EQ(t.LastError(), HttpTransport::kReplyTooLarge) << c.name;
      EXPECT_EQ(t.ResponseBody(), "") << c.name;
      EXPECT_EQ(t.Status(), 0) << c.name;
    }
  }
  // The one-shot page fetch goes through the same limit.
  int status = -1;
  EXPECT_EQ(FetchPage(server.Url("/r?b=" + std::string(1001, 'p')), 0, {}, nullptr, nullptr, nullptr, nullptr,
                      &status),
            "");
  EXPECT_EQ(status, 0);
}

// A server that sends a byte every half second resets the silence time-out
// each time; the whole-request deadline (the sum of the four time-outs, or
// an explicit one) still ends the request in time.
TEST(HostileInput, TricklingReplyEndsAtTheDeadline) {
  {
    MisbehavingServer server(Mode::kTrickle);
    WebRequest r;
    r.SetTimeouts(800, 800, 800, 800);  // 3200 ms in all; a byte comes every 500 ms
    r.Open("GET", server.Url());
    const long long ms = TimedSend(r, std::chrono::seconds(30), "trickle", [&] { r.Send(); });
    EXPECT_GE(ms, 3000) << "ended before its deadline: " << r.LastError();
    EXPECT_LT(ms, 10000) << "the deadline did not end the request";
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.ResponseBodyText(), "");
    EXPECT_NE(r.LastError().find("timed out"), std::string::npos) << r.LastError();
    EXPECT_EQ(r.LastFailure(), FailureKind::kTimedOut);
  }
  {
    MisbehavingServer server(Mode::kTrickle);
    HttpTransport t;
    t.SetTimeouts(10000, 10000, 10000, 10000);
    t.SetDeadline(1000);
    t.Open("GET", server.Url());
    const auto start = Clock::now();
    t.Send();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(ms, 8000) << "explicit deadline ignored";
    EXPECT_NE(t.LastError().find("timed out"), std::string::npos) << t.LastError();
  }
}

// Cookies a host sets are sent back only to that host on a redirect chain;
// cookies the caller put in the jar go everywhere.
TEST(HostileInput, CookiesStayWithTheirHostAcrossRedirects) {
  TestServer server;
  const std::string port = std::to_string(server.Port());
  const std::string back = "http://127.0.0.1:" + port + "/end";
  const std::string other = "http://localhost:" + port + "/r?c=" + Enc("theirs=2") + "&s=302&l=" + Enc(back);
  const std::string first = "/r?c=" + Enc("sid=1") + "&s=302&l=" + Enc(other);
  WebRequest r;
  r.SetCookieMode(1);
  r.Cookies(std::string("hand=0"));
  r.Open("GET", server.Url(first));
  r.Send();
  EXPECT_EQ(r.Status(), 200) << r.LastError();
  const auto seen = server.Seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].Header("Cookie"), "hand=0");
  EXPECT_EQ(seen[1].Header("Cookie"), "hand=0") << "127.0.0.1's cookie went to localhost";
  EXPECT_EQ(seen[2].Header("Cookie"), "hand=0; sid=1") << "localhost's cookie went to 127.0.0.1";
  EXPECT_EQ(r.Cookies(), "hand=0; sid=1; theirs=2") << "the jar itself holds every cookie";
}

// The jar keeps at most the configured count and bytes; the oldest go, and
// lookups stay right after evictions and replacements.
TEST(HostileInput, CookieJarCapsDropTheOldest) {
  CookieJar jar;
  jar.SetCaps(3, 1000);
  for (const char* piece : {"a=1", "b=2", "c=3", "d=4"}) jar.Put(piece, "h");
  EXPECT_EQ(jar.Text(), "; b=2; c=3; d=4; ");
  EXPECT_EQ(jar.Find("a"), nullptr);
  jar.Put("b=22", "h");  // a replaced cookie keeps its place (and its age)
  jar.Put("e=5", "h");
  EXPECT_EQ(jar.Text(), "; c=3; d=4; e=5; ");
  EXPECT_EQ(jar.TextLength(), jar.Text().size());

  jar.SetCaps(100, 12);  // bytes of the items: "c=3d=4e=5" is 9
  jar.Put("long=12345", "h");
  EXPECT_EQ(jar.Text(), "; long=12345; ");
  ASSERT_NE(jar.Find("long"), nullptr);
  EXPECT_EQ(*jar.Find("long"), "long=12345");
  EXPECT_EQ(jar.Find("e"), nullptr);

  // A jar text with a repeated name: the first one is found; once it is
  // removed the next one is.
  jar.SetCaps(100, 1000);
  jar.Assign("; x=1; y=2; x=3; ");
  EXPECT_EQ(*jar.Find("x"), "x=1");
  EXPECT_TRUE(jar.Remove("x"));
  EXPECT_EQ(*jar.Find("x"), "x=3");
  EXPECT_EQ(jar.Text(), "; y=2; x=3; ");

  // The caps come from the settings.
  ConfigGuard guard;
  Config config = AppConfig();
  config.limits.cookieCount = 2;
  SetAppConfig(config);
  WebRequest r;
  r.SetCookieMode(1);
  r.Cookies(std::string("a=1; b=2; c=3"));
  EXPECT_EQ(r.Cookies(), "b=2; c=3");
}

// The jar's text behaviour is the plain text jar's: a cookie is found by
// searching the text for "; " + name + "=" and runs to the next "; ". Random
// jar texts and operations must give the same texts and lookups.
struct TextJar {
  std::string text = "; ";
  size_t FindHeld(const std::string& name, size_t* end) const {
    const size_t pos = text.find("; " + name + "=");
    if (pos == std::string::npos) return pos;
    const size_t next = text.find("; ", pos + 2);
    *end = next == std::string::npos ? text.size() : next;
    return pos;
  }
  void Put(const std::string& piece) {
    size_t end = 0;
    const size_t pos = FindHeld(piece.substr(0, piece.find('=')), &end);
    if (pos == std::string::npos)
      text += piece + "; ";
    else
      text.replace(pos + 2, end - pos - 2, piece);
  }
  void Remove(const std::string& name) {
    size_t end = 0;
    const size_t pos = FindHeld(name, &end);
    if (pos != std::string::npos) text.erase(pos, end - pos);
  }
  std::string Find(const std::string& name) const {
    size_t end = 0;
    const size_t pos = FindHeld(name, &end);
    return pos == std::string::npos ? "<none>" : text.substr(pos + 2, end - pos - 2);
  }
};

TEST(HostileInput, CookieJarBehavesAsTheTextJar) {
  std::mt19937 random(20261213);
  const auto pick = [&](const char* alphabet, int maxLength) {
    std::string out;
    const int length = static_cast<int>(random() % static_cast<unsigned>(maxLength + 1));
    const size_t n = std::char_traits<char>::length(alphabet);
    for (int i = 0; i < length; ++i) out += alphabet[random() % n];
    return out;
  };
  for (int round = 0; round < 3000; ++round) {
    // A jar text as WebRequest::Cookies(text) makes it: "; " in front, "; " at the end.
    std::string text = pick("ab=; x", 12);
    std::string jarText = text.rfind("; ", 0) == 0 ? text : "; " + text;
    if (jarText.size() < 2 || jarText.compare(jarText.size() - 2, 2, "; ") != 0)
      jarText += jarText.back() == ';' ? " " : "; ";
    TextJar expected;
    expected.text = jarText;
    CookieJar jar;
    jar.Assign(jarText);
    ASSERT_EQ(jar.Text(), expected.text) << "assign " << jarText;
    for (int op = 0; op < 8; ++op) {
      const std::string name = pick("abx ", 2);
      const std::string what = "round " + std::to_string(round) + " op " + std::to_string(op) + " on '" +
                               expected.text + "' name '" + name + "'";
      switch (random() % 3) {
        case 0: {
          const std::string piece = name + "=" + pick("ab=x", 3);
          expected.Put(piece);
          jar.Put(piece, "");
          break;
        }
        case 1:
          expected.Remove(name);
          jar.Remove(name);
          break;
        default:
          break;
      }
      ASSERT_EQ(jar.Text(), expected.text) << what;
      ASSERT_EQ(jar.TextLength(), expected.text.size()) << what;
      const std::string* held = jar.Find(name);
      ASSERT_EQ(held ? *held : "<none>", expected.Find(name)) << what;
    }
  }
}

}  // namespace
}  // namespace lanxi
