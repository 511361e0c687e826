// MailSender against the simulator's SMTP sink (STARTTLS with its own CA).
#include <gtest/gtest.h>

#include <memory>

#include "core/timing.h"
#include "net/mail_sender.h"
#include "net/web_request.h"
#include "simulator.h"

using namespace lanxi;

namespace {

constexpr const char* kUser = "noreply@lanxi.test";
// Every failure case below also checks that this value never shows up in the error text.
constexpr const char* kPassword = "abcdefghijklmnop";  // the form of an authorisation code

// Each test gets a fresh simulator, and its CA file is registered as an extra trusted root so the
// STARTTLS handshake with the sink can succeed. TearDown undoes both the CA setting and the timing
// change, so later tests start from the defaults.
class MailSenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::Simulator>();
    ASSERT_TRUE(sim_->Start());
    WebRequest::SetExtraCaFile(sim_->CaFile());
    // A generous mail time budget for the tests that expect delivery; the failure cases lower it
    // to 800 ms so the never-answering sink ends each attempt quickly.
    Timings().mailMs = 5000;
  }
  void TearDown() override {
    sim_.reset();
    WebRequest::SetExtraCaFile("");
    Timings() = Timing{};
  }
  // The account is rebuilt on each call from the sink's port, which is known only after Start.
  MailSender Sender() const { return MailSender({"127.0.0.1", sim_->SmtpPort(), kUser, kPassword}); }

  std::unique_ptr<sim::Simulator> sim_;
};

}  // namespace

TEST_F(MailSenderTest, MailArrivesOverStartTlsAsUtf8Mime) {
  // The body mixes bare "\n", "\r\n", a line starting with ". " and punctuation. The expected text
  // below shows every bare "\n" arriving as "\r\n" and the dot line arriving unchanged.
  const std::string body = "尊敬的岚汐用户demo001：\n您的登录密码是demo123456。\r\n. 一行以点开头\n&#%";
  MailResult r = Sender().Send("找回密码", body, "someone@qq.com");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.error.empty());
  auto mails = sim_->Mails();
  ASSERT_EQ(mails.size(), 1u);
  const sim::Mail& m = mails[0];
  EXPECT_TRUE(m.tls) << "the mail travelled without STARTTLS";
  EXPECT_EQ(m.user, kUser);
  EXPECT_EQ(m.from, kUser);
  ASSERT_EQ(m.to.size(), 1u);
  EXPECT_EQ(m.to[0], "someone@qq.com");
  EXPECT_EQ(m.subject, "找回密码");
  EXPECT_EQ(m.body, "尊敬的岚汐用户demo001：\r\n您的登录密码是demo123456。\r\n. 一行以点开头\r\n&#%");
  // The raw DATA must declare UTF-8 plain text and carry the subject as a Base64 encoded word.
  EXPECT_NE(m.data.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos) << m.data;
  EXPECT_NE(m.data.find("Subject: =?UTF-8?B?"), std::string::npos) << m.data;
}

TEST(ComposeMail, LongSubjectsFoldIntoWholeCharacterWords) {
  // 40 Chinese characters = 120 bytes of UTF-8: three encoded words, none
  // longer than 75 characters, no character cut in two.
  std::string subject;
  // Each of these characters is 3 bytes of UTF-8, so 40 of them give the 120 bytes the count below
  // relies on.
  for (int i = 0; i < 40; ++i) subject += "申";
  const std::string m = ComposeMail("a@b.c", "d@e.f", subject, "x", "Thu, 01 Jan 2026 00:00:00 +0000");
  // The 9 skips "Subject: ". The value runs up to the MIME-Version line, so any folded
  // continuation lines are included.
  const size_t start = m.find("Subject: ") + 9, end = m.find("\r\nMIME-Version");
  const std::string value = m.substr(start, end - start);
  size_t words = 0;
  for (size_t at = value.find("=?UTF-8?B?"); at != std::string::npos; at = value.find("=?UTF-8?B?", at + 1)) {
    const size_t close = value.find("?=", at + 10);
    ASSERT_NE(close, std::string::npos);
    // The measured length covers the whole word, from "=?" through the closing "?=".
    EXPECT_LE(close + 2 - at, 75u);
    // Each word's Base64 holds a multiple of 3 bytes: whole characters only.
    const std::string b64 = value.substr(at + 10, close - at - 10);
    EXPECT_EQ(b64.find('='), std::string::npos) << b64;
    ++words;
  }
  EXPECT_EQ(words, 3u) << value;
  // The "+ 6" points at the CRLF right after "base64", so the first blank line must come directly
  // after that header.
  EXPECT_EQ(m.find("\r\n\r\n"), m.find("base64\r\n") + 6) << "the body follows the headers after one empty line";
}

TEST_F(MailSenderTest, LongSubjectArrivesWhole) {
  // The ASCII-free 65-character subject is long enough to need folding; the sink must join the
  // words back into the same text.
  std::string subject = "申请项目：";
  for (int i = 0; i < 30; ++i) subject += "岚汐";
  ASSERT_TRUE(Sender().Send(subject, "正文", "op@lanxi.test").ok);
  ASSERT_EQ(sim_->Mails().size(), 1u);
  EXPECT_EQ(sim_->Mails()[0].subject, subject);
}

TEST_F(MailSenderTest, FailuresGiveAClearReasonWithoutThePassword) {
  struct Case {
    const char* name;
    std::function<void(sim::Simulator&)> arrange;
    MailAccount account;  // port 0: the sink's
    const char* recipient;
    const char* reasonContains;
  };
  const Case cases[] = {
      {"login refused", [](sim::Simulator& s) { s.SetMailLogin("other@lanxi.test", "zzzzzzzzzzzzzzzz"); },
       {"127.0.0.1", 0, kUser, kPassword}, "a@qq.com", "拒绝登录"},
      {"no STARTTLS", [](sim::Simulator& s) { s.SetMailStartTls(false); }, {"127.0.0.1", 0, kUser, kPassword},
       "a@qq.com", "STARTTLS"},
      {"never answers", [](sim::Simulator& s) { s.SetServiceDelayMs("mail", 60000); },
       {"127.0.0.1", 0, kUser, kPassword}, "a@qq.com", "没有应答"},
      {"server down", [](sim::Simulator& s) { s.SetServiceDown("mail", true); }, {"127.0.0.1", 0, kUser, kPassword},
       "a@qq.com", "无法连接"},
      {"certificate not trusted", [](sim::Simulator&) { WebRequest::SetExtraCaFile(""); },
       {"127.0.0.1", 0, kUser, kPassword}, "a@qq.com", "证书"},
      {"no host configured", [](sim::Simulator&) {}, {"", 587, kUser, kPassword}, "a@qq.com", "[mail]"},
      {"no authorisation code", [](sim::Simulator&) {}, {"127.0.0.1", 0, kUser, ""}, "a@qq.com", "授权码"},
      {"recipient with a header break", [](sim::Simulator&) {}, {"127.0.0.1", 0, kUser, kPassword},
       "a@qq.com\r\nBcc: x@y.z", "收信邮箱地址无效"},
      {"empty recipient", [](sim::Simulator&) {}, {"127.0.0.1", 0, kUser, kPassword}, "", "收信邮箱地址无效"},
  };
  for (const Case& c : cases) {
    // The simulator is reset and the CA trusted again for each case, because the "certificate not
    // trusted" case clears it and others change the sink's login, STARTTLS or availability.
    sim_->Reset();
    WebRequest::SetExtraCaFile(sim_->CaFile());
    Timings().mailMs = 800;
    c.arrange(*sim_);
    MailAccount account = c.account;
    // A port of 0 in a case stands for the sink's actual port.
    if (account.port == 0) account.port = sim_->SmtpPort();
    MailResult r = MailSender(account).Send("找回密码", "正文", c.recipient);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_NE(r.error.find(c.reasonContains), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.error.find(kPassword), std::string::npos) << c.name << ": " << r.error;
    // No case may deliver anything, including the recipient that carries a "\r\nBcc:" header
    // break.
    EXPECT_TRUE(sim_->Mails().empty()) << c.name;
  }
}

TEST(MailAddress, OnlyPlainMailboxesPass) {
  struct Case {
    const char* address;
    bool ok;
  };
  // Only a single "@" with text on both sides passes. Spaces, angle brackets, commas and line
  // breaks all fail.
  const Case cases[] = {{"12345@qq.com", true},      {"a.b-c@x.y", true}, {"", false},           {"noat.qq.com", false},
                        {"@qq.com", false},          {"a@", false},       {"a@b@c", false},      {"a b@qq.com", false},
                        {"a@qq.com\r\nRCPT", false}, {"<a@qq.com>", false}, {"a@qq.com,b@x.y", false}};
  for (const Case& c : cases) EXPECT_EQ(IsMailAddress(c.address), c.ok) << c.address;
}
