// The client executable end to end: its screenshot mode starts the simulator,
// logs in with a demo account and must reach the service hall.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <string>
#include <vector>

#include "hall/kept_numbers.h"
#include "hall/number_list.h"
#include "store/settings_db.h"
#include "support/client_environment.h"

TEST(Demo, DemoAccountReachesTheHall) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  QProcess client;
  client.setProcessEnvironment(lanxi::testing::ClientEnvironment(home.path()));
  client.start(LANXI_CLIENT_PATH, {"--screenshot", home.path() + "/shots"});
  ASSERT_TRUE(client.waitForFinished(60000)) << "the client did not end";
  const QString output = QString::fromUtf8(client.readAllStandardOutput());
  EXPECT_EQ(client.exitCode(), 0) << output.toStdString() << client.readAllStandardError().toStdString();
  EXPECT_TRUE(output.contains("demo001")) << "demo accounts are printed: " << output.toStdString();

  const struct {
    const char* file;
    QSize size;
  } shots[] = {{"/shots/login.png", {452, 379}}, {"/shots/hall.png", {840, 623}}};
  for (const auto& s : shots) {
    QImage image(home.path() + s.file);
    EXPECT_FALSE(image.isNull()) << s.file;
    EXPECT_EQ(image.size(), s.size) << s.file;
  }
}

// Each demo run starts a new platform; the numbers the last run kept are held
// by it again, so the restored rows are real numbers of the demo account.
TEST(Demo, KeptNumbersAreHeldAgainByTheNewPlatform) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  const std::string root = home.path().toStdString() + "/data/lanxi-client/demo";
  {
    lanxi::SettingsDb db;
    ASSERT_TRUE(db.CreateLibrary(root, "设置"));
    db.CreateTable("用户");
    const std::vector<lanxi::KeptNumber> rows = {{"1", "13912345678", "", "", "", lanxi::NowTakeTime(), "1001"},
                                                 {"2", "13912345679", "", "", "", lanxi::NowTakeTime(), "1003"}};
    ASSERT_TRUE(db.WriteBytes("用户", "demo001", "号码", lanxi::EncodeKeptNumbers("demo001", rows)));
  }
  QProcess client;
  client.setProcessEnvironment(lanxi::testing::ClientEnvironment(home.path()));
  client.start(LANXI_CLIENT_PATH, {"--screenshot", home.path() + "/shots"});
  ASSERT_TRUE(client.waitForFinished(60000)) << "the client did not end";
  const QString output = QString::fromUtf8(client.readAllStandardOutput());
  EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("2 number(s) kept by demo001 at its last exit are held again")) << output.toStdString();
}

TEST(Demo, UnknownOptionIsRefused) {
  QProcess client;
  client.start(LANXI_CLIENT_PATH, {"--no-such-option"});
  ASSERT_TRUE(client.waitForFinished(10000));
  EXPECT_EQ(client.exitCode(), 2);
  EXPECT_TRUE(client.readAllStandardError().contains("usage"));
}
