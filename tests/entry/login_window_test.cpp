// LoginWindow on the offscreen platform against the simulator (and, where a
// reply of a given shape is needed, a one-route loopback server).
#include <httplib.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/config.h"
#include "core/gbk.h"
#include "core/timing.h"
#include "core/text.h"
#include "entry/account_links.h"
#include "entry/login_logic.h"
#include "entry/register_window.h"
#include "entry/login_window.h"
#include "entry/secret_store.h"
#include "simulator.h"
#include "support/platform_input.h"
#include "support/qt_printers.h"
#include "support/request_log.h"
#include "store/settings_db.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

// Answers every "/Login/..." request with a fixed reply (GBK on the wire).
class FixedLoginServer {
 public:
  explicit FixedLoginServer(const std::string& replyUtf8) : reply_(gbk::FromUtf8(replyUtf8)) {
    server_.Get(R"(/Login/.*)", [this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      res.set_content(reply_, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FixedLoginServer() {
    server_.stop();
    thread_.join();
  }
  std::string Port() const { return std::to_string(port_); }
  int Hits() const { return hits_; }

 private:
  std::string reply_;
  httplib::Server server_;
  int port_ = 0;
  std::atomic<int> hits_{0};
  std::thread thread_;
};

std::string Account(const sim::Simulator& s, const std::string& role) {
  for (const auto& a : s.DemoAccounts())
    if (a.role == role) return a.account;
  return {};
}
std::string Password(const sim::Simulator& s, const std::string& role) {
  for (const auto& a : s.DemoAccounts())
    if (a.role == role) return a.password;
  return {};
}

// A secret store that notes on which thread it is called, can be slow and
// can refuse to store.
class RecordingSecretStore : public SecretStore {
 public:
  bool Store(const std::string& account, const std::string& password) override {
    Note();
    return storeWorks && inner.Store(account, password);
  }
  std::optional<std::string> Load(const std::string& account) override {
    Note();
    ++loads;
    return inner.Load(account);
  }
  MemorySecretStore inner;
  std::atomic<int> calls{0}, loads{0}, callsOnGuiThread{0};
  std::atomic<int> delayMs{0};
  std::atomic<bool> storeWorks{true};

 private:
  void Note() {
    ++calls;
    if (ui::IsGuiThread()) ++callsOnGuiThread;
    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs.load()));
  }
};

int PictureRequests(const sim::Simulator& s) {
  int n = 0;
  for (const auto& r : s.RequestLog()) n += StartsWith(r.endpoint, "syrp") ? 1 : 0;
  return n;
}

int LoginRequests(const sim::Simulator& s) { return lanxi::testing::RequestCount(s, "Login"); }

}  // namespace

class LoginWindowTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<sim::Simulator> sim_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::vector<std::pair<std::string, int>> messages_;
  int hallsOpened_ = 0;

  std::string Dir(const char* sub) const { return (dir_->path() + "/" + sub).toStdString(); }

  // A window as main() makes one, on the temporary folders.
  std::unique_ptr<LoginWindow> MakeWindow(SecretStore* secrets, bool create = true) {
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.secrets = secrets;
    o.openHall = [this](LoginWindow*) { ++hallsOpened_; };
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    if (create) {
      w->Create();
      // The network part of the start-up runs in the background; the tests
      // below look at its results.
      if (!QTest::qWaitFor([&] { return w->StartupFinished(); }, 10000))
        qWarning("the background start-up did not finish");
    }
    return w;
  }

  void PointAt(const std::string& accountPort = {}) {
    Config c;
    c.apiHost = sim_->ApiHost();
    c.ports = sim_->Ports();
    if (!accountPort.empty()) c.ports.account = accountPort;
    c.webHost = sim_->WebHost();
    SetAppConfig(c);
  }

  void WriteRemembered(const std::string& value) {
    SettingsDb db;
    QVERIFY(db.OpenLibrary(DefaultSettingsRoot(), "设置"));
    QVERIFY(db.WriteText("商户信息", "用户", "用户", value));
  }
  std::string ReadRemembered() {
    SettingsDb db;
    std::string value;
    if (db.OpenLibrary(DefaultSettingsRoot(), "设置")) db.ReadText("商户信息", "用户", "用户", value);
    return value;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QDir().mkpath(dir_->path() + "/run");
    qputenv("XDG_DATA_HOME", (dir_->path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_->path() + "/config").toUtf8());
    sim_ = std::make_unique<sim::Simulator>();
    QVERIFY(sim_->Start());
    PointAt();
    CurrentLogin().Set(LoginState{});
    Timings() = Timing{};
    Timings().bannerPauseMs = 30;
    Timings().loginHandoverMs = 10;
    messages_.clear();
    hallsOpened_ = 0;
    ui::SetMessageBoxHandler([this](const std::string& text, int style) {
      messages_.emplace_back(text, style);
      return int(ui::Ok);
    });
  }
  void cleanup() {
    ui::SetMessageBoxHandler(nullptr);
    sim_.reset();
    dir_.reset();
  }

  void formMatchesTheDesign() {
    auto w = MakeWindow(nullptr, false);
    QCOMPARE(w->windowTitle(), QString("岚汐短信验证码平台"));
    QCOMPARE(w->size(), QSize(452, 379));
    struct Item {
      const char* name;
      QRect place;
      const char* text;
    };
    const Item items[] = {
        {"图片框1", {0, 0, 448, 136}, ""},
        {"透明标签1", {96, 161, 57, 24}, "登录账号："},  // up to the box, so its text is never hidden under it
        {"编辑框_登录账号", {153, 160, 184, 24}, ""},
        {"透明标签2", {96, 224, 57, 24}, "登录密码："},
        {"编辑框_登录密码", {153, 224, 182, 24}, ""},
        {"分隔条1", {96, 184, 241, 1}, nullptr},  // below the account box's border
        {"分隔条2", {96, 248, 241, 2}, nullptr},
        {"透明标签_注册", {96, 264, 80, 24}, ">>新人注册<<"},
        {"透明标签_找回密码", {261, 264, 80, 24}, ">>找回密码<<"},
        {"超级按钮_登录", {124, 296, 184, 32}, "立即登录"},
    };
    for (const Item& it : items) {
      QWidget* c = w->findChild<QWidget*>(it.name);
      QVERIFY2(c, it.name);
      QCOMPARE(c->geometry(), it.place);
      if (it.text) QCOMPARE(QString::fromStdString(ui::Control(c).Text()), QString(it.text));
    }
    // The link texts and the captions show whole within their width.
    for (const char* name : {"透明标签_注册", "透明标签_找回密码", "透明标签1", "透明标签2"}) {
      auto* label = w->findChild<QLabel*>(name);
      QVERIFY2(label, name);
      const int needed = label->fontMetrics().horizontalAdvance(label->text());
      QVERIFY2(needed <= label->contentsRect().width(),
               qPrintable(QString("%1 needs %2 px, has %3").arg(name).arg(needed).arg(label->contentsRect().width())));
    }
  }

  // Enter in either box logs in, as a click on "立即登录" does.
  void enterLogsIn_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("key");
    QTest::newRow("password, Return") << "password" << int(Qt::Key_Return);
    QTest::newRow("password, keypad Enter") << "password" << int(Qt::Key_Enter);
    QTest::newRow("account, Return") << "account" << int(Qt::Key_Return);
  }
  void enterLogsIn() {
    QFETCH(QString, box);
    QFETCH(int, key);
    MemorySecretStore secrets;
    auto w = MakeWindow(&secrets);
    w->accountBox.SetText(Account(*sim_, "用户"));
    w->passwordBox.SetText(Password(*sim_, "用户"));
    QWidget* target = box == "password" ? w->passwordBox.Widget() : w->accountBox.Widget();
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(hallsOpened_, 1, 10000);
    QCOMPARE(LoginRequests(*sim_), 2);  // the pre-login and this login
    QVERIFY(messages_.empty());
  }

  // A slow login shows that it runs; closing the window meanwhile cancels it:
  // no hall, no message, and the request is cut short rather than waited out.
  void closingDuringSlowLoginOpensNoHall() {
    MemorySecretStore secrets;
    auto w = MakeWindow(&secrets);
    Timings().accountRequestMs = 60000;
    sim_->SetServiceDelayMs("account", 30000);
    w->accountBox.SetText(Account(*sim_, "用户"));
    w->passwordBox.SetText(Password(*sim_, "用户"));
    QString busyCaption;
    bool busyEnabled = true;
    QTimer::singleShot(300, w.get(), [&] {
      busyCaption = QString::fromStdString(w->loginButton.Text());
      busyEnabled = w->loginButton.Enabled();
      w->close();
    });
    QElapsedTimer clock;
    clock.start();
    w->Login();
    const qint64 spent = clock.elapsed();
    sim_->SetServiceDelayMs("account", 0);
    QCOMPARE(busyCaption, QString("正在登录…"));
    QVERIFY(!busyEnabled);
    QVERIFY2(spent < 20000, qPrintable(QString("the login waited %1 ms for the server").arg(spent)));
    QCOMPARE(hallsOpened_, 0);
    QVERIFY(!w->LoggedIn());
    QVERIFY(!w->isVisible());
    QVERIFY(messages_.empty());
    QCOMPARE(QString::fromStdString(w->loginButton.Text()), QString("立即登录"));
  }

  void loginInputRules_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");  // empty: the checks pass and a Login request goes out
    QTest::addColumn<QString>("accountAfter");
    QTest::addColumn<QString>("passwordAfter");
    const QString bad = "用户名不支持中文或字符";
    QTest::newRow("underscore") << "ab_cdef" << "123456" << bad << "ab_cdef" << "123456";
    QTest::newRow("hyphen") << "ab-cdef" << "123456" << bad << "ab-cdef" << "123456";
    QTest::newRow("chinese") << "岚汐abcd" << "123456" << bad << "岚汐abcd" << "123456";
    QTest::newRow("character rule before length") << "a_" << "1" << bad << "a_" << "1";
    QTest::newRow("account 5 bytes") << "abcde" << "123456" << "用户名长度少于6位。" << "abcde" << "123456";
    QTest::newRow("both short: account first") << "abc" << "12" << "用户名长度少于6位。" << "abc" << "12";
    QTest::newRow("password 5 bytes") << "abcdef" << "12345" << "密码长度少于6位。" << "abcdef" << "12345";
    QTest::newRow("password 17 bytes") << "abcdef" << "12345678901234567" << "密码长度大于16位。" << "abcdef"
                                       << "12345678901234567";
    QTest::newRow("password 9 chinese = 18 bytes") << "abcdef" << "一二三四五六七八九" << "密码长度大于16位。"
                                                   << "abcdef" << "一二三四五六七八九";
    QTest::newRow("account 17 bytes") << "abcdefghijklmnopq" << "123456" << "用户长度大于16位。"
                                      << "abcdefghijklmnopq" << "123456";
    QTest::newRow("blanks removed and written back, then fail") << " ab c " << " 1 2 " << "用户名长度少于6位。"
                                                                << "abc" << "12";
    QTest::newRow("6 and 16 bytes, capitals, @ and .") << "A.b@C9" << "1234567890123456" << "" << "A.b@C9"
                                                       << "1234567890123456";
    QTest::newRow("16-byte account, 8 chinese password") << "abcdefghijklmnop" << "一二三四五六七八" << ""
                                                         << "abcdefghijklmnop" << "一二三四五六七八";
    QTest::newRow("blanks removed, then passes") << " user 01 " << " pass word " << "" << "user01"
                                                 << "password";
  }
  void loginInputRules() {
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, accountAfter);
    QFETCH(QString, passwordAfter);
    auto w = MakeWindow(nullptr);
    sim_->ClearRequestLog();
    messages_.clear();
    w->accountBox.SetText(account.toStdString());
    w->passwordBox.SetText(password.toStdString());
    w->loginButton.Click();
    QCOMPARE(QString::fromStdString(w->accountBox.Text()), accountAfter);
    QCOMPARE(QString::fromStdString(w->passwordBox.Text()), passwordAfter);
    QCOMPARE(messages_.size(), size_t(1));  // the rule's message, or the server's refusal
    QCOMPARE(messages_[0].second, 32);
    if (!message.isEmpty()) {
      QCOMPARE(QString::fromStdString(messages_[0].first), message);
      QCOMPARE(LoginRequests(*sim_), 0);
    } else {
      QCOMPARE(LoginRequests(*sim_), 1);
      auto log = sim_->RequestLog();
      QCOMPARE(QString::fromStdString(log.back().query["username"]), accountAfter);
      QCOMPARE(QString::fromStdString(log.back().query["password"]), passwordAfter);
    }
    QCOMPARE(hallsOpened_, 0);
  }

  void replyFieldCount_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("proceeds");
    QTest::addColumn<QString>("shown");
    QTest::newRow("10 fields: shown") << "12.5|0|a|b|问题|10001|张三|ali@x|c|778899" << false
                                      << "12.5|0|a|b|问题|10001|张三|ali@x|c|778899";
    QTest::newRow("11 fields: logged in") << "12.5|3.5|a|b|问题|10001|张三|ali@x|c|778899|用户" << true << "";
    QTest::newRow("empty reply: never an empty box") << "" << false << "服务器没有返回内容";
  }
  void replyFieldCount() {
    QFETCH(QString, reply);
    QFETCH(bool, proceeds);
    QFETCH(QString, shown);
    FixedLoginServer server(reply.toStdString());
    PointAt(server.Port());
    MemorySecretStore secrets;
    auto w = MakeWindow(&secrets);
    messages_.clear();
    w->accountBox.SetText("user01");
    w->passwordBox.SetText("secret1");
    w->Login();
    QCOMPARE(hallsOpened_, proceeds ? 1 : 0);
    if (proceeds) {
      QVERIFY2(messages_.empty(), messages_.empty() ? "" : messages_[0].first.c_str());
      LoginState s = CurrentLogin().Get();
      QCOMPARE(s.account, std::string("user01"));
      QCOMPARE(s.password, std::string("secret1"));
      QCOMPARE(s.balance, std::string("12.5"));
      QCOMPARE(s.developerBalance, std::string("3.5"));
      QCOMPARE(s.securityQuestion, std::string("问题"));
      QCOMPARE(s.contactQq, std::string("10001"));
      QCOMPARE(s.realName, std::string("张三"));
      QCOMPARE(s.alipayAccount, std::string("ali@x"));
      QCOMPARE(s.serviceQq, std::string("778899"));
      QCOMPARE(s.role, std::string("用户"));
      QVERIFY(!w->BannerRunning());
      QCOMPARE(ReadRemembered(), std::string("user01|*keychain*"));
      QCOMPARE(secrets.Secrets()["user01"], std::string("secret1"));
    } else {
      QCOMPARE(messages_.size(), size_t(1));
      QCOMPARE(QString::fromStdString(messages_[0].first), shown);
      QVERIFY(w->BannerRunning());
      QCOMPARE(ReadRemembered(), std::string());
    }
  }

  // A login that cannot reach the server says why in a real message box:
  // "网络连接失败：" and the reason, never the password.
  void loginFailureSaysWhy_data() {
    QTest::addColumn<bool>("down");
    QTest::addColumn<QString>("reasonHas");
    QTest::newRow("refused") << true << "服务器拒绝连接";
    QTest::newRow("time-out") << false << "连接超时";
  }
  void loginFailureSaysWhy() {
    QFETCH(bool, down);
    QFETCH(QString, reasonHas);
    const int savedTimeout = Timings().accountRequestMs;
    Timings().accountRequestMs = 300;
    auto w = MakeWindow(nullptr);
    if (down)
      sim_->SetServiceDown("account", true);
    else
      sim_->SetServiceDelayMs("account", 2000);
    ui::SetMessageBoxHandler(nullptr);  // a real box
    QString seen;
    QTimer poke;
    poke.setInterval(10);
    connect(&poke, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      poke.stop();
      seen = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    poke.start();
    w->accountBox.SetText("user01");
    w->passwordBox.SetText("pw7788x");
    w->Login();
    sim_->SetServiceDown("account", false);
    sim_->SetServiceDelayMs("account", 0);
    Timings().accountRequestMs = savedTimeout;
    QVERIFY2(seen.startsWith("网络连接失败："), qPrintable("the box said: " + seen));
    QVERIFY2(seen.contains(reasonHas), qPrintable("the box said: " + seen));
    QVERIFY2(!seen.contains("pw7788x"), qPrintable("the box shows the password: " + seen));
    QCOMPARE(hallsOpened_, 0);
  }

  void merchantRefused() {
    MemorySecretStore secrets;
    auto w = MakeWindow(&secrets);
    const std::string account = Account(*sim_, "商户");
    QVERIFY(!account.empty());
    w->accountBox.SetText(account);
    w->passwordBox.SetText(Password(*sim_, "商户"));
    w->Login();
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("商户帐号禁止登录岚汐客户端"));
    QCOMPARE(hallsOpened_, 0);
    QCOMPARE(CurrentLogin().Get().role, std::string("商户"));  // the state keeps what was written
    QCOMPARE(ReadRemembered(), std::string());                // nothing remembered
    QVERIFY(secrets.Secrets().empty());
    QVERIFY(w->BannerRunning());
  }

  void rememberedAcrossStarts() {
    MemorySecretStore secrets;
    const std::string account = Account(*sim_, "用户"), password = Password(*sim_, "用户");
    {
      auto first = MakeWindow(&secrets);
      QCOMPARE(first->accountBox.Text(), std::string());
      first->accountBox.SetText(account);
      first->passwordBox.SetText(password);
      first->Login();
      QCOMPARE(hallsOpened_, 1);
    }
    // The settings store holds the account and the marker, never the password.
    QCOMPARE(ReadRemembered(), account + "|*keychain*");
    {
      auto second = MakeWindow(&secrets);
      QCOMPARE(second->accountBox.Text(), account);
      QCOMPARE(second->passwordBox.Text(), password);
    }
    // Without a reachable secret store only the account comes back.
    secrets.SetReachable(false);
    {
      auto third = MakeWindow(&secrets);
      QCOMPARE(third->accountBox.Text(), account);
      QCOMPARE(third->passwordBox.Text(), std::string());
    }
    {
      auto noStore = MakeWindow(nullptr);
      QCOMPARE(noStore->accountBox.Text(), account);
      QCOMPARE(noStore->passwordBox.Text(), std::string());
    }
  }

  void storedValueShapes_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::newRow("no bar: boxes stay empty") << "user01" << "" << "";
    QTest::newRow("more bars: first two parts") << "user01|oldpass|x|y" << "user01" << "oldpass";
    QTest::newRow("marker, nothing in the secret store") << "user01|*keychain*" << "user01" << "";
  }
  void storedValueShapes() {
    QFETCH(QString, stored);
    QFETCH(QString, account);
    QFETCH(QString, password);
    MemorySecretStore secrets;
    { auto w = MakeWindow(&secrets); }  // creates the library and tables
    WriteRemembered(stored.toStdString());
    auto w = MakeWindow(&secrets);
    QCOMPARE(QString::fromStdString(w->accountBox.Text()), account);
    QCOMPARE(QString::fromStdString(w->passwordBox.Text()), password);
  }

  void preLoginSetsServiceQq() {
    // Empty boxes: the pre-login still goes out, with empty credentials.
    {
      FixedLoginServer server("0|0|0|0|0|0|0|0|0|445566|用户");
      PointAt(server.Port());
      auto w = MakeWindow(nullptr);
      QCOMPARE(server.Hits(), 1);
      QCOMPARE(CurrentLogin().Get().serviceQq, std::string("445566"));
      QVERIFY(messages_.empty());
      QCOMPARE(CurrentLogin().Get().account, std::string());  // nothing else of the reply is used
    }
    // Ten fields: serviceQq is left alone.
    {
      CurrentLogin().Update([](LoginState& s) { s.serviceQq = "kept"; });
      FixedLoginServer server("0|0|0|0|0|0|0|0|0|445566");
      PointAt(server.Port());
      auto w = MakeWindow(nullptr);
      QCOMPARE(server.Hits(), 1);
      QCOMPARE(CurrentLogin().Get().serviceQq, std::string("kept"));
    }
  }

  void versionFileDecision() {
    struct Case {
      const char* file;
      bool update;
      const char* remote;
    };
    const Case cases[] = {
        {"说明\r\n版本号:6.6", false, "6.6"},
        {"版本号:6.6\r\n", false, "6.6"},
        {"版本号:6.5\r\n版本号:6.6", false, "6.6"},
        {"版本号:6.6 ", false, "6.6"},
        {"版本号:6.5", false, "6.5"},
        {"版本号:7.0", true, "7.0"},
        {"版本号 6.6", false, ""},
        {"version 7", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
      UpdateDecision d = DecideUpdate(c.file, "6.6");
      QVERIFY2(d.update == c.update, c.file);
      QCOMPARE(d.remoteVersion, std::string(c.remote));
    }
    // A differing version still starts the client normally.
    sim_->SetVersionText("6.7");
    auto w = MakeWindow(nullptr);
    QVERIFY(w->Decision().update);
    QCOMPARE(w->Decision().remoteVersion, std::string("6.7"));
    QVERIFY(w->BannerRunning());
    QCOMPARE(LoginRequests(*sim_), 1);  // the pre-login ran
    QCOMPARE(w->statusLine.Text(), std::string());

    // A version file that names no version: a notice, and the client goes on.
    sim_->SetVersionFile(gbk::FromUtf8("版本号:") + std::string(4096, '7'));
    auto bad = MakeWindow(nullptr);
    QVERIFY(!bad->Decision().update);
    QCOMPARE(bad->statusLine.Text(), std::string("版本文件中的版本号无效，继续使用当前版本。"));
    QCOMPARE(LoginRequests(*sim_), 2);
  }

  void leftoversAndCleanupTimer() {
    const QString run = QString::fromStdString(Dir("run"));
    const QStringList names = {"岚汐客户端.zip", "岚汐客户端.exe.gx", "lanxi-client.gx"};
    for (const QString& n : names) {
      QFile f(run + "/" + n);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile keep(run + "/other.gx");
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    auto w = MakeWindow(nullptr);
    for (const QString& n : names) QVERIFY2(!QFile::exists(run + "/" + n), qPrintable(n));
    QVERIFY(QFile::exists(run + "/other.gx"));
    // The timer keeps removing the old executable while the window waits.
    {
      QFile f(run + "/lanxi-client.gx");
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(run + "/lanxi-client.gx"), 2000);
    QCOMPARE(w->cleanupTimer.Period(), 100);
    // A successful login stops it.
    w->accountBox.SetText(Account(*sim_, "用户"));
    w->passwordBox.SetText(Password(*sim_, "用户"));
    w->Login();
    QCOMPARE(hallsOpened_, 1);
    QCOMPARE(w->cleanupTimer.Period(), 0);
  }

  void bannerStripSlides() {
    Timings().bannerPauseMs = 400;
    auto w = MakeWindow(nullptr);
    QVERIFY(!w->bannerTemplate.Visible());
    const auto& clones = w->BannerClones();
    QCOMPARE(clones.size(), size_t(4));
    for (int k = 0; k < 4; ++k) {
      QVERIFY2(clones[k].HasPicture(), "the simulator serves all four pictures");
      QCOMPARE(clones[k].Left(), k * 448);
    }
    // After the first slide the second picture stands at -2.
    QTRY_COMPARE_WITH_TIMEOUT(clones[1].Left(), -2, 3000);
    QCOMPARE(clones[0].Left(), -450);
    w.reset();  // stops the worker on the way
  }

  // The desktop's close button pressed while a handler waits for the network
  // (slow version file at start-up, slow Login reply): the window closes once
  // the handler is done, never under it; a login closed this way is given up
  // and opens no hall.
  void closeWhileAHandlerWaits_data() {
    QTest::addColumn<QString>("slowGroup");
    QTest::addColumn<bool>("login");
    QTest::newRow("start-up: version file") << "web" << false;
    QTest::newRow("login request") << "account" << true;
  }
  void closeWhileAHandlerWaits() {
    QFETCH(QString, slowGroup);
    QFETCH(bool, login);
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.openHall = [this](LoginWindow*) { ++hallsOpened_; };
    QPointer<LoginWindow> w = new LoginWindow(o);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    if (login) {
      w->Create();
      w->accountBox.SetText(Account(*sim_, "用户"));
      w->passwordBox.SetText(Password(*sim_, "用户"));
    }
    sim_->SetServiceDelayMs(slowGroup.toStdString(), 400);
    QWindow* window = w->windowHandle();
    // Arrives the way the platform delivers the close button, during the wait.
    QTimer::singleShot(100, window, [window] { QWindowSystemInterface::handleCloseEvent(window); });
    if (login)
      w->Login();
    else
      w->Create();
    QVERIFY2(w, "the window was destroyed while its handler ran");
    QCOMPARE(hallsOpened_, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(!w, "the close asked for during the wait must still happen", 3000);
  }

  void bannerWithoutPictures() {
    sim_->SetServiceDown("web", true);
    auto w = MakeWindow(nullptr);
    QCOMPARE(w->BannerClones().size(), size_t(4));
    for (const auto& c : w->BannerClones()) QVERIFY(!c.HasPicture());
    QVERIFY(w->BannerRunning());
    QVERIFY(!w->Decision().update);
  }

  // Input that arrives while the window cannot take it yet (here: a slow
  // secret store during the creation handler) is held back and delivered
  // once the address book and the remembered login are in place: it can
  // neither run the login early nor be overwritten by the remembered login.
  void inputDuringStartUpWaitsForTheAddressBook() {
    const std::string account = Account(*sim_, "用户"), password = Password(*sim_, "用户");
    MemorySecretStore plain;
    { auto first = MakeWindow(&plain); }  // creates the library and tables
    WriteRemembered(account + "|*keychain*");
    sim_->ClearRequestLog();
    RecordingSecretStore secrets;
    secrets.inner.Store(account, password);
    secrets.delayMs = 400;
    sim_->SetServiceDelayMs("web", 60000);  // and the web host does not answer at all
    auto w = MakeWindow(&secrets, false);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    w->activateWindow();
    w->loginButton.Get()->setFocus();
    QWindow* window = w->windowHandle();
    // A click on the login button, the way the platform delivers it, while the creation handler waits.
    const QPoint at = w->loginButton.Get()->geometry().center();
    QTimer::singleShot(100, window, [window, at] { lanxi::testing::PlatformClick(window, at); });
    w->Create();
    QCOMPARE(LoginRequests(*sim_), 0);  // nothing ran during the creation handler
    QVERIFY2(!w->StartupFinished(), "the creation handler waited for the web host");
    QVERIFY(!CurrentLogin().Get().bases.AccountBase.empty());
    QTRY_COMPARE_WITH_TIMEOUT(hallsOpened_, 1, 5000);
    auto log = sim_->RequestLog();
    int logins = 0;
    for (const auto& r : log) {
      if (r.endpoint != "Login") continue;
      ++logins;
      QCOMPARE(r.query.at("username"), account);
      QCOMPARE(r.query.at("password"), password);
    }
    QCOMPARE(logins, 1);
    QCOMPARE(w->accountBox.Text(), account);
    QCOMPARE(w->passwordBox.Text(), password);
    QCOMPARE(secrets.callsOnGuiThread.load(), 0);
    w.reset();  // the version file is still on its way: the window goes all the same
  }

  // The user types and logs in at once; the web host never answers.
  void loginNeverWaitsForTheWebHost() {
    sim_->SetServiceDelayMs("web", 60000);
    auto w = MakeWindow(nullptr, false);
    // Shown but not yet created: a click cannot log in without the address book.
    w->accountBox.SetText(Account(*sim_, "用户"));
    w->passwordBox.SetText(Password(*sim_, "用户"));
    QTest::mouseClick(w->loginButton.Get(), Qt::LeftButton);
    QCOMPARE(LoginRequests(*sim_), 0);
    QVERIFY(messages_.empty());
    w->Create();
    QVERIFY(!w->StartupFinished());
    QCOMPARE(w->BannerClones().size(), size_t(4));
    QVERIFY(w->BannerRunning());
    w->accountBox.SetText("");
    w->passwordBox.SetText("");
    QTest::keyClicks(w->accountBox.Widget(), QString::fromStdString(Account(*sim_, "用户")));
    QTest::keyClicks(w->passwordBox.Widget(), QString::fromStdString(Password(*sim_, "用户")));
    QTest::mouseClick(w->loginButton.Get(), Qt::LeftButton);
    QCOMPARE(hallsOpened_, 1);
    QVERIFY(!w->Decision().update);
    QVERIFY(!w->StartupFinished());
  }

  void secretStoreCallsRunOffTheGuiThread() {
    RecordingSecretStore secrets;
    const std::string account = Account(*sim_, "用户"), password = Password(*sim_, "用户");
    {
      auto w = MakeWindow(&secrets);
      w->accountBox.SetText(account);
      w->passwordBox.SetText(password);
      w->Login();
      QCOMPARE(hallsOpened_, 1);
      QCOMPARE(w->statusLine.Text(), std::string());
    }
    QCOMPARE(ReadRemembered(), account + "|*keychain*");
    {
      auto w = MakeWindow(&secrets);
      QCOMPARE(w->passwordBox.Text(), password);
      QCOMPARE(secrets.loads.load(), 1);
      // The store refuses: said once in the status line, and no marker is written.
      secrets.storeWorks = false;
      w->Login();
      QCOMPARE(w->statusLine.Text(), std::string(LoginWindow::kSecretNotStored));
      w->statusLine.SetText("");
      w->Login();
      QCOMPARE(w->statusLine.Text(), std::string());
    }
    QCOMPARE(secrets.callsOnGuiThread.load(), 0);
    QVERIFY(secrets.calls.load() >= 4);
    QCOMPARE(ReadRemembered(), account + "|*none*");
    {
      auto w = MakeWindow(&secrets);
      QCOMPARE(w->accountBox.Text(), account);
      QCOMPARE(w->passwordBox.Text(), std::string());
      QCOMPARE(secrets.loads.load(), 1);  // nothing to look up
    }
  }

  void updateDecisionArrivesInTheBackground_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<bool>("updates");
    QTest::newRow("before any login: the update starts") << "idle" << true;
    QTest::newRow("after a login: next start") << "logged in" << false;
    QTest::newRow("during a login that fails: after it") << "failed login" << true;
  }
  void updateDecisionArrivesInTheBackground() {
    QFETCH(QString, when);
    QFETCH(bool, updates);
    sim_->SetVersionText("6.7");
    std::vector<std::string> started;
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.openHall = [this](LoginWindow*) { ++hallsOpened_; };
    int picturesBeforeUpdate = -1, loginsBeforeUpdate = -1;
    o.startUpdate = [&](LoginWindow* w, const UpdateDecision& d) {
      QVERIFY(w);
      started.push_back(d.remoteVersion);
      picturesBeforeUpdate = PictureRequests(*sim_);
      loginsBeforeUpdate = LoginRequests(*sim_);
      // Returning stands for an update that did not end in a restart.
    };
    if (when == "logged in") sim_->SetServiceDelayMs("web", 500);
    if (when == "failed login") {
      sim_->SetServiceDelayMs("account", 60000);  // the login waits out its time-out
      Timings().accountRequestMs = 3000;
    }
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    w->Create();
    if (when != "idle") {
      w->accountBox.SetText(Account(*sim_, "用户"));
      w->passwordBox.SetText(Password(*sim_, "用户"));
      w->Login();
      QVERIFY(started.empty());  // never while the login runs
    }
    QTRY_VERIFY_WITH_TIMEOUT(w->StartupFinished(), 10000);
    QTest::qWait(50);  // the decision's queued call
    QCOMPARE(started.size(), size_t(updates ? 1 : 0));
    if (updates) QCOMPARE(started[0], std::string("6.7"));
    QVERIFY(w->Decision().update);
    QCOMPARE(w->Decision().remoteVersion, std::string("6.7"));
    if (updates) {
      // The update takes over before any picture is fetched or the pre-login
      // sent; once it has returned without a restart, the start-up resumes.
      QCOMPARE(picturesBeforeUpdate, 0);
      if (when == "idle") QCOMPARE(loginsBeforeUpdate, 0);
      QTRY_VERIFY_WITH_TIMEOUT(w->StartupFinished() && PictureRequests(*sim_) == 4, 10000);
      if (when == "idle") QCOMPARE(LoginRequests(*sim_), 1);
    }
  }

  // The decision waits while a registration or recovery window is open (a
  // restart would drop what it does) and comes once that window has closed.
  void updateDecisionWaitsForModalWindows_data() {
    QTest::addColumn<bool>("registration");
    QTest::newRow("registration") << true;
    QTest::newRow("recovery") << false;
  }
  void updateDecisionWaitsForModalWindows() {
    QFETCH(bool, registration);
    sim_->SetVersionText("6.7");
    sim_->SetServiceDelayMs("web", 300);  // the decision arrives while the window is open
    Timings().updateDecisionRetryMs = 20;
    std::vector<std::string> started;
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.openRegister = OpenRegisterWindow;
    o.openRecover = OpenRecoverWindow;
    o.startUpdate = [&](LoginWindow*, const UpdateDecision& d) { started.push_back(d.remoteVersion); };
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    w->Create();
    bool heldWhileOpen = false;
    QTimer::singleShot(0, w.get(), [&] {
      QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
      // The decision has arrived; the window stays open a while longer.
      QVERIFY(QTest::qWaitFor([&] { return w->Decision().update; }, 10000));
      QTest::qWait(200);
      heldWhileOpen = started.empty();
      QApplication::activeModalWidget()->close();
    });
    QTest::mousePress(registration ? w->registerLink.Get() : w->recoverLink.Get(), Qt::LeftButton);
    QVERIFY(heldWhileOpen);
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), size_t(1), 5000);
    QCOMPARE(started[0], std::string("6.7"));
  }

  // The hand-over to the hall paints but takes no input: a click on a link
  // during it is dropped (held back, it would act after the login).
  void loginHandOverTakesNoInput() {
    Timings().loginHandoverMs = 600;
    int hallsAtLink = -1;
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.openHall = [this](LoginWindow*) { ++hallsOpened_; };
    o.openRegister = [&](LoginWindow*) { hallsAtLink = hallsOpened_; };
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    w->Create();
    QTRY_VERIFY_WITH_TIMEOUT(w->StartupFinished(), 10000);
    w->accountBox.SetText(Account(*sim_, "用户"));
    w->passwordBox.SetText(Password(*sim_, "用户"));
    QWindow* window = w->windowHandle();
    const QPoint at = w->registerLink.Get()->geometry().center();
    // A click on the link the way the platform delivers it.
    auto click = [window, at] { lanxi::testing::PlatformClick(window, at); };
    QTimer::singleShot(300, window, click);  // after the login request, within the hand-over
    w->Login();
    QCOMPARE(hallsOpened_, 1);
    QTest::qWait(200);
    QCOMPARE(hallsAtLink, -1);
    // The same click outside the hand-over reaches the link.
    click();
    QTRY_COMPARE_WITH_TIMEOUT(hallsAtLink, 1, 5000);
  }

  void linksOpenTheAccountWindowsModally() {
    LoginWindow::Options o;
    o.runDir = Dir("run");
    o.exeName = "lanxi-client";
    o.openRegister = OpenRegisterWindow;
    o.openRecover = OpenRecoverWindow;
    auto w = std::make_unique<LoginWindow>(o);
    w->show();
    w->Create();
    QTRY_VERIFY_WITH_TIMEOUT(w->StartupFinished(), 5000);

    // Registration: a new user, then the window is closed and the login boxes hold the new credentials.
    std::string seen;
    QPoint registerCentre, recoverCentre;
    QTimer::singleShot(0, w.get(), [&] {
      QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
      auto* reg = qobject_cast<QWidget*>(QApplication::activeModalWidget());
      seen = reg->objectName().toStdString();
      registerCentre = reg->frameGeometry().center();
      auto* window = dynamic_cast<RegisterWindow*>(reg);
      QVERIFY(window);
      QVERIFY(QTest::qWaitFor([&] { return window->CaptchaFetchesRunning() == 0; }, 5000));
      window->userAccount.SetText("linkuser1");
      window->userPassword.SetText("link123456");
      window->userConfirmation.SetText("link123456");
      window->userQq.SetText("123456");
      window->userQuestion.SetText("问题");
      window->userAnswer.SetText("答案答案");
      window->userCaptcha.SetText(window->userCaptchaCanvas.Lines().at(0));
      window->registerUser.Click();
      window->close();
    });
    QTest::mousePress(w->registerLink.Get(), Qt::LeftButton);
    QCOMPARE(seen, std::string("RegisterWindow"));
    QCOMPARE(messages_.size(), size_t(1));
    QCOMPARE(messages_[0].first, std::string("注册成功"));
    QCOMPARE(w->accountBox.Text(), std::string("linkuser1"));
    QCOMPARE(w->passwordBox.Text(), std::string("link123456"));

    seen.clear();
    QTimer::singleShot(0, w.get(), [&] {
      QVERIFY(QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000));
      seen = QApplication::activeModalWidget()->objectName().toStdString();
      recoverCentre = QApplication::activeModalWidget()->frameGeometry().center();
      // Escape closes it, once it is the active window (as when a person presses it).
      QWidget* recover = QApplication::activeModalWidget();
      const bool active = QTest::qWaitForWindowActive(recover, 5000);
      if (active) QTest::keyClick(recover, Qt::Key_Escape);
      if (recover->isVisible()) {
        seen = active ? "still open after Escape" : "never became the active window";
        recover->close();  // the check below fails; the test goes on instead of waiting for ever
      }
    });
    QTest::mousePress(w->recoverLink.Get(), Qt::LeftButton);
    QCOMPARE(seen, std::string("RecoverWindow"));
    // Both open centred over the login window (give or take its frame).
    for (QPoint centre : {registerCentre, recoverCentre})
      QVERIFY2((centre - w->frameGeometry().center()).manhattanLength() <= 8,
               qPrintable(QString("centred at %1,%2, the login window at %3,%4")
                              .arg(centre.x()).arg(centre.y())
                              .arg(w->frameGeometry().center().x()).arg(w->frameGeometry().center().y())));
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::InstallGuiBlockingWaiter();
  LoginWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "login_window_test.moc"
