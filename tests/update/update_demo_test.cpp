// The client executable updates itself end to end: a copy in a temporary run
// directory started with --demo --demo-update downloads the demo's package
// (which holds the client itself and the version entry "6.7"), checks it,
// moves it into place and starts it; the new client reports its window up,
// the old process removes the old executable and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/client_environment.h"

namespace {

// The processes whose executable is `path` (from /proc), but `except`.
std::vector<pid_t> ProcessesOf(const QString& path, qint64 except) {
  std::vector<pid_t> pids;
  const QString target = QFileInfo(path).canonicalFilePath();
  for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number || pid == except) continue;
    if (QFileInfo("/proc/" + entry + "/exe").symLinkTarget() == target) pids.push_back(pid);
  }
  return pids;
}

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A copy of the client in a fresh run directory, and what it prints.
struct DemoRun {
  QTemporaryDir home;
  QString runDir, exe, output;

  DemoRun() {
    runDir = home.path() + "/run";
    QDir().mkpath(runDir);
    exe = runDir + "/lanxi-client";
    QFile::copy(LANXI_CLIENT_PATH, exe);
    QFile::setPermissions(exe, QFile::permissions(LANXI_CLIENT_PATH));
    output = home.path() + "/output.txt";
  }
  // Output goes to a file: the new client outlives the old process and
  // keeps writing after the old one's pipes would be gone.
  void Start(QProcess& client, const QProcessEnvironment& env) {
    client.setProcessEnvironment(env);
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.setStandardOutputFile(output);
    client.start(exe, {"--demo", "--demo-update"});
  }
  // Waits up to two minutes for `done`.
  template <class F>
  bool WaitFor(F done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 120000) QThread::msleep(50);
    return done();
  }
};

}  // namespace

TEST(UpdateDemo, ClientUpdatesItselfAndRestarts) {
  DemoRun run;
  ASSERT_TRUE(QFile::exists(run.exe)) << "could not copy the client";
  QProcess client;
  run.Start(client, lanxi::testing::ClientEnvironment(run.home.path()));
  ASSERT_TRUE(client.waitForStarted(10000));
  const qint64 oldPid = client.processId();

  // The new client prints its simulator line a second time; the old process
  // ends with 0 once it has heard from it.
  EXPECT_TRUE(run.WaitFor([&] { return ReadAll(run.output).count("simulator on") >= 2; }))
      << "no restart seen; output:\n" << ReadAll(run.output).toStdString();
  EXPECT_TRUE(client.waitForFinished(30000)) << "the old process did not end";
  EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(client.exitCode(), 0);
  const QString output = ReadAll(run.output);
  EXPECT_EQ(output.count("announces version 6.7"), 1) << "the new client ran with --demo-update:\n"
                                                      << output.toStdString();
  EXPECT_FALSE(output.contains("新版本无法启动")) << output.toStdString();

  // The new client runs on, and the old executable is gone.
  std::vector<pid_t> fresh = ProcessesOf(run.exe, oldPid);
  EXPECT_EQ(fresh.size(), size_t(1)) << output.toStdString();
  EXPECT_TRUE(run.WaitFor([&] { return !QFile::exists(run.exe + ".gx"); }));
  EXPECT_EQ(ProcessesOf(run.exe, oldPid), fresh) << "the new client ended:\n" << output.toStdString();
  for (pid_t pid : fresh) ::kill(pid, SIGKILL);
  run.WaitFor([&] { return ProcessesOf(run.exe, oldPid).empty(); });
  EXPECT_EQ(QDir(run.runDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Dirs),
            QStringList{"lanxi-client"});
  QFile before(LANXI_CLIENT_PATH), after(run.exe);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
  EXPECT_TRUE(before.readAll() == after.readAll()) << "the executable in place is not the package's";
}

// A client started by the update to 6.7 that still is not 6.7 (the package's
// executable is this very build) does not update to 6.7 again: no loop.
TEST(UpdateDemo, NoSecondUpdateToTheSameVersion) {
  DemoRun run;
  QProcessEnvironment env = lanxi::testing::ClientEnvironment(run.home.path());
  env.insert("LANXI_UPDATED_TO", "6.7");
  QProcess client;
  run.Start(client, env);
  ASSERT_TRUE(client.waitForStarted(10000));
  EXPECT_TRUE(run.WaitFor([&] { return ReadAll(run.output).contains("本次不再更新"); }))
      << ReadAll(run.output).toStdString();
  QThread::msleep(500);
  EXPECT_EQ(client.state(), QProcess::Running);  // the same process goes on with its start-up
  EXPECT_FALSE(QFile::exists(run.exe + ".gx"));
  client.kill();
  client.waitForFinished(10000);
  EXPECT_EQ(ReadAll(run.output).count("simulator on"), 1);
  EXPECT_EQ(QDir(run.runDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Dirs),
            QStringList{"lanxi-client"});
}
