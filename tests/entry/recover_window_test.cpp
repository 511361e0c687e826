// RecoverWindow on the offscreen platform against the simulator and its mail sink.
#include <httplib.h>

#include <QApplication>
#include <QtTest>

#include <memory>
#include <thread>

#include "core/config.h"
#include "core/gbk.h"
#include "core/text.h"
#include "core/timing.h"
#include "entry/recover_window.h"
#include "net/web_request.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "support/simulator_config.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// Answers every "/zmm/..." request with a fixed reply (GBK on the wire).
class FixedRecoveryServer {
 public:
  explicit FixedRecoveryServer(const std::string& replyUtf8, int status = 200)
      : reply_(gbk::FromUtf8(replyUtf8)), status_(status) {
    // The pattern is a regular expression, so any path under /zmm/ matches whatever its query
    // holds; the handler ignores the request and sends the same bytes and status every time.
    server_.Get(R"(/zmm/.*)", [this](const httplib::Request&, httplib::Response& res) {
      res.status = status_;
      res.set_content(reply_, "text/plain");
    });
    // bind_to_any_port picks a free loopback port, so several servers never clash over a fixed
    // number; the port is known before listening starts, so Port() is valid once the constructor
    // returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), so it runs on its own thread; the loop after it waits
    // for is_running so the window's first request cannot arrive before the server accepts.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // stop() makes listen_after_bind return, and only then can join() finish; joining first would
  // block forever.
  ~FixedRecoveryServer() {
    server_.stop();
    thread_.join();
  }
  // The port is handed out as text because it goes straight into the config's port field.
  std::string Port() const { return std::to_string(port_); }

 private:
  // Holds the reply already converted to GBK, not the UTF-8 text the caller passed.
  std::string reply_;
  int status_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace

// Every slot runs between init() and cleanup(), each time with a fresh simulator, config and
// message log.
class RecoverWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<sim::Simulator> sim_;
  // A snapshot of the simulator's config; tests that need other settings copy it, change the copy
  // and pass it to test::UseConfig.
  Config config_;
  // One message box as the window showed it; mailsAtThatMoment is the simulator's mail count when
  // the box appeared, so a test can tell whether the mail was accepted before the message.
  struct Shown {
    std::string text;
    int style;
    size_t mailsAtThatMoment;
  };
  std::vector<Shown> messages_;
  sim::AccountInfo demo_;

  // The window belongs to the returned pointer and is destroyed when the test's scope ends.
  std::unique_ptr<RecoverWindow> MakeWindow() {
    auto w = std::make_unique<RecoverWindow>();
    w->show();
    return w;
  }
  // Overwrites all three boxes, so a second call followed by a click starts from a fresh set of
  // inputs.
  void Fill(RecoverWindow& w, const std::string& account, const std::string& mailbox, const std::string& answer) {
    w.account.SetText(account);
    w.mailbox.SetText(mailbox);
    w.answer.SetText(answer);
  }
  // A recovery whose "zmm" request a server answers with `reply` and `status`.
  void RecoverWithReply(const std::string& reply, int status = 200) {
    // The server and the window both die when this function returns, so everything the click
    // starts must be finished by then; callers inspect messages_ and the simulator's mails
    // afterwards.
    FixedRecoveryServer server(reply, status);
    Config c = config_;
    // Only the account port is redirected; mail still goes to the simulator's sink, which is why
    // callers can check sim_->Mails().
    c.ports.account = server.Port();
    test::UseConfig(c);
    auto w = MakeWindow();
    Fill(*w, "demo001", "a@qq.com", "x");
    w->sendMail.Click();
  }

 private slots:
  void init() {
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    // Resets the login state to its default, so bases or a login left by an earlier test cannot
    // leak into this one.
    CurrentLogin().Set(LoginState{});
    config_ = test::SimulatorConfig(*sim_);
    test::UseConfig(config_);
    // Gives WebRequest the simulator's CA file; cleanup() clears this setting again.
    WebRequest::SetExtraCaFile(sim_->CaFile());
    // Each test starts with this mail timing; failuresSayWhy lowers it so its silent-server row
    // ends quickly.
    Timings().mailMs = 3000;
    messages_.clear();
    // Replaces the real message box: each call records text, style and the current mail count,
    // then returns Ok as if the user had confirmed.
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      messages_.push_back({text, style, sim_->Mails().size()});
      return int(ui::Ok);
    });
    // demo_ is the first demo account, and its password and security answer are the ground truth
    // for the recovery tests.
    QVERIFY(sim_->GetAccount(sim_->DemoAccounts().at(0).account, &demo_));
  }
  // The handler is removed before the simulator goes, and Timings are reset so a changed mailMs
  // does not carry over to the next test.
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    sim_.reset();
    WebRequest::SetExtraCaFile("");
    Timings() = Timing{};
  }

  // Checks the window title, the size and every named control's geometry and text against fixed
  // numbers.
  void formMatchesTheDesign() {
    auto w = MakeWindow();
    QCOMPARE(w->windowTitle(), QString("找回密码"));
    QCOMPARE(w->size(), QSize(313, 257));
    struct Item {
      const char* name;
      QRect place;
      const char* text;
    };
    const Item items[] = {
        {"透明标签1", {43, 42, 96, 24}, "请输入您的账号："},
        {"编辑框_找回密码的账号", {138, 39, 128, 24}, ""},
        {"透明标签2", {33, 90, 112, 24}, "请输入您的QQ邮箱："},
        {"编辑框_收信箱", {138, 87, 128, 24}, ""},
        {"透明标签3", {20, 139, 128, 24}, "请输入您的密保答案："},
        {"编辑框_验证密保", {138, 135, 128, 24}, ""},
        {"超级按钮_发送邮件", {64, 176, 184, 32}, "发送邮件"},
    };
    for (const Item& it : items) {
      // Controls are looked up by object name; QVERIFY2 prints that name if one is missing, and
      // ui::Control reads the text of any control kind the same way.
      QWidget* c = w->findChild<QWidget*>(it.name);
      QVERIFY2(c, it.name);
      QCOMPARE(c->geometry(), it.place);
      QCOMPARE(QString::fromStdString(ui::Control(c).Text()), QString(it.text));
    }
    // Only the separators' positions are checked; their names are built as 分隔条1 to 分隔条3.
    const QPoint splitters[] = {{43, 63}, {32, 112}, {19, 160}};
    for (int i = 0; i < 3; ++i) {
      QWidget* s = w->findChild<QWidget*>(QString("分隔条%1").arg(i + 1));
      QVERIFY(s);
      QCOMPARE(s->pos(), splitters[i]);
    }
  }

  void emptyBoxes_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("mailbox");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("message");
    // With all boxes empty only the account message appears, which shows the checks stop at the
    // first failure.
    QTest::newRow("all empty: only the first") << "" << "" << "" << "请输入要找回密码的正确账号！！";
    QTest::newRow("no mailbox") << "demo001" << "" << "x" << "请输入能接收邮件的QQ邮箱！！";
    QTest::newRow("no answer") << "demo001" << "a@qq.com" << "" << "请输入密保答案，作为验证！！";
  }
  void emptyBoxes() {
    QFETCH(QString, account);
    QFETCH(QString, mailbox);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    auto w = MakeWindow();
    Fill(*w, account.toStdString(), mailbox.toStdString(), answer.toStdString());
    w->sendMail.Click();
    // Exactly one box with style 0, and no zmm request, so an empty box is caught before any
    // network traffic.
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(QString::fromStdString(messages_[0].text), message);
    QCOMPARE(messages_[0].style, 0);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "zmm"), 0);
  }

  // Wrong answer first, then an unknown account: each refusal phrase from the server is shown as
  // it stands and no mail goes out.
  void refusalPhrasesSendNoMail() {
    auto w = MakeWindow();
    Fill(*w, demo_.account, "someone@qq.com", demo_.securityAnswer + "x");
    w->sendMail.Click();
    Fill(*w, "nosuchuser", "someone@qq.com", demo_.securityAnswer);
    w->sendMail.Click();
    QCOMPARE(messages_.size(), size_t(2));
    QCOMPARE(messages_[0].text, std::string("密保答案错误"));
    QCOMPARE(messages_[1].text, std::string("用户名错误"));
    QCOMPARE(messages_[0].style, 0);
    // Two zmm requests show that both clicks reached the server even though nothing was mailed.
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "zmm"), 2);
    QVERIFY(sim_->Mails().empty());
    // No password goes with the request.
    for (const auto& r : sim_->RequestLog()) QVERIFY2(!r.query.count("password"), r.path.c_str());
  }

  // Fetches the server's answer directly, with the same URL builder, so the mailed body can be
  // compared with it byte for byte.
  void recoveryTextIsMailed() {
    // What the server answers for the right answer, asked directly.
    const std::string url = protocol::BuildUrl(CurrentLogin().Get().bases, protocol::Api::zmm, demo_.account, "",
                                               {demo_.securityAnswer});
    const std::string expected = protocol::Request(url, 5000);
    // Makes sure the reply really holds the password, so the body comparison below means
    // something.
    QVERIFY(Contains(expected, demo_.password));
    auto w = MakeWindow();
    Fill(*w, demo_.account, "12345678@qq.com", demo_.securityAnswer);
    w->sendMail.Click();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].text, std::string("发送至QQ邮箱，请注意查收！！"));
    QCOMPARE(messages_[0].style, 0);
    QCOMPARE(messages_[0].mailsAtThatMoment, size_t(1));  // shown only once the mail was accepted
    auto mails = sim_->Mails();
    QCOMPARE(mails.size(), size_t(1));
    // The recipient is only the typed mailbox; the sender and the SMTP login are both the config's
    // smtpUser, and the connection uses TLS.
    QCOMPARE(mails[0].to, std::vector<std::string>{"12345678@qq.com"});
    QCOMPARE(mails[0].from, config_.smtpUser);
    QCOMPARE(mails[0].user, config_.smtpUser);
    QVERIFY(mails[0].tls);
    QCOMPARE(mails[0].subject, std::string("找回密码"));
    QCOMPARE(mails[0].body, expected);
    QCOMPARE(w->sendMail.Text(), std::string("发送邮件"));  // the caption is back
  }

  // Only an exact refusal phrase blocks the mail: with a single trailing blank the reply counts as
  // recovery text and is mailed unchanged.
  void aPhraseWithATrailingBlankIsMailed() {
    RecoverWithReply("用户名错误 ");
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].text, std::string("发送至QQ邮箱，请注意查收！！"));
    QCOMPARE(sim_->Mails().size(), size_t(1));
    QCOMPARE(sim_->Mails()[0].body, std::string("用户名错误 "));
  }

  // A 500 status whose body is no refusal phrase gives a network error that names the status, and
  // nothing is mailed.
  void anHttpErrorPageIsNotMailed() {
    RecoverWithReply("<html>Internal Server Error</html>", 500);
    QCOMPARE(messages_.size(), size_t(1));
    QVERIFY2(StartsWith(messages_[0].text, "网络连接失败：") && Contains(messages_[0].text, "500"),
             messages_[0].text.c_str());
    QVERIFY(sim_->Mails().empty());
  }

  // A refusal phrase wins over the status: it is shown as it stands under 500 and 403 alike, and
  // nothing is mailed.
  void refusalPhrasesWinOverAnErrorStatus_data() {
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<int>("status");
    QTest::newRow("wrong account, HTTP 500") << "用户名错误" << 500;
    QTest::newRow("wrong answer, HTTP 500") << "密保答案错误" << 500;
    QTest::newRow("wrong answer, HTTP 403") << "密保答案错误" << 403;
  }
  void refusalPhrasesWinOverAnErrorStatus() {
    QFETCH(QString, phrase);
    QFETCH(int, status);
    RecoverWithReply(phrase.toStdString(), status);
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(QString::fromStdString(messages_[0].text), phrase);
    QVERIFY(sim_->Mails().empty());
  }

  // Mail that could not go out is found before "zmm" is sent: the server's
  // recovery text is never fetched just to be thrown away.
  void mailSettingsAreCheckedBeforeTheRequest_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("message");
    const QString notConfigured = "找回密码邮件未配置，请联系客服";
    QTest::newRow("no authorisation code") << "no code" << notConfigured;
    QTest::newRow("no sender mailbox (the default)") << "no sender" << notConfigured;
    QTest::newRow("no mail server") << "no host" << notConfigured;
    QTest::newRow("sender that is no address") << "bad sender" << notConfigured;
    QTest::newRow("mailbox that is no address") << "bad mailbox" << "请输入能接收邮件的QQ邮箱！！";
  }
  // Each row breaks one setting; every mail-setting fault gives the same message, while a bad
  // mailbox gives the mailbox message, and in no row is a zmm request sent.
  void mailSettingsAreCheckedBeforeTheRequest() {
    QFETCH(QString, fault);
    QFETCH(QString, message);
    Config c = config_;
    std::string mailbox = "a@qq.com";
    if (fault == "no code") c.smtpPassword.clear();
    if (fault == "no sender") c.smtpUser.clear();
    if (fault == "no host") c.smtpHost.clear();
    // A sender without '@' counts as no address.
    if (fault == "bad sender") c.smtpUser = "noreply at lanxi";
    // Extra text after the address makes the mailbox invalid, and the message is the one shown for
    // an empty mailbox.
    if (fault == "bad mailbox") mailbox = "a@qq.com; rm";
    test::UseConfig(c);
    auto w = MakeWindow();
    Fill(*w, demo_.account, mailbox, demo_.securityAnswer);
    w->sendMail.Click();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(QString::fromStdString(messages_[0].text), message);
    QCOMPARE(messages_[0].style, 0);
    QCOMPARE(lanxi::testing::RequestCount(*sim_, "zmm"), 0);
    QVERIFY(sim_->Mails().empty());
    // The caption comes back even when the click stops before any request.
    QCOMPARE(w->sendMail.Text(), std::string("发送邮件"));
  }

  // Three mail faults and one API fault; the prefix tells which stage failed.
  void failuresSayWhy_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("mail sink down") << "mail down" << "邮件未能发送：";
    QTest::newRow("mail login refused") << "mail login" << "邮件未能发送：";
    QTest::newRow("mail server silent") << "mail silent" << "邮件未能发送：";
    QTest::newRow("API server down: nothing mailed") << "api down" << "网络连接失败：";
  }
  void failuresSayWhy() {
    QFETCH(QString, failure);
    QFETCH(QString, prefix);
    std::string mailbox = "a@qq.com";
    // The silent row delays mail by 60000, so this shorter mail timing makes the attempt fail
    // instead of waiting that long.
    Timings().mailMs = 500;
    if (failure == "mail down") sim_->SetServiceDown("mail", true);
    // The sink now expects other credentials, so the login with the config's smtpUser and
    // smtpPassword is refused.
    if (failure == "mail login") sim_->SetMailLogin("other@lanxi.test", "zzzzzzzzzzzzzzzz");
    if (failure == "mail silent") sim_->SetServiceDelayMs("mail", 60000);
    if (failure == "api down") sim_->SetServiceDown("account", true);
    auto w = MakeWindow();
    Fill(*w, demo_.account, mailbox, demo_.securityAnswer);
    w->sendMail.Click();
    QCOMPARE(messages_.size(), size_t(1));
    const std::string& text = messages_[0].text;
    // The message must carry a reason after the prefix, not the prefix alone.
    QVERIFY2(StartsWith(text, prefix.toStdString()) && text.size() > prefix.toStdString().size(), text.c_str());
    // The error text must never reveal the SMTP password.
    QVERIFY2(!Contains(text, config_.smtpPassword), text.c_str());
    QCOMPARE(messages_[0].style, 0);
    QVERIFY(sim_->Mails().empty());
    // A failure leaves the window open.
    QVERIFY(w->isVisible());
  }
};

int main(int argc, char** argv) {
  // The platform must be set before QApplication is built, since that choice is read when it is
  // constructed; the blocking waiter is installed before any test runs.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  RecoverWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "recover_window_test.moc"
