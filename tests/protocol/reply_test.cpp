// What a request gives back when it fails, what the user is shown for it, and
// the diagnostic log: against the simulator's down and slow controls and a
// scripted loopback server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/config.h"
#include "core/login_state.h"
#include "core/timing.h"
#include "protocol/diagnostic_log.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"
#include "net/web_request.h"
#include "tests/net/http_test_server.h"
#include "tests/net/misbehaving_server.h"

using namespace lanxi;
using namespace lanxi::protocol;

namespace {

constexpr const char* kPassword = "s3cret&pw";

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  std::ostringstream text;
  text << f.rdbuf();
  return text.str();
}

}  // namespace

// A refused connection and a time-out both give an empty body, status 0, the
// reason in the user's words, and the message "网络连接失败：" + that reason,
// never with the password in it.
TEST(FailedRequest, RefusedAndTimedOutSayWhy) {
  sim::Simulator s;
  ASSERT_TRUE(s.Start());
  const ServerBases bases = MakeServerBases(s.ApiHost(), s.Ports());
  LoginState login;
  login.password = kPassword;
  CurrentLogin().Set(login);
  const std::string url = BuildUrl(bases, Api::Login, "user01", kPassword);

  struct Case {
    const char* name;
    std::function<void()> arrange;
    int timeoutMs;
    const char* reasonHas;  // what the message must say
  } cases[] = {
      {"refused", [&] { s.SetServiceDown("account", true); }, 3000, "服务器拒绝连接"},
      {"time-out", [&] { s.SetServiceDelayMs("account", 3000); }, 300, "连接超时"},
  };
  for (const Case& c : cases) {
    s.SetServiceDown("account", false);
    s.SetServiceDelayMs("account", 0);
    c.arrange();
    const Reply r = Send(url, c.timeoutMs);
    EXPECT_EQ(r.body, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
    EXPECT_TRUE(r.Failed()) << c.name;
    const std::string message = ReplyTextOrFailure(r);
    EXPECT_EQ(message.rfind("网络连接失败：", 0), 0u) << c.name << ": " << message;
    EXPECT_NE(FailureReason(r), "") << c.name;
    EXPECT_NE(message.find(c.reasonHas), std::string::npos) << c.name << ": " << message;
    EXPECT_EQ(message.find("s3cret"), std::string::npos) << c.name << " shows the password: " << message;
    EXPECT_EQ(Request(url, c.timeoutMs), "") << c.name << ": the text-only wrapper stays empty on failure";
  }
  s.SetServiceDelayMs("account", 0);
  CurrentLogin().Set(LoginState{});
}

// A good reply is shown as it is; an HTTP error status without a body says
// so; an empty good reply never gives an empty text; a reply ends at its
// first zero byte.
TEST(FailedRequest, StatusAndBodyShapes) {
  lanxi::testing::TestServer server;
  struct Case {
    const char* query;
    std::string body;
    int status;
    bool failed;
    std::string shown;
  } cases[] = {
      {"?b=ok%7C1", "ok|1", 200, false, "ok|1"},
      {"?s=502&b=", "", 502, true, "网络连接失败：服务器返回错误 HTTP 502"},
      {"?s=500&b=%3Cb%3Ex%3C%2Fb%3E", "<b>x</b>", 500, true, "<b>x</b>"},
      {"?b=", "", 200, false, "服务器没有返回内容"},
      {"?b=1%7Cab%00%FF%FEzz", "1|ab", 200, false, "1|ab"},
  };
  for (const Case& c : cases) {
    const Reply r = Send(server.Url("/r" + std::string(c.query)), 3000);
    EXPECT_EQ(r.body, c.body) << c.query;
    EXPECT_EQ(r.status, c.status) << c.query;
    EXPECT_EQ(r.Failed(), c.failed) << c.query;
    EXPECT_EQ(ReplyTextOrFailure(r), c.shown) << c.query;
  }
}

// Each kind of real failure on loopback reaches the reply with its kind and is
// told to the user in plain Chinese; the transport's own text stays in the
// detail (for the log), and neither shows the password of the address.
TEST(FailedRequest, EachKindOfFailureIsToldInPlainWords) {
  using lanxi::testing::MisbehavingServer;
  LoginState login;
  login.password = kPassword;
  CurrentLogin().Set(login);
  const std::string query = "/Login/username=user01&password=" + std::string(kPassword);

  lanxi::testing::TempDir dir;
  ASSERT_TRUE(lanxi::testing::MakeSelfSignedCertificate(dir.path)) << "openssl command failed";
  WebRequest::SetExtraCaFile("");
  lanxi::testing::TestServer https(dir.path + "/cert.pem", dir.path + "/key.pem");
  lanxi::testing::TestServer plain;
  int closedPort;
  {
    lanxi::testing::TestServer gone;
    closedPort = gone.Port();
  }
  lanxi::testing::SilentServer silent;
  MisbehavingServer huge(MisbehavingServer::Mode::kHugeLength);
  MisbehavingServer cut(MisbehavingServer::Mode::kCutShort);
  MisbehavingServer notHttp(MisbehavingServer::Mode::kNotHttp);

  struct Case {
    const char* name;
    std::string url;
    int timeoutMs;
    FailureKind kind;
    std::string shown;
  } cases[] = {
      {"refused port", "http://127.0.0.1:" + std::to_string(closedPort) + query, 3000, FailureKind::kRefused,
       "网络连接失败：服务器拒绝连接"},
      {"silent server", silent.Url(query), 300, FailureKind::kTimedOut, "网络连接失败：连接超时"},
      {"untrusted certificate", https.Url(query), 3000, FailureKind::kCertificate,
       "网络连接失败：服务器证书不受信任"},
      {"oversized reply", huge.Url(query), 15000, FailureKind::kReplyTooLarge, "网络连接失败：服务器回复过大"},
      {"redirect loop", plain.Url("/loop/0"), 3000, FailureKind::kTooManyRedirects,
       "网络连接失败：重定向次数过多"},
      {"reply cut short", cut.Url(query), 3000, FailureKind::kConnectionLost, "网络连接失败：连接意外中断"},
      {"not HTTP", notHttp.Url(query), 3000, FailureKind::kMalformedReply, "网络连接失败：服务器回复无法识别"},
      {"HTTP error status", plain.Url("/r?s=502&b="), 3000, FailureKind::kHttpStatus,
       "网络连接失败：服务器返回错误 HTTP 502"},
      {"no address", "", 3000, FailureKind::kBadAddress, "网络连接失败：服务器地址无效"},
  };
  for (const Case& c : cases) {
    const Reply r = Send(c.url, c.timeoutMs);
    EXPECT_EQ(r.body, "") << c.name;
    EXPECT_TRUE(r.Failed()) << c.name;
    EXPECT_EQ(r.failure, c.kind) << c.name << ": " << r.error;
    EXPECT_EQ(ReplyTextOrFailure(r), c.shown) << c.name << " (transport: " << r.error << ")";
    EXPECT_NE(FailureDetail(r), "") << c.name << ": the transport's text is kept";
    EXPECT_EQ(FailureDetail(r).find("s3cret"), std::string::npos) << c.name << ": " << FailureDetail(r);
  }
  CurrentLogin().Set(LoginState{});
}

// A failure of no known kind shows the transport's text in parentheses, with
// secrets masked; the known kinds never show it.
TEST(FailedRequest, UnknownKindShowsTheMaskedTransportText) {
  LoginState login;
  login.password = "hunter22";
  CurrentLogin().Set(login);
  struct Case {
    Reply reply;
    std::string shown;
  } cases[] = {
      {{"", 0, "socket trouble at http://h/x?password=abc (hunter22)", FailureKind::kOther},
       "网络连接失败：请求失败（socket trouble at http://h/x?password=*** (***)）"},
      {{"", 0, "", FailureKind::kOther}, "网络连接失败：请求失败（no response）"},
      {{"", 0, "Couldn't connect to server", FailureKind::kRefused}, "网络连接失败：服务器拒绝连接"},
      {{"", 503, "HTTP 503 Service Unavailable", FailureKind::kNone}, "网络连接失败：服务器返回错误 HTTP 503"},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureMessage(c.reply), c.shown) << c.reply.error;
  CurrentLogin().Set(LoginState{});
}

TEST(DiagnosticLog, MaskSecretsHidesEveryCarrierOfASecret) {
  LoginState login;
  login.password = "Pw%9";
  CurrentLogin().Set(login);
  Config config = AppConfig();
  config.smtpPassword = "mailcode77";
  SetAppConfig(config);
  struct Case {
    std::string text, masked;
  } cases[] = {
      {"http://h:82/Login/username=u1&password=abc", "http://h:82/Login/username=u1&password=***"},
      {"http://h:82/ZC/username=u&password=a&password1=b&QQ=1&Referee=&problem=q&Answer=x&yzm=y",
       "http://h:82/ZC/username=u&password=***&password1=***&QQ=1&Referee=&problem=q&Answer=***&yzm=y"},
      {"/zmm/username=u&w=answer", "/zmm/username=u&w=***"},
      {"/xg_aq/username=u&password=p&w=a&xt=q&w1=b", "/xg_aq/username=u&password=***&w=***&xt=q&w1=***"},
      {"/xg_mm/username=u&password=p&w=a&p=new", "/xg_mm/username=u&password=***&w=***&p=***"},
      {"proxy http://bob:hunter2@10.0.0.1:8080 failed", "proxy http://bob:***@10.0.0.1:8080 failed"},
      {"x?pwd=1&token=2&smtpPassword=3", "x?pwd=***&token=2&smtpPassword=***"},
      {"the password Pw%9 or Pw%259 or mailcode77", "the password *** or *** or ***"},
      {"/GetPhone/username=u&id=1001&phone=138", "/GetPhone/username=u&id=1001&phone=138"},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecrets(c.text), c.masked) << c.text;
  CurrentLogin().Set(LoginState{});
  SetAppConfig(Config{});
}

// Off by default; once opened, one line per request with endpoint, status,
// time and error, and the password nowhere in the file.
TEST(DiagnosticLog, RecordsRequestsWithThePasswordMasked) {
  sim::Simulator s;
  ASSERT_TRUE(s.Start());
  const ServerBases bases = MakeServerBases(s.ApiHost(), s.Ports());
  const sim::DemoAccount user = s.DemoAccounts()[0];
  LoginState login;
  login.password = user.password;
  CurrentLogin().Set(login);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("lanxi-log-" + std::to_string(::getpid()) + ".log")).string();
  std::filesystem::remove(path);

  EXPECT_FALSE(DiagnosticLogOn()) << "the log is off until it is opened";
  Send(BuildUrl(bases, Api::Login, user.account, user.password), 3000);
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_TRUE(OpenDiagnosticLog(path)) << path;
  Send(BuildUrl(bases, Api::Login, user.account, user.password), 3000);
  s.SetServiceDown("phone", true);
  Send(BuildUrl(bases, Api::GetPhone, user.account, user.password, {"1000", "", "", "", ""}), 3000);
  s.SetServiceDown("phone", false);
  CloseDiagnosticLog();
  Send(BuildUrl(bases, Api::Login, user.account, user.password), 3000);

  const std::string log = ReadFile(path);
  std::filesystem::remove(path);
  std::istringstream lines(log);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 2u) << log;
  EXPECT_NE(all[0].find("endpoint=Login status=200 ms="), std::string::npos) << all[0];
  EXPECT_NE(all[0].find("error=\"\""), std::string::npos) << all[0];
  EXPECT_NE(all[0].find("password=***"), std::string::npos) << all[0];
  EXPECT_NE(all[1].find("endpoint=GetPhone status=0 ms="), std::string::npos) << all[1];
  EXPECT_EQ(all[1].find("error=\"\""), std::string::npos) << "a failed request logs its reason: " << all[1];
  EXPECT_EQ(log.find(user.password), std::string::npos) << "the password is in the log:\n" << log;
  CurrentLogin().Set(LoginState{});
}
