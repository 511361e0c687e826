/*
 * Tests the two page fetchers, FetchPage and FetchPageInet, against a local TestServer that
 * records each request it receives. The tests cover default headers, header completion, cookie
 * merging, proxy credentials, redirects, time-outs, cancellation from a worker thread and
 * certificate checks. The pure text helpers for cookies, headers and addresses are also tested.
 * Several tests change process-wide state (Timings(), the cookie store file, WebRequest's extra CA
 * file) and put it back at the end, so a failed assertion before that point can leave it changed
 * for later tests.
 */
#include "net/fetch_page.h"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "core/cancel.h"
#include "core/timing.h"
#include "net/cookie_store.h"
#include "net/web_request.h"
#include "tests/net/http_test_server.h"

namespace lanxi {
namespace {

using testing::Enc;
using testing::SeenRequest;
using testing::TempDir;
using testing::TestServer;

// The User-Agent both fetchers send when the caller gives none.
constexpr const char* kPageUa = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Header names the client sent, apart from Host.
std::set<std::string> Names(const SeenRequest& s) {
  // Host is left out, so the set holds only the headers the fetch routines choose. A set makes the
  // comparison ignore order.
  std::set<std::string> names;
  for (const auto& [n, v] : s.headers)
    if (n != "Host") names.insert(n);
  return names;
}

// What the recharge page relies on: only the address and method 0.
TEST(FetchPage, DefaultRequestOfBothPaths) {
  TestServer server;
  const std::string url = server.Url("/gbk");
  struct Case {
    const char* name;
    std::function<std::string()> fetch;
  } cases[] = {
      {"FetchPage", [&] { return FetchPage(url, 0); }},
      {"FetchPageInet", [&] { return FetchPageInet(url, 0); }},
  };
  // The bytes D6 D0 CE C4 are passed through without any charset conversion. The Referer defaults
  // to the requested address itself.
  for (const Case& c : cases) {
    EXPECT_EQ(c.fetch(), "\xD6\xD0\xCE\xC4") << c.name << ": GBK bytes come back unchanged";
    const SeenRequest seen = server.Last();
    EXPECT_EQ(seen.method, "GET") << c.name;
    EXPECT_EQ(Names(seen), (std::set<std::string>{"Accept", "Referer", "Accept-Language", "User-Agent"})) << c.name;
    EXPECT_EQ(seen.Header("Accept"), "*/*") << c.name;
    EXPECT_EQ(seen.Header("Referer"), url) << c.name;
    EXPECT_EQ(seen.Header("Accept-Language"), "zh-cn") << c.name;
    EXPECT_EQ(seen.Header("User-Agent"), kPageUa) << c.name;
  }
}

TEST(FetchPage, HeaderCompletionAndNormalisation) {
  TestServer server;
  const std::string url = server.Url("/r");
  // The header block is completed in place. A lower-case name is capitalised, a line without a
  // colon ("foo") is dropped, and the defaults are appended in the order Accept, Referer,
  // Accept-Language, User-Agent.
  std::string block = "content-type: text/plain\r\nfoo";
  FetchPage(url, 0, {}, nullptr, nullptr, &block);
  EXPECT_EQ(block, "Content-Type: text/plain\r\nAccept: */*\r\nReferer: " + url +
                       "\r\nAccept-Language: zh-cn\r\nUser-Agent: " + kPageUa);
  EXPECT_EQ(server.Last().Header("Content-Type"), "text/plain");

  struct Case {
    std::string block;
    std::string header, want;
  } cases[] = {
      {"Connection: keep-alive", "Connection", "<none>"},
      {"Connection: close", "Connection", "close"},
      {"x-requested-with: XMLHttpRequest\r\naccept: text/html", "X-Requested-With", "XMLHttpRequest"},
      {"x-requested-with: XMLHttpRequest\r\naccept: text/html", "Accept", "text/html"},
  };
  // Each case is copied because FetchPage rewrites the block through a non-const pointer.
  for (Case c : cases) {
    FetchPage(url, 0, {}, nullptr, nullptr, &c.block);
    EXPECT_EQ(server.Last().Header(c.header), c.want) << c.block;
  }
  // A POST gets the form content type; any invalid method index is a GET.
  struct MethodCase {
    int method;
    const char* sent;
    const char* type;
  } methods[] = {{1, "POST", "application/x-www-form-urlencoded"}, {9, "GET", "<none>"}, {-1, "GET", "<none>"}};
  for (const MethodCase& m : methods) {
    FetchPage(url, m.method, "a=1");
    EXPECT_EQ(server.Last().method, m.sent) << m.method;
    EXPECT_EQ(server.Last().Header("Content-Type"), m.type) << m.method;
    EXPECT_EQ(MethodName(m.method), m.sent);
  }
  // The last request was method -1, sent as a GET, so the "a=1" body text was not sent.
  EXPECT_EQ(server.Last().body, "") << "GET from FetchPage sends the empty body text";
}

TEST(FetchPage, CookiesSentReceivedAndMerged) {
  TestServer server;
  struct Case {
    const char* name;
    std::string setCookies;  // query asking the server to set cookies
    std::string merged;
    std::string received;
  } cases[] = {
      {"newer value wins", "c=" + Enc("b=3; path=/"), "b=3; a=1", "b=3; a=1"},
      {"deleted", "c=" + Enc("a=deleted"), "b=2", "b=2"},
  };
  // With merging on, the cookies argument is sent as the Cookie header and then replaced by the
  // merge. The returned text also ends up equal to the merge: a received cookie overrides a sent
  // one and goes first, and the value "deleted" removes it.
  for (bool inet : {false, true}) {
    for (const Case& c : cases) {
      std::string cookies = "a=1; b=2";
      std::string returned;
      std::string headers;
      const std::string url = server.Url("/r?" + c.setCookies);
      if (inet)
        FetchPageInet(url, 0, {}, &cookies, &returned, nullptr, &headers);
      else
        FetchPage(url, 0, {}, &cookies, &returned, nullptr, &headers);
      const std::string how = std::string(inet ? "FetchPageInet: " : "FetchPage: ") + c.name;
      EXPECT_EQ(server.Last().Header("Cookie"), "a=1; b=2") << how;
      EXPECT_EQ(cookies, c.merged) << how;
      EXPECT_EQ(returned, c.received) << how;
      EXPECT_NE(headers.find("Set-Cookie: "), std::string::npos) << how << "\n" << headers;
    }
  }
  // Without merging the cookies argument stays, and a "Cookie:" in it is dropped.
  std::string cookies = "Cookie: a=1";
  std::string returned;
  FetchPage(server.Url("/r?c=" + Enc("z=9")), 0, {}, &cookies, &returned, nullptr, nullptr, nullptr, false, {}, {},
            0, {}, {}, 1, nullptr, false);
  EXPECT_EQ(server.Last().Header("Cookie"), "a=1");
  EXPECT_EQ(cookies, " a=1");
  EXPECT_EQ(returned, "z=9");
}

// Proxy credentials go to the proxy (as GBK bytes in Basic form), never to the server.
TEST(FetchPage, ProxyWithCredentials) {
  // A second TestServer with proxyAuth plays the proxy. It answers "via" while the target server
  // sees no request at all. The Chinese user name goes out as GBK bytes inside the Basic header.
  TestServer server;
  TestServer proxy;
  proxy.proxyAuth = true;
  const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.Port());
  EXPECT_EQ(FetchPage(server.Url("/r?b=via"), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {},
                      proxyAddress, 0, "用户", "pw"),
            "via");
  EXPECT_EQ(proxy.Last().Header("Proxy-Authorization"), "Basic 08O7pzpwdw==");
  EXPECT_EQ(server.Seen().size(), 0u);
  // Without credentials the proxy answers 407 with no body, so the fetch returns an empty string
  // and no Proxy-Authorization was sent.
  EXPECT_EQ(FetchPageInet(server.Url("/r?b=plain"), 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr,
                          proxyAddress),
            "") << "the proxy refuses a request without credentials (407 has no body)";
  EXPECT_EQ(proxy.Last().Header("Proxy-Authorization"), "<none>");
}

// Received cookies come first and override sent ones of the same name, and "deleted" removes a
// name. Trailing semicolons and blanks are trimmed, and a repeated received cookie appears once.
TEST(FetchPage, CookieTextRoutines) {
  struct Case {
    std::string sent, received, merged;
  } cases[] = {
      {"a=1; b=2", "b=3", "b=3; a=1"},
      {"a=1; b=2", "a=deleted", "b=2"},
      {"a=1; b=2;", "", "a=1; b=2"},
      {"", "x=1; x=1", "x=1"},
      {" a=1 ", "", "a=1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MergeCookieTexts(c.sent, c.received), c.merged) << "'" << c.sent << "' + '" << c.received << "'";
  EXPECT_EQ(CookieName(" a =1"), "a");
  EXPECT_EQ(CookieName("flag"), "flag");
  // The first occurrence of each item is kept, in its original order.
  EXPECT_EQ(RemoveDuplicateItems("a|b|a|c|b", "|"), "a|b|c");
  // Only the name=value part before the first ';' of each Set-Cookie line is kept, joined with ";
  // ". Other header lines are ignored.
  EXPECT_EQ(CookiesFromHeaders("Set-Cookie: a=1; path=/\r\nX: y\r\nSet-Cookie: b=2\r\n"), "a=1; b=2");
  EXPECT_EQ(NormalizeHeaderNames("content-type: a\r\nx-requested-with: b\r\nnocolon"),
            "Content-Type: a\r\nX-Requested-With: b");
  // The name is trimmed text before the first colon, and the value keeps any later colons. Text
  // without a colon has an empty value.
  EXPECT_EQ(HeaderName(" A : b:c "), "A");
  EXPECT_EQ(HeaderValue(" A : b:c "), "b:c");
  EXPECT_EQ(HeaderValue("none"), "");
}

TEST(FetchPage, AddressParts) {
  struct Case {
    std::string url, host, hostWithPort;
    int port;
    std::string path;
  } cases[] = {
      {"https://srv:8443/p?q=1", "srv", "srv:8443", 8443, "/p?q=1"},
      {"http://srv", "srv", "srv", 80, "/"},
      {"https://srv", "srv", "srv", 443, "/"},
      {"SRV:81/A/b", "srv", "srv:81", 81, "/A/b"},
  };
  // A missing port defaults to 80 for http and 443 for https, and the with-port form adds a port
  // only when the address gives one. Without a scheme the host is lower-cased but the path keeps
  // its case, and an empty path becomes "/".
  for (const Case& c : cases) {
    EXPECT_EQ(UrlHost(c.url), c.host) << c.url;
    EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort) << c.url;
    EXPECT_EQ(UrlPort(c.url), c.port) << c.url;
    EXPECT_EQ(UrlPath(c.url), c.path) << c.url;
  }
}

TEST(FetchPage, InetPostSendsBodyTextBytes) {
  TestServer server;
  std::string bytes;
  std::string headers = "user-agent: own agent";
  std::string returnedHeaders;
  // The bytes argument receives the body exactly as sent. The caller's lower-case "user-agent"
  // header replaces the default, and the returned headers begin with the status line.
  EXPECT_EQ(FetchPageInet(server.Url("/r?b=done"), 1, "k=v", nullptr, nullptr, &headers, &returnedHeaders, false,
                          &bytes),
            "done");
  const SeenRequest seen = server.Last();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "k=v");
  EXPECT_EQ(bytes, "k=v");
  EXPECT_EQ(seen.Header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.Header("User-Agent"), "own agent");
  EXPECT_EQ(returnedHeaders.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << returnedHeaders;
}

// Without cookies of its own FetchPageInet keeps and sends cookies through the shared store.
TEST(FetchPage, InetUsesCookieStoreWhenNoCookiesGiven) {
  TempDir dir;
  // The store is pointed at a temporary file so that the sid cookie does not leak into other
  // tests. It is reset at the end.
  cookie_store::SetStoreFile(dir.path + "/cookies.txt");
  TestServer server;
  FetchPageInet(server.Url("/r?c=" + Enc("sid=42; path=/")));
  FetchPageInet(server.Url("/next"));
  EXPECT_EQ(server.Last().Header("Cookie"), "sid=42");
  std::string mine = "own=1";
  // A caller-supplied cookies text bypasses the store, so sid=42 is not added to it.
  FetchPageInet(server.Url("/next"), 0, {}, &mine);
  EXPECT_EQ(server.Last().Header("Cookie"), "own=1");
  cookie_store::SetStoreFile({});
}

TEST(FetchPage, RedirectsStatusAndTimeouts) {
  TestServer server;
  int status = 0;
  std::string headers;
  // /chain/2 redirects to /chain/1 and then to the final page. Followed, it ends with "end" and
  // status 200. With noRedirect the fetch stops at the first 302, whose headers carry the
  // Location.
  EXPECT_EQ(FetchPage(server.Url("/chain/2"), 0, {}, nullptr, nullptr, nullptr, &headers, &status), "end");
  EXPECT_EQ(status, 200);
  FetchPage(server.Url("/chain/2"), 0, {}, nullptr, nullptr, nullptr, &headers, &status, true);
  EXPECT_EQ(status, 302) << "noRedirect";
  EXPECT_NE(headers.find("Location: /chain/1\r\n"), std::string::npos) << headers;
  // The /r query asks the server for status 302, body "moved" and the given Location. noRedirect
  // returns that body, and without it the fetch follows the Location to "there".
  EXPECT_EQ(FetchPageInet(server.Url("/r?s=302&b=moved&l=" + Enc("/r?b=there")), 0, {}, nullptr, nullptr, nullptr,
                          nullptr, true),
            "moved")
      << "noRedirect gives the 302 body";
  EXPECT_EQ(FetchPageInet(server.Url("/r?s=302&b=moved&l=" + Enc("/r?b=there"))), "there");

  testing::SilentServer silent;
  const int saved = Timings().pageFetchMs;
  // The time-out is cut to 300 ms. The 2500 ms bound leaves room for connect and teardown, and
  // proves the silent server did not hold the fetch open.
  Timings().pageFetchMs = 300;
  const auto start = std::chrono::steady_clock::now();
  RequestFailure failure;
  EXPECT_EQ(FetchPage(silent.Url(), 0, {}, nullptr, nullptr, nullptr, nullptr, &status, false, {}, {}, 0, {}, {}, 1,
                      nullptr, true, true, true, &failure),
            "");
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  Timings().pageFetchMs = saved;
  EXPECT_EQ(status, 0);
  EXPECT_LT(ms, 2500) << "the page fetch time-out bounds a silent server";
  EXPECT_EQ(failure.kind, FailureKind::kTimedOut) << failure.detail;
  EXPECT_NE(failure.detail, "");
}

// A fetch on a worker thread ends as soon as the worker is stopped, long
// before the server's silence would end it; a worker stopped before its
// fetch starts sends nothing that waits.
TEST(FetchPage, StoppingTheWorkerAbortsTheFetchInFlight) {
  testing::SilentServer silent;
  const Timing saved = Timings();
  // Both time-outs are raised to 20 s, so within the 10 s wait below only the stop can end the
  // fetch.
  Timings().pageFetchMs = 20000;
  Timings().inetPageFetchMs = 20000;
  struct Case {
    const char* name;
    std::function<std::string(RequestFailure*)> fetch;
  } cases[] = {
      {"FetchPage",
       [&](RequestFailure* f) {
         return FetchPage(silent.Url(), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}, {}, 0, {}, {},
                          1, nullptr, true, true, true, f);
       }},
      {"FetchPageInet",
       [&](RequestFailure* f) {
         return FetchPageInet(silent.Url(), 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {}, true, true,
                              true, f);
       }},
  };
  for (const Case& c : cases) {
    for (const bool stopFirst : {false, true}) {
      std::promise<void> started;
      std::string body = "<not ended>";
      RequestFailure failure;
      WorkerThread worker;
      // With stopFirst, the token is stopped before the fetch begins, which checks that a fetch
      // started after a stop ends at once.
      worker.Start([&](const CancelToken& token) {
        if (stopFirst) token.RequestStop();
        started.set_value();
        body = c.fetch(&failure);
      });
      // The promise makes sure the worker body is running before the 200 ms pause. The pause lets
      // the request reach the server first.
      started.get_future().wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(stopFirst ? 0 : 200));  // the request is out
      const auto before = std::chrono::steady_clock::now();
      // StopAndJoin runs on another thread, so a fetch that ignores the stop shows up as a failed
      // 10 s wait instead of hanging the test. The later wait() still joins before the locals go
      // out of scope.
      auto joined = std::async(std::launch::async, [&] { worker.StopAndJoin(); });
      const bool ended = joined.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
      EXPECT_TRUE(ended) << c.name << ": still waiting for the server after the stop";
      joined.wait();
      EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << c.name;
      EXPECT_EQ(body, "") << c.name;
      EXPECT_EQ(failure.kind, FailureKind::kAborted) << c.name << (stopFirst ? " stopped first: " : ": ")
                                                     << failure.detail;
    }
  }
  Timings() = saved;
}

TEST(FetchPage, HttpsChecksCertificates) {
  TempDir dir;
  ASSERT_TRUE(testing::MakeSelfSignedCertificate(dir.path)) << "openssl command failed";
  TestServer server(dir.path + "/cert.pem", dir.path + "/key.pem");
  for (bool trusted : {false, true}) {
    // With no extra CA file the self-signed certificate is rejected, giving an empty body and
    // kCertificate. Trusting cert.pem gives the GBK body and kNone.
    WebRequest::SetExtraCaFile(trusted ? dir.path + "/cert.pem" : "");
    const std::string want = trusted ? "\xD6\xD0\xCE\xC4" : "";
    const FailureKind kind = trusted ? FailureKind::kNone : FailureKind::kCertificate;
    RequestFailure page, inet;
    EXPECT_EQ(FetchPage(server.Url("/gbk"), 0, {}, nullptr, nullptr, nullptr, nullptr, nullptr, false, {}, {}, 0, {},
                        {}, 1, nullptr, true, true, true, &page),
              want)
        << "FetchPage, trusted " << trusted;
    EXPECT_EQ(FetchPageInet(server.Url("/gbk"), 0, {}, nullptr, nullptr, nullptr, nullptr, false, nullptr, {}, true,
                            true, true, &inet),
              want)
        << "FetchPageInet, trusted " << trusted;
    EXPECT_EQ(page.kind, kind) << "FetchPage, trusted " << trusted << ": " << page.detail;
    EXPECT_EQ(inet.kind, kind) << "FetchPageInet, trusted " << trusted << ": " << inet.detail;
  }
  // Cleared so that later tests do not trust this certificate.
  WebRequest::SetExtraCaFile("");
}

}  // namespace
}  // namespace lanxi
