// What the hall does when a code arrives or a number times out, beyond the
// numbers list: the desktop notice (seen through a Notifier of the test),
// the title count of codes not yet copied, auto-copy with its 2-second rule,
// auto-release once per row, and the settings dialog that switches them.
// The real HallWindow with the real SmsPoller against the simulator.
#include "hall/code_notices.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDBusConnection>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "../support/qt_printers.h"
#include "core/config.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "hall/hall_options_dialog.h"
#include "hall/hall_window.h"
#include "hall/numbers.h"
#include "hall/sms_poller.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/held_sms_simulator.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

using namespace lanxi;

namespace {

constexpr const char* kJd = "[1001]京东 - [价格]：0.40";
const std::string kBaseTitle = "岚汐服务大厅";

// The notices the hall would show.
struct SeenNotices : Notifier {
  std::mutex mutex;
  std::vector<std::string> shown;  // "summary / body"
  void Show(const std::string& summary, const std::string& body) override {
    std::lock_guard lock(mutex);
    shown.push_back(summary + " / " + body);
  }
  std::vector<std::string> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(shown, {});
  }
};

void SetOptions(bool notify, bool copy, bool release) {
  Config c = AppConfig();
  c.hall = {notify, copy, release};
  SetAppConfig(c);
}

std::string Title(const QWidget& w) { return w.windowTitle().toStdString(); }

// A notification service of the test's own on a private bus: records what
// Notify receives.
class FakeNotificationService : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  std::vector<std::string> received;  // "app / summary / body"
 public slots:
  uint Notify(const QString& app, uint, const QString&, const QString& summary, const QString& body,
              const QStringList&, const QVariantMap&, int) {
    received.push_back(app.toStdString() + " / " + summary.toStdString() + " / " + body.toStdString());
    return static_cast<uint>(received.size());
  }
};

}  // namespace

class CodeNoticesTest : public QObject {
  Q_OBJECT

  std::unique_ptr<sim::Simulator> sim_;
  std::string home_;

  struct Hall {
    HallWindow w;
    NumbersPage page;
    std::shared_ptr<SeenNotices> notices = std::make_shared<SeenNotices>();
    CodeArrivals* arrivals = nullptr;
    explicit Hall(const std::string& iniPath) {
      AttachNumbers(w);
      arrivals = AttachCodeNotices(w, notices, iniPath);
      page = NumbersPage::Of(w);
    }
    ~Hall() { w.Threads().StopAll(); }
    bool Open() {
      w.show();
      w.activateWindow();
      if (!QTest::qWaitFor([&] { return w.FirstActivationDone() && w.isEnabled(); }, 10000)) return false;
      page.chooser.Clear();
      page.chooser.AddItem(kJd);
      page.chooser.SetCurrentIndex(0);
      return true;
    }
  };

  std::string Take() {
    const std::string reply = protocol::Request(
        protocol::LoggedInUrl(protocol::Api::GetPhone, {"1001", "", "", "", ""}, protocol::form::kTakeBatch), 3000);
    return reply.rfind("1|", 0) == 0 ? reply.substr(2) : std::string();
  }
  size_t Releases(const std::string& phone) const {
    size_t n = 0;
    for (const auto& r : sim_->RequestLog())
      if (r.endpoint == "LetOut" && r.query.count("phone") && r.query.at("phone") == phone) ++n;
    return n;
  }
  std::string IniPath() const { return home_ + "/config/lanxi-client/client.ini"; }

 private slots:
  void initTestCase() {
    ui::InstallGuiBlockingWaiter();
    sim_ = lanxi::testing::StartSimulatorHoldingSms();
    QVERIFY(sim_);
    char tmpl[] = "/tmp/lanxi-notices-XXXXXX";
    QVERIFY(::mkdtemp(tmpl));
    home_ = tmpl;
    Timing& t = Timings();
    t.smsPassMs = 50;
    t.smsRowMs = 5;
    t.smsPollGapMs = 5;
    t.attributionPassMs = 30;
  }
  void cleanupTestCase() { std::filesystem::remove_all(home_); }
  void init() {
    sim_->Reset();
    sim_->SetSmsDelayMs(lanxi::testing::kSmsHeldMs);
    LoginState s;
    s.apiHost = sim_->ApiHost();
    s.bases = MakeServerBases(sim_->ApiHost(), sim_->Ports());
    const sim::DemoAccount user = sim_->DemoAccounts()[0];
    const std::string reply =
        protocol::Request(protocol::BuildUrl(s.bases, protocol::Api::Login, user.account, user.password), 15000);
    QVERIFY2(FillLoginState(s, user.account, user.password, reply), reply.c_str());
    CurrentLogin().Set(s);
    Timings().smsTimeoutMs = Timing{}.smsTimeoutMs;
    Timings().clipboardGuardMs = Timing{}.clipboardGuardMs;
    QGuiApplication::clipboard()->clear();
  }
  void cleanup() { ui::SetMessageBoxHandler(nullptr); }

  // A code delivered on the platform reaches the poller, the list, the
  // notice and the title; copying it takes it off the count.
  void noticeAndTitleCount() {
    SetOptions(true, false, false);
    Hall h(IniPath());
    QVERIFY(h.Open());
    const std::string a = Take(), b = Take();
    QVERIFY(!a.empty() && !b.empty());
    h.page.numbers.Append(a, NowTakeTime(), "1001");
    h.page.numbers.Append(b, NowTakeTime(), "1001");
    sim_->SetSmsText(a, "【京东】您的验证码是482913，5分钟内有效。");
    sim_->DeliverSmsNow(a);
    QVERIFY2(QTest::qWaitFor([&] { return !h.notices->shown.empty(); }, 10000), Title(h.w).c_str());
    const std::vector<std::string> shown = h.notices->Take();
    QVERIFY2(shown == std::vector<std::string>{"验证码 482913 / 京东  " + a}, shown.empty() ? "" : shown[0].c_str());
    QCOMPARE(Title(h.w), kBaseTitle + " (1个验证码未复制)");
    QCOMPARE(h.page.numbers.Read(0)->Cell(numcol::kCode), std::string("482913"));

    sim_->SetSmsText(b, "验证码 770011");
    sim_->DeliverSmsNow(b);
    QVERIFY(QTest::qWaitFor([&] { return Title(h.w) == kBaseTitle + " (2个验证码未复制)"; }, 10000));
    QCOMPARE(h.notices->Take().size(), size_t{1});
    QVERIFY2(QGuiApplication::clipboard()->text().isEmpty(), "auto-copy is off");

    QGuiApplication::clipboard()->setText("482913");  // the user copies the first code
    QCOMPARE(Title(h.w), kBaseTitle + " (1个验证码未复制)");
    h.page.numbers.DeleteAll();  // released numbers no longer count
    QGuiApplication::clipboard()->setText("something else");
    QCOMPARE(Title(h.w), kBaseTitle);

    SetOptions(false, false, false);  // switched off: no notice, the count stays
    const std::string c = Take();
    h.page.numbers.Append(c, NowTakeTime(), "1001");
    sim_->SetSmsText(c, "验证码 135790");
    sim_->DeliverSmsNow(c);
    QVERIFY(QTest::qWaitFor([&] { return Title(h.w) == kBaseTitle + " (1个验证码未复制)"; }, 10000));
    QVERIFY(h.notices->Take().empty());
  }

  // Auto-copy puts the newest code on the clipboard, unless the user changed
  // the clipboard less than the guard ago.
  void autoCopy() {
    SetOptions(false, true, false);
    struct Case {
      const char* name;
      bool userCopiedFirst;
      int guardMs;
      std::string clipboard;  // expected after the arrival; "=code" for the code
    };
    const Case cases[] = {
        {"clipboard untouched", false, Timing{}.clipboardGuardMs, "=code"},
        {"user copied just now", true, 3600 * 1000, "mine"},
        {"user copied longer ago than the guard", true, 0, "=code"},
    };
    for (const Case& c : cases) {
      Hall h(IniPath());
      QVERIFY(h.Open());
      Timings().clipboardGuardMs = c.guardMs;
      const std::string phone = Take();
      QVERIFY2(!phone.empty(), c.name);
      if (c.userCopiedFirst) QGuiApplication::clipboard()->setText("mine");
      h.page.numbers.Append(phone, NowTakeTime(), "1001");
      const std::string code = std::to_string(100000 + static_cast<int>(phone.back()));
      sim_->SetSmsText(phone, "验证码" + code);
      sim_->DeliverSmsNow(phone);
      QVERIFY2(QTest::qWaitFor([&] { return h.page.numbers.Read(0)->Cell(numcol::kCode) == code; }, 10000), c.name);
      QTest::qWait(50);
      const std::string expected = c.clipboard == "=code" ? code : c.clipboard;
      QVERIFY2(QGuiApplication::clipboard()->text().toStdString() == expected,
               (std::string(c.name) + ": " + QGuiApplication::clipboard()->text().toStdString()).c_str());
      if (c.clipboard == "=code") QCOMPARE(Title(h.w), kBaseTitle);  // the auto-copied code counts as copied
      QGuiApplication::clipboard()->clear();
      h.page.numbers.DeleteAll();
      QTest::qWait(20);
    }
  }

  // An SMS that starts with a date, a time and a sender tag with digits: the
  // list, the notice and the clipboard all get the code it names.
  void dateFirstSmsGivesItsCodeEverywhere() {
    SetOptions(true, true, false);
    Hall h(IniPath());
    QVERIFY(h.Open());
    const std::string phone = Take();
    QVERIFY(!phone.empty());
    h.page.numbers.Append(phone, NowTakeTime(), "1001");
    const std::string sms = "【12306】12月13日08:15您正在修改账号，验证码10分钟内有效，验证码：319574，第2次发送。";
    sim_->SetSmsText(phone, sms);
    sim_->DeliverSmsNow(phone);
    QVERIFY2(QTest::qWaitFor([&] { return !h.notices->shown.empty(); }, 10000), Title(h.w).c_str());
    const std::vector<std::string> shown = h.notices->Take();
    QVERIFY2(shown == std::vector<std::string>{"验证码 319574 / 京东  " + phone}, shown[0].c_str());
    QCOMPARE(h.page.numbers.Read(0)->Cell(numcol::kSms), sms);
    QCOMPARE(h.page.numbers.Read(0)->Cell(numcol::kCode), std::string("319574"));
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::clipboard()->text().toStdString(), std::string("319574"), 5000);
  }

  // A timed-out row is released exactly once, and says so, however many
  // passes see it; without the option the row is only marked.
  void autoReleaseOncePerRow() {
    for (const bool on : {true, false}) {
      SetOptions(false, false, on);
      Hall h(IniPath());
      QVERIFY(h.Open());
      const std::string a = Take(), b = Take();
      QVERIFY(!a.empty() && !b.empty());
      const std::string longAgo = "2000-01-01 00:00:00";
      h.page.numbers.Append(a, longAgo, "1001");
      h.page.numbers.Append(b, longAgo, "1001");
      const std::string status = on ? kAutoReleasedStatus : sms_text::kTimedOut;
      QVERIFY(QTest::qWaitFor(
          [&] {
            return h.page.numbers.Read(0)->Cell(numcol::kStatus) == status &&
                   h.page.numbers.Read(1)->Cell(numcol::kStatus) == status;
          },
          10000));
      QTest::qWait(20 * (Timings().smsPassMs + 10));  // many more passes see both rows
      QCOMPARE(h.page.numbers.Read(0)->Cell(numcol::kStatus), status);
      QCOMPARE(Releases(a), on ? size_t{1} : size_t{0});
      QCOMPARE(Releases(b), on ? size_t{1} : size_t{0});
      const auto held = sim_->HeldNumbers(sim_->DemoAccounts()[0].account);
      QCOMPARE(held.size(), on ? size_t{0} : size_t{2});
      h.page.numbers.DeleteAll();
    }
  }

  // The notice goes to org.freedesktop.Notifications as a Notify call with
  // the program's name, the summary and the body (a private dbus-daemon).
  void desktopNoticeOverDBus() {
    QProcess daemon;
    daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address"});
    if (!daemon.waitForStarted(5000)) QSKIP("dbus-daemon is not installed");
    QVERIFY(daemon.waitForReadyRead(5000));
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    QVERIFY2(!address.isEmpty(), "the bus printed no address");
    {
      QDBusConnection server = QDBusConnection::connectToBus(address, "notices-server");
      QDBusConnection client = QDBusConnection::connectToBus(address, "notices-client");
      QVERIFY(server.isConnected() && client.isConnected());
      DesktopNotifier withoutService(client);
      withoutService.Show("验证码 1", "no service yet: the tray is tried instead, nothing breaks");

      FakeNotificationService service;
      QVERIFY(server.registerObject("/org/freedesktop/Notifications", &service, QDBusConnection::ExportAllSlots));
      QVERIFY(server.registerService("org.freedesktop.Notifications"));
      DesktopNotifier notifier(client);
      const CodeNotice notice = MakeCodeNotice("京东", "15809194406", "482913");
      notifier.Show(notice.summary, notice.body);
      QVERIFY(QTest::qWaitFor([&] { return !service.received.empty(); }, 10000));
      QCOMPARE(service.received, std::vector<std::string>{"岚汐短信验证码平台 / 验证码 482913 / 京东  15809194406"});
    }
    QDBusConnection::disconnectFromBus("notices-server");
    QDBusConnection::disconnectFromBus("notices-client");
    daemon.kill();
    daemon.waitForFinished(5000);
  }

  // "设置" opens the dialog; "确定" writes client.ini and applies at once; a
  // file that cannot be written says why and changes nothing.
  void settingsDialog() {
    SetOptions(true, false, false);
    Hall h(IniPath());
    auto* button = h.w.findChild<QPushButton*>("settingsButton");
    QVERIFY(button);
    QCOMPARE(button->text().toStdString(), std::string("设置"));
    // It covers none of the page's own controls (the documentation link among them).
    for (auto* other : button->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (other == button || !other->isVisibleTo(button->parentWidget())) continue;
      QVERIFY2(!other->geometry().intersects(button->geometry()), other->objectName().toUtf8().constData());
    }

    HallOptionsDialog dialog(&h.w, IniPath());
    QVERIFY(dialog.notifyCodes()->isChecked());
    QVERIFY(!dialog.autoCopy()->isChecked());
    dialog.notifyCodes()->setChecked(false);
    dialog.autoRelease()->setChecked(true);
    QVERIFY(dialog.Save());
    QVERIFY(!AppConfig().hall.notifyCodes);
    QVERIFY(AppConfig().hall.autoRelease);
    const Config stored = LoadConfig(IniPath());
    QVERIFY(!stored.hall.notifyCodes);
    QVERIFY(!stored.hall.autoCopy);
    QVERIFY(stored.hall.autoRelease);

    std::vector<std::string> boxes;
    ui::SetMessageBoxHandler([&](const std::string& text, int) {
      boxes.push_back(text);
      return ui::Ok;
    });
    HallOptionsDialog broken(&h.w, "/proc/lanxi-none/client.ini");
    broken.autoCopy()->setChecked(true);
    QVERIFY(!broken.Save());
    QCOMPARE(boxes.size(), size_t{1});
    QVERIFY2(boxes[0].rfind("设置保存失败：", 0) == 0 && boxes[0].size() > std::string("设置保存失败：").size(),
             boxes[0].c_str());
    QVERIFY2(!AppConfig().hall.autoCopy, "nothing applied");
  }
};

QTEST_MAIN(CodeNoticesTest)
#include "code_notices_test.moc"
