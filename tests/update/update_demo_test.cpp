// The client executable updates itself end to end: a copy in a temporary run
// directory started with --demo --demo-update downloads the demo's package
// (which holds the client itself), checks it, moves it into place, restarts
// into it, and the restarted client removes the old executable.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/client_environment.h"

TEST(UpdateDemo, ClientUpdatesItselfAndRestarts) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const QString runDir = home.path() + "/run";
  ASSERT_TRUE(QDir().mkpath(runDir));
  const QString exe = runDir + "/lanxi-client";
  ASSERT_TRUE(QFile::copy(LANXI_CLIENT_PATH, exe)) << "could not copy the client";
  QFile::setPermissions(exe, QFile::permissions(LANXI_CLIENT_PATH));

  QProcess client;
  client.setProcessEnvironment(lanxi::testing::ClientEnvironment(home.path()));
  client.setProcessChannelMode(QProcess::MergedChannels);
  client.start(exe, {"--demo", "--demo-update"});
  ASSERT_TRUE(client.waitForStarted(10000));

  // The restarted client is the same process: it prints its simulator line a second time.
  QString output;
  QElapsedTimer clock;
  clock.start();
  while (output.count("simulator on") < 2 && client.state() == QProcess::Running && clock.elapsed() < 120000) {
    client.waitForReadyRead(200);
    output += QString::fromUtf8(client.readAll());
  }
  EXPECT_EQ(output.count("simulator on"), 2) << "no restart seen; output:\n" << output.toStdString();
  EXPECT_EQ(output.count("announces version 6.7"), 1) << "the restarted client ran without --demo-update:\n"
                                                      << output.toStdString();
  // The restarted client's start-up removes the old executable.
  while (QFile::exists(exe + ".gx") && client.state() == QProcess::Running && clock.elapsed() < 120000)
    QThread::msleep(50);
  const bool running = client.state() == QProcess::Running;
  client.kill();
  client.waitForFinished(10000);
  EXPECT_TRUE(running) << "the restarted client ended:\n" << output.toStdString();
  EXPECT_EQ(QDir(runDir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::Dirs),
            QStringList{"lanxi-client"});
  QFile before(LANXI_CLIENT_PATH), after(exe);
  ASSERT_TRUE(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
  EXPECT_TRUE(before.readAll() == after.readAll()) << "the executable in place is not the package's";
}
