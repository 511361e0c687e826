/*
 * Drives WebRequest through real exchanges with the loopback test servers, then compares what the
 * server recorded (method, target, headers, body) with what the object reports (status, body
 * bytes, headers, cookies, error text and failure kind). A request runs as Open, optional setters,
 * Send, then the readers. A new Open drops the caller's user agent and the last failure. The
 * cookie tests depend on the mode: in mode 1 the object keeps a jar and follows redirects itself,
 * and in mode 2 it uses the shared cookie_store file. The process-wide settings, the store file
 * and the extra CA file, are reset by the tests that change them.
 */
#include "net/web_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <sstream>

#include "core/text.h"
#include "net/cookie_store.h"
#include "tests/net/http_test_server.h"

namespace lanxi {
namespace {

using testing::SilentServer;
using testing::TempDir;
using testing::TestServer;
using testing::Enc;

// The user agent the tests expect whenever the caller sets none.
constexpr const char* kUa = "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.2)";
// The Content-Type the tests expect for any body sent without one, and for a POST without a body.
constexpr const char* kForm = "application/x-www-form-urlencoded";

// The application's own sequence against a live server.
TEST(WebRequest, ApplicationSequenceReturnsRawBytes) {
  TestServer server;
  WebRequest r;
  // Four time-outs; the silent-server test shows they count milliseconds.
  r.SetTimeouts(3000, 3000, 3000, 3000);
  r.Open("GET", server.Url("/gbk"));
  // Send returns 1 here and also for the refused connection further down, so the outcome is read
  // from Status and LastError, not from the return value.
  EXPECT_EQ(r.Send(), 1);
  // The body comes back as received, with no decoding from the gbk charset the server announces.
  EXPECT_EQ(r.ResponseBodyText(), "\xD6\xD0\xCE\xC4") << r.LastError();
  EXPECT_EQ(r.Status(), 200);
  EXPECT_EQ(r.StatusText(), "OK");
  EXPECT_EQ(r.LastError(), "");
  // The lower-case name still finds Content-Type, while the full header text keeps the server's
  // spelling and its CRLF line ends.
  EXPECT_EQ(r.GetResponseHeader("content-type"), "text/plain; charset=gbk");
  EXPECT_NE(r.GetAllResponseHeaders().find("Content-Type: text/plain; charset=gbk\r\n"), std::string::npos)
      << r.GetAllResponseHeaders();
}

TEST(WebRequest, ManyThreadsEachWithTheirOwnInstance) {
  TestServer server;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  // Eight threads of ten requests, each request with a fresh object, must give 80 intact bodies.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        WebRequest r;
        r.SetTimeouts(3000, 3000, 3000, 3000);
        r.Open("GET", server.Url("/gbk"));
        r.Send();
        if (r.ResponseBodyText() == "\xD6\xD0\xCE\xC4") ++good;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(good.load(), 80);
}

TEST(WebRequest, OpenAddressRules) {
  struct Case {
    const char* given;
    const char* opened;
  } cases[] = {
      {"host:82/x", "http://host:82/x"},
      {"HTTPS://h/", "HTTPS://h/"},
      {"http://a/b", "http://a/b"},
      {"", "http://"},
      {"ftp://a/b", "http://ftp://a/b"},
  };
  for (const Case& c : cases) {
    WebRequest r;
    r.Open("GET", c.given);
    EXPECT_EQ(r.url(), c.opened) << "address '" << c.given << "'";
  }
}

// Default headers, the caller's own headers and the flags a new Open clears.
TEST(WebRequest, DefaultHeaders) {
  TestServer server;
  struct Case {
    const char* name;
    const char* method;
    bool withBody;
    const char* userAgent;  // set by the caller before Send, or nullptr
    std::string wantUa;
    std::string wantType;
  } cases[] = {
      {"GET", "GET", false, nullptr, kUa, "<none>"},
      {"post without body", "post", false, nullptr, kUa, kForm},
      {"GET with empty body", "GET", true, nullptr, kUa, kForm},
      {"own user agent", "GET", false, "x", "x", "<none>"},
  };
  for (const Case& c : cases) {
    WebRequest r;
    r.Open(c.method, server.Url("/r"));
    if (c.userAgent) r.SetUserAgent(std::string(c.userAgent));
    // An empty string still counts as a body and brings the form Content-Type, even on a GET;
    // Send() with no argument sends no body.
    if (c.withBody)
      r.Send(std::string());
    else
      r.Send();
    const auto seen = server.Last();
    EXPECT_EQ(r.Status(), 200) << c.name << ": " << r.LastError();
    // The method is sent in upper case, so "post" arrives as POST.
    EXPECT_EQ(seen.method, ToUpperAscii(c.method)) << c.name;
    EXPECT_EQ(seen.Header("User-Agent"), c.wantUa) << c.name;
    EXPECT_EQ(seen.Header("Content-Type"), c.wantType) << c.name;
    EXPECT_EQ(seen.Header("Expect"), "<none>") << c.name;
  }
  // A new Open forgets the caller's user agent.
  WebRequest r;
  r.Open("GET", server.Url("/r"));
  r.SetUserAgent(std::string("x"));
  r.Send();
  // The second Open drops the user agent set for the first request, so the default comes back.
  r.Open("GET", server.Url("/r"));
  r.Send();
  EXPECT_EQ(server.Last().Header("User-Agent"), kUa);
  // Header block parsing and the setters.
  r.Open("POST", server.Url("/r"));
  // The block is split on CRLF and spaces after the colon are dropped. The last line needs no
  // CRLF, and a Content-Type given here replaces the form default.
  r.SetRequestHeaders("X-A:  1\r\nContent-Type: text/plain\r\nX-B:2");
  r.SetForwardedFor("1.2.3.4");
  r.SetReferer();
  r.Send("body");
  const auto seen = server.Last();
  EXPECT_EQ(seen.Header("X-A"), "1");
  EXPECT_EQ(seen.Header("X-B"), "2");
  EXPECT_EQ(seen.Header("Content-Type"), "text/plain");
  // The test expects SetForwardedFor to send its address in a VIA header.
  EXPECT_EQ(seen.Header("VIA"), "1.2.3.4");
  // SetReferer with no argument sends the request's own address.
  EXPECT_EQ(seen.Header("Referer"), server.Url("/r"));
  EXPECT_EQ(seen.body, "body");
  // The test server records the body of a GET too, so the tests that expect a
  // GET without body can fail.
  r.Open("GET", server.Url("/r"));
  r.Send("body");
  // The test server reports a GET body it did not read through this placeholder text.
  EXPECT_EQ(server.Last().body, "<unread body of 4 bytes>");
}

// A server that accepts but never answers ends the request within the
// time-out; so does one that never reads the body; Abort ends an
// asynchronous request at once.
TEST(WebRequest, SilentServerEndsWithinTimeout) {
  SilentServer silent;
  struct Case {
    const char* name;
    size_t bodySize;
    const char* errorWord;
  } cases[] = {{"no answer", 0, "response"}, {"body never read", 64 << 20, "sending"}};
  for (const Case& c : cases) {
    WebRequest r;
    // With every time-out at 400 ms, the two cases stall in different phases. With no body the
    // wait for the answer runs out. With 64 MB the silent server never reads, so the socket
    // buffers fill and sending runs out. Each error text names its phase.
    r.SetTimeouts(400, 400, 400, 400);
    r.Open("POST", silent.Url());
    const auto start = std::chrono::steady_clock::now();
    // Send runs on another thread, so a request that ignores its time-outs is caught by the
    // 5-second wait and cut with Abort rather than hanging the test.
    auto sent = std::async(std::launch::async, [&] { r.Send(std::string(c.bodySize, 'x')); });
    if (sent.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      ADD_FAILURE() << c.name << ": the request did not end within its time-outs";
      r.Abort();
    }
    sent.wait();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The lower bound shows the time-out was actually waited for; the upper bound shows it was not
    // stretched.
    EXPECT_GE(ms, 350) << c.name;
    EXPECT_LT(ms, 2500) << c.name;
    EXPECT_EQ(r.Status(), 0) << c.name;
    EXPECT_EQ(r.ResponseBodyText(), "") << c.name;
    EXPECT_NE(r.LastError().find(c.errorWord), std::string::npos) << c.name << ": " << r.LastError();
    EXPECT_EQ(r.LastFailure(), FailureKind::kTimedOut) << c.name;
  }
  WebRequest r;
  // The third argument makes the request asynchronous: Send returns at once, and a zero wait
  // reports false while the server stays silent.
  r.Open("GET", silent.Url(), true);
  r.Send();
  EXPECT_FALSE(r.WaitForResponse(0));
  // Abort ends the pending request, which then reads as failed with status 0 and the aborted kind.
  r.Abort();
  EXPECT_TRUE(r.WaitForResponse(2));
  EXPECT_EQ(r.Status(), 0);
  EXPECT_NE(r.LastError(), "");
  EXPECT_EQ(r.LastFailure(), FailureKind::kAborted);
}

TEST(WebRequest, FailedRequestReadsEmpty) {
  int port;
  {
    // The server is destroyed at the end of this block, so its port refuses the connection that
    // follows.
    TestServer gone;
    port = gone.Port();
  }
  WebRequest r;
  r.SetTimeouts(2000, 2000, 2000, 2000);
  r.Open("GET", "127.0.0.1:" + std::to_string(port) + "/r");
  EXPECT_EQ(r.Send(), 1);
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.ResponseBody(), "");
  EXPECT_EQ(r.GetAllResponseHeaders(), "");
  EXPECT_NE(r.LastError(), "");
  EXPECT_EQ(r.LastFailure(), FailureKind::kRefused);
}

TEST(WebRequest, AsynchronousRequest) {
  TestServer server;
  WebRequest r;
  r.Open("GET", server.Url("/gbk"), true);
  r.Send();
  EXPECT_TRUE(r.WaitForResponse(5));
  EXPECT_EQ(r.Status(), 200) << r.LastError();
  EXPECT_EQ(r.ResponseBody(), "\xD6\xD0\xCE\xC4");
}

// Cookie mode 1: the object follows redirects itself and sees the cookies of every hop.
TEST(WebRequest, RedirectChainCarriesCookiesOnEveryHop) {
  TestServer server;
  WebRequest r;
  r.SetCookieMode(1);
  r.Cookies(std::string("s=0"));
  r.Open("GET", server.Url("/chain/3"));
  r.Send();
  EXPECT_EQ(r.Status(), 200) << r.LastError();
  EXPECT_EQ(r.ResponseBodyText(), "end");
  // Each hop sets one cookie, and the jar lists them in order of arrival after the caller's s=0.
  // Every hop's request carries all the cookies gathered so far.
  EXPECT_EQ(r.Cookies(), "s=0; h3=1; h2=1; h1=1; last=1");
  EXPECT_EQ(r.redirectCount(), 0);
  const auto seen = server.Seen();
  const char* wantCookie[] = {"s=0", "s=0; h3=1", "s=0; h3=1; h2=1", "s=0; h3=1; h2=1; h1=1"};
  // Four requests, from /chain/3 down to /chain/0.
  ASSERT_EQ(seen.size(), 4u);
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].target, "/chain/" + std::to_string(3 - i));
    EXPECT_EQ(seen[i].Header("Cookie"), wantCookie[i]) << "hop " << i;
  }
}

TEST(WebRequest, DeletionMarkerKeptOnFirstResponseRemovedOnHop) {
  TestServer server;
  // The percent-encoded query asks the server to set a=deleted.
  const std::string deleting = "/r?c=a%3Ddeleted";
  struct Case {
    const char* name;
    std::string path;
    std::string jar;
  } cases[] = {
      {"first response (keep 1)", deleting, "a=1; b=2"},
      {"redirect hop (keep 0)", "/r?s=302&l=" + Enc(deleting), "b=2"},
  };
  for (const Case& c : cases) {
    WebRequest r;
    r.SetCookieMode(1);
    r.Cookies(std::string("a=1; b=2"));
    r.Open("GET", server.Url(c.path));
    r.Send();
    EXPECT_EQ(r.Status(), 200) << c.name << ": " << r.LastError();
    // On the direct response the "deleted" value leaves a=1 in the jar; on a redirect hop it
    // removes a.
    EXPECT_EQ(r.Cookies(), c.jar) << c.name;
  }
  // Later headers for the same name win.
  WebRequest r;
  r.SetCookieMode(1);
  // Two Set-Cookie headers for a: first "a=1; path=/", then "a=2".
  r.Open("GET", server.Url("/r?c=a%3D1%3B%20path%3D/&c=a%3D2"));
  r.Send();
  // The jar keeps the later value and stores its entries between "; " delimiters. ResponseCookies
  // lists every name=value of the response without attributes, and ResponseCookie returns the
  // first value for a name.
  EXPECT_EQ(r.cookieJar(), "; a=2; ");
  EXPECT_EQ(r.ResponseCookies(), "a=1; a=2");
  EXPECT_EQ(r.ResponseCookie("a"), "1");
}

TEST(WebRequest, TwentyFirstRedirectIsNotFollowedAndFails) {
  TestServer server;
  WebRequest r;
  r.SetCookieMode(1);
  r.Open("GET", server.Url("/loop/0"));
  r.Send();
  // The first request plus twenty followed redirects makes 21 requests; the redirect answered by
  // /loop/20 is not followed.
  EXPECT_EQ(server.Seen().size(), 21u);
  EXPECT_EQ(server.Last().target, "/loop/20");
  EXPECT_EQ(r.redirectCount(), 0);
  // The cut chain is a failed request that says why, not a 302 taken for the answer.
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.ResponseBodyText(), "");
  EXPECT_NE(r.LastError().find("Too many redirects"), std::string::npos) << r.LastError();
  EXPECT_EQ(r.LastFailure(), FailureKind::kTooManyRedirects);

  // Redirects the request object follows itself (no cookie mode) end the same way.
  server.Clear();
  WebRequest native;
  native.Open("GET", server.Url("/loop/0"));
  native.Send();
  EXPECT_EQ(native.Status(), 0);
  EXPECT_EQ(native.ResponseBodyText(), "");
  EXPECT_NE(native.LastError().find("Too many redirects"), std::string::npos) << native.LastError();
  EXPECT_EQ(native.LastFailure(), FailureKind::kTooManyRedirects);
  // The next request on the object starts without a failure.
  native.Open("GET", server.Url("/gbk"));
  native.Send();
  // After the redirect failure, a fresh Open and Send reports kNone.
  EXPECT_EQ(native.LastFailure(), FailureKind::kNone) << native.LastError();
}

TEST(WebRequest, RedirectSwitches) {
  WebRequest r;
  // Reads option 6 of the underlying object as a number.
  auto option6 = [&] { return std::get<long long>(r.ComObject()->GetOption(6)); };
  EXPECT_EQ(option6(), 1);
  r.SetCookieMode(1);
  // Cookie mode 1 follows redirects in the object itself, so the underlying option is switched
  // off.
  EXPECT_EQ(option6(), 0);
  EXPECT_EQ(r.nativeRedirects(), 0);
  r.SetCookieMode(7);
  // A mode that is not known falls back to 0 and turns option 6 back on.
  EXPECT_EQ(r.cookieMode(), 0);
  EXPECT_EQ(option6(), 1);
  r.SetFollowRedirects(0);
  EXPECT_EQ(option6(), 0);
  r.SetCookieMode(2);
  r.Option(6, 1);
  EXPECT_EQ(r.followRedirects(), 1);
  // In mode 2, Option(6, 1) is recorded as followRedirects, yet option 6 stays off.
  EXPECT_EQ(option6(), 0);
  EXPECT_EQ(std::get<long long>(r.ComObject()->GetOption(4)), 0) << "certificates are checked by default";
  r.SetIgnoreCertErrors(1);
  EXPECT_EQ(std::get<long long>(r.ComObject()->GetOption(4)), 0x3300);
}

TEST(WebRequest, LocationResolution) {
  TestServer server;
  const std::string base = server.Url();
  struct Case {
    std::string query;     // reply headers asked for
    std::string raw;       // Location()
    std::string absolute;  // Location(1) for the address base + "/a/b?..."
  } cases[] = {
      {"l=" + Enc("/n"), "/n", base + "/n"},
      {"l=" + Enc("c"), "c", base + "/a/c"},
      {"l=" + Enc("https://x/y"), "https://x/y", "https://x/y"},
      {"h=" + Enc("Content-Location: /z"), "", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    WebRequest r;
    r.Open("GET", base + "/a/b?" + c.query);  // replies 200: nothing is followed
    r.Send();
    EXPECT_EQ(r.Status(), 200) << r.LastError();
    EXPECT_EQ(r.Location(), c.raw) << c.query;
    // Location(1) resolves against the request address. "/n" replaces the whole path, "c" replaces
    // the last segment b, and an absolute address stays as it is. A Content-Location header is not
    // read as Location.
    EXPECT_EQ(r.Location(1), c.absolute) << c.query;
  }
}

TEST(WebRequest, SplitUrl) {
  struct Case {
    std::string address;
    std::string scheme, host;
    int port;
    std::string path;
  } cases[] = {
      {"http://h:82/a/b", "http://", "h", 82, "/a/b"},
      {"https://h/x", "https://", "h", 443, "/x"},
      {"h", "http://", "h", 80, "/"},
      {"http://h:5/", "http://", "h", 80, "/"},
  };
  for (const Case& c : cases) {
    auto p = WebRequest::SplitUrl(c.address);
    ASSERT_TRUE(p) << c.address;
    EXPECT_EQ(p->scheme, c.scheme) << c.address;
    EXPECT_EQ(p->host, c.host) << c.address;
    // The scheme keeps its "://", and a missing port reads as the scheme's default, 80 or 443. An
    // address with no scheme is taken as http with path "/".
    EXPECT_EQ(p->port, c.port) << c.address;
    EXPECT_EQ(p->path, c.path) << c.address;
  }
  // An empty address gives no result.
  EXPECT_FALSE(WebRequest::SplitUrl(""));
}

TEST(WebRequest, JarOperations) {
  WebRequest r;
  // Outside cookie mode 1, a jar call returns empty.
  EXPECT_EQ(r.Cookies(std::string("a=1")), "") << "jar operations need cookie mode 1";
  r.SetCookieMode(1);
  EXPECT_EQ(r.Cookies(), "");
  struct Step {
    const char* what;
    std::function<void(WebRequest&)> op;
    // The stored form of the jar after the step: entries between "; " delimiters, with any stray
    // leading or trailing semicolons of the input dropped.
    const char* jar;
  } steps[] = {
      {"replace", [](WebRequest& w) { w.Cookies(std::string("a=1")); }, "; a=1; "},
      {"replace ending ';'", [](WebRequest& w) { w.Cookies(std::string("; a=1; b=2;")); }, "; a=1; b=2; "},
      {"merge", [](WebRequest& w) { EXPECT_TRUE(w.MergeCookies("b=3;  c=4; junk")); }, "; a=1; b=3; c=4; "},
      {"merge unchanged", [](WebRequest& w) { EXPECT_FALSE(w.MergeCookies("b=3")); }, "; a=1; b=3; c=4; "},
      {"delete", [](WebRequest& w) { EXPECT_TRUE(w.DeleteCookies("a; c=whatever")); }, "; b=3; "},
      {"delete missing", [](WebRequest& w) { EXPECT_FALSE(w.DeleteCookies("zz")); }, "; b=3; "},
      {"set cookie header", [](WebRequest& w) { w.SetRequestHeader("cookie", "d=5"); }, "; b=3; d=5; "},
  };
  for (const Step& s : steps) {
    // Merge returns whether the jar changed; here it replaces b, adds c and drops "junk", which
    // has no "=". Delete matches by name and ignores any value. A Cookie header set on the request
    // also goes into the jar.
    s.op(r);
    EXPECT_EQ(r.cookieJar(), s.jar) << s.what;
    // jarLength is the byte length of that stored form.
    EXPECT_EQ(r.jarLength(), static_cast<int>(std::string(s.jar).size())) << s.what;
  }
  EXPECT_EQ(r.GetCookie("b"), "3");
  // A true second argument returns name=value instead of only the value.
  EXPECT_EQ(r.GetCookie("b", true), "b=3");
  EXPECT_EQ(r.GetCookie("x"), "");
  // Cookies() gives the jar without its outer delimiters.
  EXPECT_EQ(r.Cookies(), "b=3; d=5");
}

TEST(WebRequest, GetRetries) {
  TestServer server;
  struct Case {
    int status;
    size_t attempts;
    bool ok;
  } cases[] = {{504, 5, false}, {407, 5, false}, {404, 1, false}, {200, 1, true}, {302, 1, true}};
  for (const Case& c : cases) {
    server.Clear();
    WebRequest r;
    r.SetFollowRedirects(0);
    // Get sends the cookie string as the Cookie header and passes the header block on as given.
    // With redirects off, a 302 counts as success.
    EXPECT_EQ(r.Get(server.Url("/r?s=" + std::to_string(c.status)), "k=v", "X-T: 1"), c.ok) << c.status;
    // 504 and 407 answers are retried up to five requests in all; 404 and the successes are sent
    // once.
    EXPECT_EQ(server.Seen().size(), c.attempts) << c.status;
    EXPECT_EQ(server.Last().Header("Cookie"), "k=v") << c.status;
    EXPECT_EQ(server.Last().Header("X-T"), "1") << c.status;
  }
  server.Clear();
  WebRequest r;
  // Post sends its body with the form Content-Type.
  EXPECT_TRUE(r.Post(server.Url("/r"), "x=1"));
  EXPECT_EQ(server.Last().body, "x=1");
  EXPECT_EQ(server.Last().Header("Content-Type"), kForm);
  EXPECT_FALSE(r.Get(server.Url("/r"), {}, {}, {}, 0));
  EXPECT_EQ(server.Seen().size(), 1u);
}

TEST(WebRequest, ResponseTextUtf8) {
  TestServer server;
  struct Case {
    std::string body;
    std::string text;
  } cases[] = {{"", ""}, {"中", "中"}, {"a\xFF" "b", "a\xEF\xBF\xBD" "b"}};
  for (const Case& c : cases) {
    WebRequest r;
    r.Open("GET", server.Url("/r?b=" + Enc(c.body)));
    r.Send();
    // Bytes that are not valid UTF-8 come back as U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(r.ResponseTextUtf8(), c.text) << "body '" << c.body << "' " << r.LastError();
  }
}

TEST(WebRequest, CredentialsAndProxy) {
  TestServer server;
  TestServer proxy;
  proxy.proxyAuth = true;
  WebRequest r;
  r.Open("GET", server.Url("/auth"));
  r.SetCredentials("u", "p");
  r.Send();
  EXPECT_EQ(r.ResponseBodyText(), "in") << r.LastError();

  // A named proxy with credentials: they go to the proxy only.
  const size_t before = server.Seen().size();
  // Proxy credentials travel in Proxy-Authorization to the proxy only, so the target server
  // records no new request.
  r.SetProxy("127.0.0.1:" + std::to_string(proxy.Port()), "pu", "secret-pw");
  r.Open("GET", server.Url("/via-proxy"));
  r.Send();
  EXPECT_EQ(r.ResponseBodyText(), "ok") << r.LastError();
  const auto seen = proxy.Last();
  EXPECT_EQ(seen.Header("Proxy-Authorization"), "Basic cHU6c2VjcmV0LXB3");
  EXPECT_NE(seen.target.find("/via-proxy"), std::string::npos) << seen.target;
  EXPECT_EQ(server.Seen().size(), before) << "the request went through the proxy";

  // Credentials never appear in an error text.
  int port;
  {
    TestServer gone;
    port = gone.Port();
  }
  WebRequest f;
  // The password appears in the proxy address as well as in the argument; the error text of the
  // refused connection must contain neither.
  f.SetProxy("secret-pw@127.0.0.1:" + std::to_string(port), "pu", "secret-pw");
  f.Open("GET", server.Url("/r"));
  f.Send();
  EXPECT_EQ(f.Status(), 0);
  EXPECT_NE(f.LastError(), "");
  EXPECT_EQ(f.LastError().find("secret-pw"), std::string::npos) << f.LastError();
}

TEST(WebRequest, CookieStoreModeTwo) {
  TempDir dir;
  // The store file sits in a data subdirectory of a fresh temporary directory.
  const std::string file = dir.path + "/data/cookies.txt";
  cookie_store::SetStoreFile(file);
  TestServer server;
  WebRequest r;
  r.SetCookieMode(2);
  // The server sets s=1 from the query. The cookie takes path /d/ from the request path /d/r, so
  // /d/x sends it and /other does not.
  r.Open("GET", server.Url("/d/r?c=s%3D1"));
  r.Send();
  r.Open("GET", server.Url("/d/x"));
  r.Send();
  EXPECT_EQ(server.Last().Header("Cookie"), "s=1");
  r.Open("GET", server.Url("/other"));
  r.Send();
  EXPECT_EQ(server.Last().Header("Cookie"), "<none>") << "a cookie of /d/ is not sent to /other";
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  // One line per cookie: host, path, name and value, separated by tabs.
  EXPECT_EQ(text.str(), "127.0.0.1\t/d/\ts\t1\n");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the owner may read and write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The store file setting is process-wide, so it is cleared for later tests.
  cookie_store::SetStoreFile({});
}

TEST(WebRequest, Https) {
  TempDir dir;
  // Writes cert.pem and key.pem into the directory through the openssl command.
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(dir.path)) << "openssl command failed";
  TestServer server(dir.path + "/cert.pem", dir.path + "/key.pem");
  struct Case {
    const char* name;
    bool extraCa;
    int ignore;
    int status;
  } cases[] = {
      {"untrusted certificate refused", false, 0, 0},
      {"trusted through the extra CA file", true, 0, 200},
      {"caller switched checks off", false, 1, 200},
  };
  for (const Case& c : cases) {
    // SetExtraCaFile is static and applies to every later request, so it is reset after the loop.
    WebRequest::SetExtraCaFile(c.extraCa ? dir.path + "/cert.pem" : "");
    WebRequest r;
    r.SetIgnoreCertErrors(c.ignore);
    r.SetTimeouts(3000, 3000, 3000, 3000);
    r.Open("GET", server.Url("/gbk"));
    r.Send();
    EXPECT_EQ(r.Status(), c.status) << c.name << ": " << r.LastError();
    EXPECT_EQ(r.ResponseBodyText(), c.status ? "\xD6\xD0\xCE\xC4" : "") << c.name;
    // An untrusted certificate leaves status 0 and the certificate failure kind.
    EXPECT_EQ(r.LastFailure(), c.status ? FailureKind::kNone : FailureKind::kCertificate) << c.name;
  }
  WebRequest::SetExtraCaFile("");
}

}  // namespace
}  // namespace lanxi
