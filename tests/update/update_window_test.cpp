// UpdateWindow and the update flow on the offscreen platform, against the
// simulator's web host, in a temporary run directory: the form, a full update
// that ends with the new executable in place and started through the restart
// seam, every failure ending with the old executable back and a clear
// message, the package-managed install, and the version file's bad shapes.
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/gbk.h"
#include "core/timing.h"
#include "entry/login_logic.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "simulator.h"
#include "support/message_boxes.h"
#include "support/platform_input.h"
#include "support/qt_printers.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"
#include "update/self_update.h"
#include "update/steps/update_files.h"
#include "zip_builder.h"

using namespace lanxi;
namespace fs = std::filesystem;

namespace {

const char* const kExe = "lanxi-client";
const char* const kOld = "#!/bin/sh\necho old client\n";
const char* const kNew = "#!/bin/sh\necho new client\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A run directory holding the old client.
class RunDir {
 public:
  RunDir() {
    char tmpl[] = "/tmp/lanxi-update-run-XXXXXX";
    path_ = mkdtemp(tmpl);
    WriteFile(Exe(), kOld);
    ::chmod(Exe().c_str(), 0755);
  }
  ~RunDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string Exe() const { return path_ + "/" + kExe; }
  // Everything in the folder but the client itself.
  std::vector<std::string> Others() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_))
      if (e.path().filename() != kExe) names.push_back(e.path().filename().string());
    return names;
  }

 private:
  std::string path_;
};

std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) s += (s.empty() ? "" : ", ") + x;
  return s;
}

}  // namespace

class UpdateWindowTest : public QObject {
  Q_OBJECT

 private:
  sim::Simulator sim_;
  testing::MessageBoxRecorder boxes_;
  std::vector<std::string> restarts_;
  bool restartWorks_ = true;

  UpdateSettings Settings(const RunDir& run) {
    UpdateSettings s;
    s.runDir = run.Path();
    s.exeName = kExe;
    s.webHost = sim_.WebHost();
    s.updateKey = sim::Simulator::UpdatePublicKey();
    s.extract.maxEntryBytes = 1 << 20;
    s.extract.maxTotalBytes = 2 << 20;
    s.remoteVersion = "6.7";
    s.currentVersion = "6.6";
    s.restart = [this](const std::string& path) {
      restarts_.push_back(path);
      update::StartResult r;
      r.report = restartWorks_ ? update::StartReport::Up : update::StartReport::NotStarted;
      return r;
    };
    return s;
  }

 private slots:
  void initTestCase() {
    QVERIFY2(sim_.Start(), "the simulator could not start");
    ui::InstallGuiBlockingWaiter();
    boxes_.answer = ui::Ok;
    boxes_.Install();
    Timings().updateHandoverMs = 0;
    Timings().updateDoneMs = 0;
    Timings().updateTickMs = 20;
    Timings().updateStallMs = 60000;  // only the stall cases shorten it
    Timings().updateConnectMs = 10000;
  }

  void init() {
    sim_.Reset();
    sim_.SetVersionText("6.7");
    sim_.SetUpdateExecutable(kExe, kNew);  // with the version entry "6.7\n"
    boxes_.Take();
    restarts_.clear();
    restartWorks_ = true;
  }

  void cleanupTestCase() { ui::SetMessageBoxHandler(nullptr); }

  void form() {
    RunDir run;
    UpdateWindow w(Settings(run));
    QCOMPARE(w.windowTitle(), QString("请耐心等待更新......"));
    QCOMPARE(w.pos(), QPoint(50, 50));
    QCOMPARE(w.size(), QSize(401, 89));
    auto* bar = w.findChild<QProgressBar*>("进度条1");
    QVERIFY(bar);
    QCOMPARE(bar->geometry(), QRect(4, 9, 381, 16));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 10);
    auto* label = w.findChild<QLabel*>("透明标签3");
    QVERIFY(label);
    QCOMPARE(label->geometry(), QRect(11, 32, 368, 24));
    auto* timer = w.findChild<QTimer*>("时钟1");
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
  }

  // The whole update: set aside, download, signature, extraction, the
  // version entry, the move into place and the start of the new executable,
  // whose report lets the old one go.
  void fullUpdate() {
    RunDir run;
    bool tookOver = false;
    UpdateOutcome outcome = RunSelfUpdate(Settings(run), [&] { tookOver = true; });
    QVERIFY(tookOver);
    QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::Restarted));
    QCOMPARE(boxes_.Take(), std::vector<std::string>{});
    QCOMPARE(restarts_, std::vector<std::string>{run.Exe()});
    QCOMPARE(ReadFile(run.Exe()), std::string(kNew));
    QVERIFY(::access(run.Exe().c_str(), X_OK) == 0);
    // The new client reported: the old executable (".gx") is gone, and so
    // is the version entry (only the executable leaves the staging folder).
    QCOMPARE(Joined(run.Others()), std::string());
    // Everything happened in the run directory, nothing in the current one.
    QVERIFY(run.Path() != QDir::currentPath().toStdString());
    QVERIFY(!QFile::exists(QDir::currentPath() + "/岚汐客户端.zip"));
  }

  // The window's texts and bar while the package downloads, the "更新完成"
  // text and the bar at the end.
  void progressAndTexts() {
    RunDir run;
    QVERIFY(update::SetAsideExecutable(run.Path(), kExe));
    sim_.SetPackageFault(sim::PackageFault::Stall);  // half the package, then silence
    UpdateWindow w(Settings(run));
    w.show();
    w.Create();
    QCOMPARE(w.tickTimer.Period(), 20);
    // Half received: 5 measured, one step ahead shown.
    QTRY_COMPARE(w.progressBar.Position(), 6);
    QCOMPARE(w.statusLabel.Text(), std::string("更新包正在下载中...请稍后..."));
    // Closed by hand: the download stops and the old executable is back.
    w.close();
    sim_.SetPackageFault(sim::PackageFault::None);
    QCOMPARE(static_cast<int>(w.Result()), static_cast<int>(UpdateWindow::Outcome::Failed));
    QVERIFY(!w.isVisible());
    QCOMPARE(boxes_.Take(), std::vector<std::string>{});
    QCOMPARE(ReadFile(run.Exe()), std::string(kOld));
    QCOMPARE(Joined(run.Others()), std::string());

    // A package that arrives: the bar full, "更新完成" before the restart.
    RunDir run2;
    QVERIFY(update::SetAsideExecutable(run2.Path(), kExe));
    UpdateSettings s = Settings(run2);
    std::string labelAtRestart;
    int barAtRestart = -1;
    UpdateWindow* wp = nullptr;
    s.restart = [&](const std::string&) {
      wp->Tick();  // all bytes are in: the bar is full and the text stays
      labelAtRestart = wp->statusLabel.Text();
      barAtRestart = wp->progressBar.Position();
      return update::StartResult{update::StartReport::Up, {}};
    };
    UpdateWindow w2(s);
    wp = &w2;
    w2.show();
    w2.Create();
    QTRY_COMPARE(static_cast<int>(w2.Result()), static_cast<int>(UpdateWindow::Outcome::Restarted));
    QCOMPARE(labelAtRestart, std::string("更新完成"));
    QCOMPARE(barAtRestart, 10);
    QVERIFY(!w2.tickTimer.Active());
  }

  // Every failure: a clear message, the old executable in place, nothing left over.
  void failures_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    QTest::newRow("stall") << "stall" << "更新包下载超时，更新已取消，继续使用当前版本。";
    QTest::newRow("cut") << "cut" << "更新包下载不完整，更新已取消，继续使用当前版本。";
    QTest::newRow("flipped byte") << "corrupt" << "更新包签名校验失败，可能已被篡改，更新已取消，继续使用当前版本。";
    QTest::newRow("no signature") << "no-signature" << "更新包没有签名，无法确认来源，更新已取消，继续使用当前版本。";
    QTest::newRow("signed by another key") << "other-key" << "更新包签名校验失败，可能已被篡改，更新已取消，继续使用当前版本。";
    QTest::newRow("another key configured") << "client-key" << "更新包签名校验失败，可能已被篡改，更新已取消，继续使用当前版本。";
    QTest::newRow("no key configured") << "no-key" << "更新校验密钥配置有误，更新已取消，继续使用当前版本。";
    QTest::newRow("path traversal") << "traversal" << "更新包含有不安全的文件，更新已取消，继续使用当前版本。";
    QTest::newRow("symlink") << "symlink" << "更新包含有不安全的文件，更新已取消，继续使用当前版本。";
    QTest::newRow("zip bomb") << "bomb" << "更新包含有不安全的文件，更新已取消，继续使用当前版本。";
    QTest::newRow("truncated archive") << "truncated" << "更新包已损坏，更新已取消，继续使用当前版本。";
    QTest::newRow("no executable") << "no-exe" << "更新包中没有本程序，更新已取消，继续使用当前版本。";
    QTest::newRow("too large") << "too-large" << "更新包过大，更新已取消，继续使用当前版本。";
    QTest::newRow("web host down") << "down" << "更新包下载失败，更新已取消，继续使用当前版本。";
    QTest::newRow("new executable does not start") << "restart" << "新版本无法启动，已恢复当前版本。";
    // The version entry of the signed package.
    QTest::newRow("no version entry") << "entry:" << "更新包中没有有效的版本信息，更新已取消，继续使用当前版本。";
    QTest::newRow("version entry no version") << "entry:latest" << "更新包中没有有效的版本信息，更新已取消，继续使用当前版本。";
    QTest::newRow("version entry a folder") << "entry:/" << "更新包中没有有效的版本信息，更新已取消，继续使用当前版本。";
    QTest::newRow("version entry of 4 KB") << "entry:" + QString(4096, '7')
                                           << "更新包中没有有效的版本信息，更新已取消，继续使用当前版本。";
    QTest::newRow("older than announced") << "entry:6.5\n" << "更新包的版本（6.5）与公布的版本（6.7）不符，更新已取消，继续使用当前版本。";
    QTest::newRow("the running version") << "entry:6.6" << "更新包的版本（6.6）与公布的版本（6.7）不符，更新已取消，继续使用当前版本。";
    QTest::newRow("newer than announced") << "entry:6.8\r\n" << "更新包的版本（6.8）与公布的版本（6.7）不符，更新已取消，继续使用当前版本。";
    QTest::newRow("announced and package older than the client")
        << "announce:6.5" << "更新包的版本（6.5）不比当前版本（6.6）新，更新已取消，继续使用当前版本。";
    QTest::newRow("announced and package equal to the client")
        << "announce:6.6.0" << "更新包的版本（6.6.0）不比当前版本（6.6）新，更新已取消，继续使用当前版本。";
  }
  void failures() {
    QFETCH(QString, what);
    QFETCH(QString, message);
    RunDir run;
    UpdateSettings s = Settings(run);
    const std::string w = what.toStdString();
    const std::string good = test::BuildZip({{kExe, kNew, 0100755}});
    if (w == "stall") {
      sim_.SetPackageFault(sim::PackageFault::Stall);
      Timings().updateStallMs = 300;
    }
    if (w == "cut") sim_.SetPackageFault(sim::PackageFault::Cut);
    if (w == "corrupt") sim_.SetPackageFault(sim::PackageFault::Corrupt);
    if (w == "no-signature") sim_.SetSignatureMode(sim::SignatureMode::Missing);
    if (w == "other-key") sim_.SetSignatureMode(sim::SignatureMode::OtherKey);
    if (w == "client-key") s.updateKey = sim::Simulator::OtherUpdatePublicKey();
    if (w == "no-key") s.updateKey = "";
    if (w == "traversal") sim_.SetUpdatePackage(test::BuildZip({{kExe, kNew, 0100755}, {"../" + std::string(kExe), kNew}}));
    if (w == "symlink") sim_.SetUpdatePackage(test::BuildZip({{kExe, "/bin/sh", 0120777}}));
    if (w == "bomb") {
      unsigned long crc = 0;
      sim_.SetUpdatePackage(
          test::BuildZip({test::ZipEntry::Raw(kExe, test::ZeroBombStream(1024, &crc), 1ull << 30, crc)}));
    }
    if (w == "truncated") sim_.SetUpdatePackage(good.substr(0, good.size() - 30));
    if (w == "no-exe") sim_.SetUpdatePackage(test::BuildZip({{"readme.txt", "no client here"}, {"VERSION", "6.7"}}));
    if (w == "too-large") s.maxPackageBytes = 100;
    if (w == "down") s.webHost = "127.0.0.1:1";
    if (w == "restart") restartWorks_ = false;
    if (w.rfind("entry:", 0) == 0) {
      // A package holding the client and the given version entry ("entry:"
      // alone: none; "entry:/": a folder of that name).
      const std::string entry = w.substr(6);
      std::vector<test::ZipEntry> files{{kExe, kNew, 0100755}};
      if (entry == "/") files.emplace_back("VERSION/", "", 040755);
      else if (!entry.empty()) files.emplace_back("VERSION", entry);
      sim_.SetUpdatePackage(test::BuildZip(files));
    }
    if (w.rfind("announce:", 0) == 0) {
      // The version file and the package agree on a version that is no newer.
      s.remoteVersion = w.substr(9);
      sim_.SetVersionText(s.remoteVersion);
    }

    UpdateOutcome outcome = RunSelfUpdate(s);
    sim_.SetPackageFault(sim::PackageFault::None);
    Timings().updateStallMs = 60000;
    QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::Failed));
    // Every message: OK with the question icon (style 32).
    QCOMPARE(boxes_.Take(), std::vector<std::string>{message.toStdString() + "/32"});
    QCOMPARE(ReadFile(run.Exe()), std::string(kOld));
    QVERIFY(::access(run.Exe().c_str(), X_OK) == 0);
    QCOMPARE(Joined(run.Others()), std::string());
    QCOMPARE(restarts_.size(), size_t(w == "restart" ? 1 : 0));
  }

  // A package refused for its version entry is refused once: later starts
  // with the same announced version neither fetch nor ask again; a newer
  // announcement is tried.
  void aRefusedVersionIsNotFetchedAgain() {
    RunDir run;
    QTemporaryDir data;
    UpdateSettings s = Settings(run);
    s.refusedFile = data.path().toStdString() + "/state/update-refused";
    sim_.SetUpdatePackage(test::BuildZip({{kExe, kNew, 0100755}, {"VERSION", "6.5"}}));
    QCOMPARE(static_cast<int>(RunSelfUpdate(s)), static_cast<int>(UpdateOutcome::Failed));
    QCOMPARE(boxes_.Take().size(), size_t(1));
    sim_.ClearRequestLog();
    QCOMPARE(static_cast<int>(RunSelfUpdate(s)), static_cast<int>(UpdateOutcome::Refused));
    QCOMPARE(boxes_.Take(), std::vector<std::string>{});
    QVERIFY(sim_.RequestLog().empty());  // nothing fetched
    QCOMPARE(ReadFile(run.Exe()), std::string(kOld));
    // A failure that is no refusal (the web host down) is not remembered.
    s.remoteVersion = "6.8";
    sim_.SetVersionText("6.8");
    sim_.SetUpdateExecutable(kExe, kNew);
    sim_.SetPackageFault(sim::PackageFault::Cut);
    QCOMPARE(static_cast<int>(RunSelfUpdate(s)), static_cast<int>(UpdateOutcome::Failed));
    sim_.SetPackageFault(sim::PackageFault::None);
    boxes_.Take();
    QCOMPARE(static_cast<int>(RunSelfUpdate(s)), static_cast<int>(UpdateOutcome::Restarted));
    QCOMPARE(ReadFile(run.Exe()), std::string(kNew));
  }

  // The health check with real executables: the new one is started, and the
  // update holds only once it reports its window up. One that ends at once,
  // hangs before its window or cannot run at all is undone: the old
  // executable is back, starts, and the user is told.
  void healthCheck_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("holds");
    // Reports only when told the version it was updated to.
    QTest::newRow("reports its window up")
        << "#!/bin/sh\n[ \"$LANXI_UPDATED_TO\" = 6.7 ] && printf 'up\\n' >&3\nexit 0\n" << true;
    QTest::newRow("exits 1 at once") << "#!/bin/sh\nexit 1\n" << false;
    QTest::newRow("hangs before its window") << "#!/bin/sh\necho $$ > \"$LANXI_TEST_PID_FILE\"\nexec sleep 60\n"
                                             << false;
    QTest::newRow("closes the pipe and lives on") << "#!/bin/sh\nexec 3>&-\nexec sleep 60\n" << false;
    QTest::newRow("another architecture") << "\x7f" "ELF\x02\x01\x01 not for this machine" << false;
  }
  void healthCheck() {
    QFETCH(QString, script);
    QFETCH(bool, holds);
    RunDir run;
    QTemporaryDir scratch;
    const std::string pidFile = scratch.path().toStdString() + "/pid";
    qputenv("LANXI_TEST_PID_FILE", QByteArray::fromStdString(pidFile));
    sim_.SetUpdateExecutable(kExe, script.toStdString());
    Timings().updateHealthMs = 1500;
    UpdateSettings s = Settings(run);
    s.restart = HealthCheckedRestart({"--demo"}, "6.7");
    const UpdateOutcome outcome = RunSelfUpdate(s);
    Timings().updateHealthMs = Timing{}.updateHealthMs;
    if (holds) {
      QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::Restarted));
      QCOMPARE(boxes_.Take(), std::vector<std::string>{});
      QCOMPARE(ReadFile(run.Exe()), script.toStdString());
      QCOMPARE(Joined(run.Others()), std::string());  // ".gx" removed after the report
      return;
    }
    QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::Failed));
    QCOMPARE(boxes_.Take(), std::vector<std::string>{"新版本无法启动，已恢复当前版本。/32"});
    QCOMPARE(ReadFile(run.Exe()), std::string(kOld));
    QCOMPARE(Joined(run.Others()), std::string());
    // The process that hung is gone.
    const std::string pid = ReadFile(pidFile);
    if (!pid.empty()) QVERIFY2(::kill(std::stoi(pid), 0) != 0, pid.c_str());
    // The old executable is back and starts.
    QProcess old;
    old.start(QString::fromStdString(run.Exe()), {});
    QVERIFY(old.waitForFinished(10000));
    QCOMPARE(old.exitCode(), 0);
    QCOMPARE(old.readAllStandardOutput(), QByteArray("old client\n"));
  }

  // The second before the update window opens paints but takes no input:
  // a click on the login window then is dropped, not run under the update.
  void handOverTakesNoInput() {
    RunDir run;
    QPushButton login("立即登录");
    login.resize(120, 32);
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    int clicks = 0;
    connect(&login, &QPushButton::clicked, [&] { ++clicks; });
    QWindow* window = login.windowHandle();
    const QPoint at = login.rect().center();
    auto click = [window, at] { lanxi::testing::PlatformClick(window, at); };
    Timings().updateHandoverMs = 500;
    QTimer::singleShot(100, window, click);
    int clicksAtTakeOver = -1;
    const UpdateOutcome outcome = RunSelfUpdate(Settings(run), [&] { clicksAtTakeOver = clicks; });
    Timings().updateHandoverMs = 0;
    QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::Restarted));
    QCOMPARE(clicksAtTakeOver, 0);
    QTest::qWait(100);
    QCOMPARE(clicks, 0);
    click();  // afterwards the button takes clicks again
    QTRY_COMPARE(clicks, 1);
  }

  // A system-wide install: no rename, the start-up goes on; the message
  // comes once per announced version.
  void packageManaged() {
    RunDir run;
    QTemporaryDir data;
    UpdateSettings s = Settings(run);
    s.noticeFile = data.path().toStdString() + "/state/update-notice";
    if (geteuid() != 0) {
      ::chmod(run.Path().c_str(), 0555);
    } else {
      s.runDir = "/proc/1";  // root may write any folder; a process folder is not writable even for root
    }
    struct Start {
      const char* remote;
      bool told;
    } starts[] = {{"6.7", true}, {"6.7", false}, {"6.8", true}, {"6.8", false}};
    for (const Start& start : starts) {
      s.remoteVersion = start.remote;
      bool tookOver = false;
      UpdateOutcome outcome = RunSelfUpdate(s, [&] { tookOver = true; });
      QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::PackageManaged));
      QVERIFY(!tookOver);
      QCOMPARE(boxes_.Take(), start.told ? std::vector<std::string>{std::string(update_text::kPackageManaged) + "/32"}
                                         : std::vector<std::string>{});
    }
    ::chmod(run.Path().c_str(), 0755);
    QCOMPARE(ReadFile(run.Exe()), std::string(kOld));
    QCOMPARE(Joined(run.Others()), std::string());
    QVERIFY(restarts_.empty());
  }

  // No executable to set aside: "自动更新失败…"; nothing else happens.
  void setAsideFails() {
    RunDir run;
    UpdateSettings s = Settings(run);
    s.exeName = "not-there";
    UpdateOutcome outcome = RunSelfUpdate(s);
    QCOMPARE(static_cast<int>(outcome), static_cast<int>(UpdateOutcome::SetAsideFailed));
    QCOMPARE(boxes_.Take(), std::vector<std::string>{"自动更新失败，请前往岚汐官网重新下载/32"});
    QCOMPARE(Joined(run.Others()), std::string());
  }

  // The version file as the web host serves it, read and decided as at start-up.
  void versionFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("remote");
    const std::string head = gbk::FromUtf8("岚汐短信验证码平台\r\n");
    QTest::newRow("same version") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.6")) << false << "6.6";
    QTest::newRow("lower version: no downgrade") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.5")) << false
                                                 << "6.5";
    QTest::newRow("higher version") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.7")) << true << "6.7";
    QTest::newRow("numbers, not text: 6.10 is newer") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.10")) << true
                                                      << "6.10";
    QTest::newRow("GBK text around") << QByteArray::fromStdString(head + gbk::FromUtf8("更新内容：修复\r\n版本号:6.6"))
                                     << false << "6.6";
    QTest::newRow("line break after") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.6\r\n")) << false
                                      << "6.6";
    QTest::newRow("blanks around") << QByteArray::fromStdString(gbk::FromUtf8("版本号: 6.7 ")) << true << "6.7";
    QTest::newRow("NUL after") << QByteArray::fromStdString(gbk::FromUtf8("版本号:6.7") + std::string(1, '\0')) << true
                               << "6.7";
    QTest::newRow("nothing after the marker") << QByteArray::fromStdString(gbk::FromUtf8("版本号:")) << false << "";
    QTest::newRow("4 KB of digits")
        << QByteArray::fromStdString(gbk::FromUtf8("版本号:") + std::string(4096, '7')) << false << "";
    QTest::newRow("several markers, the last counts")
        << QByteArray::fromStdString(gbk::FromUtf8("版本号:7.0\r\n版本号:6.9\r\n版本号:6.6")) << false << "6.6";
    QTest::newRow("no 版本号") << QByteArray("version: 9.9") << false << "";
    QTest::newRow("版本号 without colon") << QByteArray::fromStdString(gbk::FromUtf8("版本号 6.6")) << false << "";
    QTest::newRow("10 MB without 版本号") << QByteArray(10 << 20, 'x') << false << "";
    QTest::newRow("10 MB ending in the version")
        << (QByteArray(10 << 20, 'x') + QByteArray::fromStdString(gbk::FromUtf8("版本号:6.7"))) << true << "6.7";
  }
  void versionFiles() {
    QFETCH(QByteArray, file);
    QFETCH(bool, update);
    QFETCH(QString, remote);
    sim_.SetVersionFile(file.toStdString());
    const std::string text =
        protocol::Request(protocol::WebHostUrl(sim_.WebHost(), "/ys.txt"), Timings().accountRequestMs);
    UpdateDecision d = DecideUpdate(text, "6.6");
    QCOMPARE(d.update, update);
    QCOMPARE(d.remoteVersion, remote.toStdString());
    // A file that says "版本号" but names no version gets a notice; one
    // without "版本号" (an error page) counts as no version file at all.
    const bool named = file.contains(QByteArray::fromStdString(gbk::FromUtf8("版本号")));
    QCOMPARE(QString::fromStdString(d.notice),
             QString(named && remote.isEmpty() ? "版本文件中的版本号无效，继续使用当前版本。" : ""));
  }
};

QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"
