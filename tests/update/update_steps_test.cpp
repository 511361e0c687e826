// The update steps without windows: progress positions, the signature, the
// extraction of hostile and broken packages, the download against the
// simulator's web host (stall, cut, size limit) and the file moves in a
// temporary run directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/version_number.h"
#include "protocol/endpoints.h"
#include "simulator.h"
#include "update/steps/package_download.h"
#include "update/steps/package_extract.h"
#include "update/steps/package_signature.h"
#include "update/steps/progress.h"
#include "update/steps/restart.h"
#include "update/steps/update_files.h"
#include "zip_builder.h"

using namespace lanxi;
using namespace lanxi::update;
namespace fs = std::filesystem;

namespace {

// A fresh temporary folder, removed afterwards.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/lanxi-update-test-XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that do not compress.
std::string Noise(size_t n) {
  std::string s(n, '\0');
  unsigned x = 12345;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

const char* const kStandIn = "#!/bin/sh\necho new client\n";

}  // namespace

// ---- progress ----

TEST(UpdateProgress, TickPositions) {
  struct Case {
    std::int64_t bytes;
    double total;
    int measured, shown;
  } cases[] = {
      {430000, 1000000, 4, 5},   // the bar runs one step ahead
      {0, 1000000, 0, 1},
      {449999, 1000000, 4, 5},
      {450000, 1000000, 5, 6},   // halves round up
      {940000, 1000000, 9, 10},
      {950000, 1000000, 10, 10}, // rounds to full: left alone
      {1000000, 1000000, 10, 10},
      {1200000, 1000000, 10, 10},  // more than announced never leaves the bar's range
      {500, 0, 0, 1},             // size not known yet
      {500, -1, 0, 1},
  };
  for (const Case& c : cases) {
    TickPositions t = Tick(c.bytes, c.total);
    EXPECT_EQ(t.measured, c.measured) << c.bytes << " of " << c.total;
    EXPECT_EQ(t.shown, c.shown) << c.bytes << " of " << c.total;
  }
}

// ---- signature ----

TEST(UpdateSignature, KeyTexts) {
  const std::string hex = sim::Simulator::UpdatePublicKey();
  ASSERT_EQ(hex.size(), 64u);
  auto key = ParsePublicKey(hex);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(key->size(), 32u);
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParsePublicKey(upper), key);
  EXPECT_EQ(ParsePublicKey("  " + hex + "\n"), key);
  // The same key in Base64.
  static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  unsigned acc = 0;
  int bits = 0;
  for (unsigned char b : *key) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      base64 += b64[(acc >> bits) & 63];
    }
  }
  base64 += b64[(acc << (6 - bits)) & 63];
  base64 += "=";
  EXPECT_EQ(ParsePublicKey(base64), key) << base64;

  for (const std::string& bad : {std::string(), hex.substr(1), hex + "0", "g" + hex.substr(1), std::string(44, '='),
                                std::string("not a key")})
    EXPECT_FALSE(ParsePublicKey(bad).has_value()) << "accepted: " << bad;
}

TEST(UpdateSignature, Checks) {
  const std::string package = sim::Simulator().UpdatePackage();
  const std::string good = sim::Simulator::SignUpdate(package);
  const std::string key = sim::Simulator::UpdatePublicKey();
  std::string flippedPackage = package;
  flippedPackage[flippedPackage.size() / 3] ^= 0x01;
  std::string flippedSignature = good;
  flippedSignature[10] ^= 0x80;
  struct Case {
    const char* what;
    std::string package, signature, key;
    SignatureCheck expected;
  } cases[] = {
      {"good", package, good, key, SignatureCheck::Good},
      {"missing", package, "", key, SignatureCheck::Missing},
      {"signed with another key", package, sim::Simulator::SignUpdate(package, 1), key, SignatureCheck::Wrong},
      {"checked with another key", package, good, sim::Simulator::OtherUpdatePublicKey(), SignatureCheck::Wrong},
      {"one flipped byte in the package", flippedPackage, good, key, SignatureCheck::Wrong},
      {"one flipped byte in the signature", package, flippedSignature, key, SignatureCheck::Wrong},
      {"short signature", package, good.substr(0, 63), key, SignatureCheck::Malformed},
      {"an HTML page as signature", package, "<html><body>404</body></html>", key, SignatureCheck::Malformed},
      {"no key configured", package, good, "", SignatureCheck::BadKey},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckSignature(c.package, c.signature, c.key), c.expected) << c.what;
}

// ---- extraction ----

// Announced and packaged versions: trimmed of blanks, line breaks and NULs,
// then compared number by number.
TEST(UpdateVersion, TrimParseAndCompare) {
  struct Case {
    std::string text, trimmed;
    bool valid;
  } cases[] = {
      {"6.6\r\n", "6.6", true},
      {" 6.7 ", "6.7", true},
      {std::string("6.7\0", 4), "6.7", true},
      {"\t6.7\n\n", "6.7", true},
      {"\xE3\x80\x80" "6.8\xE3\x80\x80", "6.8", true},  // full-width blanks
      {"", "", false},
      {"\r\n", "", false},
      {std::string(4096, '7'), std::string(4096, '7'), false},
      {"6.6 beta", "6.6 beta", false},
      {"6..6", "6..6", false},
      {".6", ".6", false},
      {"6.", "6.", false},
      {"-6.6", "-6.6", false},
      {"v6.7", "v6.7", false},
      {std::string("6.7\0" "9", 5), std::string("6.7\0" "9", 5), false},
      {"1.2.3.4.5.6.7.8", "1.2.3.4.5.6.7.8", true},
      {"1.2.3.4.5.6.7.8.9", "1.2.3.4.5.6.7.8.9", false},
      {"999999999", "999999999", true},
      {"4294967296", "4294967296", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimVersionText(c.text), c.trimmed) << c.text.substr(0, 40);
    EXPECT_EQ(ParseVersion(TrimVersionText(c.text)).has_value(), c.valid) << c.text.substr(0, 40);
  }

  struct Order {
    const char *a, *b;
    int sign;
  } orders[] = {{"6.7", "6.6", 1},  {"6.6", "6.6", 0},   {"6.5", "6.6", -1}, {"6.10", "6.9", 1},
                {"6.6.0", "6.6", 0}, {"6.6.1", "6.6", 1}, {"7", "6.99", 1},   {"06.7", "6.7", 0}};
  for (const Order& o : orders) {
    const int c = CompareVersions(*ParseVersion(o.a), *ParseVersion(o.b));
    EXPECT_EQ((c > 0) - (c < 0), o.sign) << o.a << " vs " << o.b;
    EXPECT_EQ(IsNewerVersion(o.a, o.b), o.sign > 0) << o.a << " vs " << o.b;
    EXPECT_EQ(SameVersion(o.a, o.b), o.sign == 0) << o.a << " vs " << o.b;
  }
  // Text that is no version is never newer, nor the same.
  EXPECT_FALSE(IsNewerVersion("", "6.6"));
  EXPECT_FALSE(IsNewerVersion("9.9x", "6.6"));
  EXPECT_FALSE(IsNewerVersion("6.7", "dev"));
  EXPECT_FALSE(SameVersion("", ""));
}

// The version entry travels inside the signed archive: the simulator's
// package names the announced version, and a package whose entry was
// changed afterwards no longer matches its signature.
TEST(UpdateVersion, EntryIsSigned) {
  TempDir dir;
  sim::Simulator sim;
  sim.SetVersionText("6.9");
  const std::string package = sim.UpdatePackage();
  const std::string signature = sim::Simulator::SignUpdate(package);
  const std::string zip = dir.Path() + "/p.zip";
  std::ofstream(zip, std::ios::binary) << package;
  ASSERT_TRUE(fs::create_directory(dir.Path() + "/x"));
  ASSERT_TRUE(ExtractPackage(zip, dir.Path() + "/x").Ok());
  std::ifstream in(dir.Path() + "/x/" + kVersionEntryName, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "6.9\n");
  EXPECT_EQ(CheckSignature(package, signature, sim::Simulator::UpdatePublicKey()), SignatureCheck::Good);

  sim.SetVersionText("7.0");  // the same files, another version entry
  const std::string other = sim.UpdatePackage();
  ASSERT_NE(other, package);
  EXPECT_EQ(CheckSignature(other, signature, sim::Simulator::UpdatePublicKey()), SignatureCheck::Wrong);
}

TEST(UpdateExtract, EntryNames) {
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {
      {"lanxi-client", true},      {"bin/lanxi-client", true}, {"a/./b", true},        {"dir/", true},
      {"../lanxi-client", false},  {"a/../../b", false},       {"a/..", false},        {"..", false},
      {"/etc/passwd", false},      {"..\\x", false},           {"a\\b", false},        {"C:/x", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SafeEntryName(c.name), c.safe) << c.name;
}

TEST(UpdateExtract, GoodPackage) {
  TempDir dir;
  WriteFile(dir / "p.zip", test::BuildZip({{"lanxi-client", kStandIn, 0100755},
                                           {"docs/", "", 040755},
                                           {"docs/说明.txt", "岚汐", 0100644}}));
  fs::create_directory(dir / "out");
  ExtractResult r = ExtractPackage(dir / "p.zip", dir / "out");
  ASSERT_TRUE(r.Ok()) << "error " << static_cast<int>(r.error) << " at " << r.entry;
  EXPECT_EQ(r.files, (std::vector<std::string>{"lanxi-client", "docs/说明.txt"}));
  EXPECT_EQ(ReadFile(dir / "out/lanxi-client"), kStandIn);
  EXPECT_EQ(ReadFile(dir / "out/docs/说明.txt"), "岚汐");
}

TEST(UpdateExtract, RefusedPackages) {
  unsigned long bombCrc = 0;
  const std::string bomb = test::ZeroBombStream(1024, &bombCrc);  // 1 GiB of zeros in about 1 MiB
  const std::string good = test::BuildZip({{"lanxi-client", kStandIn, 0100755}});
  std::string corrupt = good;
  corrupt[30 + 12 + 3] ^= 0x55;  // inside the compressed data: after the local header and the name
  std::vector<test::ZipEntry> many;
  for (int i = 0; i < 6; ++i) many.push_back({"f" + std::to_string(i), "x"});

  ExtractLimits small;
  small.maxEntryBytes = 1 << 20;
  small.maxTotalBytes = 3 << 20;
  small.maxEntries = 5;

  struct Case {
    const char* what;
    std::string zip;
    std::vector<ExtractError> expected;  // any of these
  } cases[] = {
      {"path traversal", test::BuildZip({{"ok", "x"}, {"../escaped", "evil"}}), {ExtractError::UnsafeName}},
      {"deep traversal", test::BuildZip({{"a/../../escaped", "evil"}}), {ExtractError::UnsafeName}},
      {"absolute path", test::BuildZip({{"/tmp/lanxi-update-escaped", "evil"}}), {ExtractError::UnsafeName}},
      {"backslash traversal", test::BuildZip({{"..\\escaped", "evil"}}), {ExtractError::UnsafeName}},
      {"symlink entry", test::BuildZip({{"lanxi-client", "/bin/sh", 0120777}}), {ExtractError::Link}},
      {"fifo entry", test::BuildZip({{"pipe", "", 010644}}), {ExtractError::Link}},
      {"1 GiB zip bomb", test::BuildZip({test::ZipEntry::Raw("lanxi-client", bomb, 1ull << 30, bombCrc)}),
       {ExtractError::TooLarge}},
      // The same stream announcing 1000 bytes: reading stops at the limit or the announced size.
      {"bomb with a lying size", test::BuildZip({test::ZipEntry::Raw("lanxi-client", bomb, 1000, bombCrc)}),
       {ExtractError::TooLarge, ExtractError::Corrupt}},
      {"total over the limit",
       test::BuildZip({{"a", std::string(900 << 10, 'a')},
                       {"b", std::string(900 << 10, 'b')},
                       {"c", std::string(900 << 10, 'c')},
                       {"d", std::string(900 << 10, 'd')}}),
       {ExtractError::TooLarge}},
      {"too many entries", test::BuildZip(many), {ExtractError::TooManyEntries}},
      {"duplicate entry", test::BuildZip({{"lanxi-client", "one"}, {"lanxi-client", "two"}}),
       {ExtractError::UnsafeName}},
      {"truncated archive", good.substr(0, good.size() / 2), {ExtractError::Open, ExtractError::Corrupt}},
      {"damaged data", corrupt, {ExtractError::Corrupt}},
      {"not a ZIP", "<html><body>502 Bad Gateway</body></html>", {ExtractError::Open}},
      {"empty file", "", {ExtractError::Open}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_FALSE(c.zip.empty() && std::string(c.what) != "empty file") << "could not build: " << c.what;
    WriteFile(dir / "p.zip", c.zip);
    fs::create_directory(dir / "out");
    ExtractResult r = ExtractPackage(dir / "p.zip", dir / "out", small);
    EXPECT_FALSE(r.Ok()) << c.what << ": accepted";
    EXPECT_NE(std::find(c.expected.begin(), c.expected.end(), r.error), c.expected.end())
        << c.what << ": error " << static_cast<int>(r.error) << " at " << r.entry;
    EXPECT_FALSE(fs::exists(dir / "escaped")) << c.what << ": wrote outside the folder";
    EXPECT_FALSE(fs::is_symlink(dir / "out/lanxi-client")) << c.what;
    std::error_code ec;
    if (fs::exists(dir / "out/lanxi-client")) {
      EXPECT_LE(fs::file_size(dir / "out/lanxi-client", ec), static_cast<std::uintmax_t>(small.maxEntryBytes))
          << c.what << ": wrote past the size limit";
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/lanxi-update-escaped"));
}

// ---- download ----

class UpdateDownload : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim_.Start()) << "the simulator could not start"; }

  struct Run {
    DownloadResult result;
    double size = -1;
    int sizeEvents = 0;
    int endEvents = 0;
  };
  Run Download(const std::string& path, DownloadLimits limits) {
    Run run;
    std::mutex m;
    std::condition_variable cv;
    PackageDownload d;
    PackageDownload::Events ev;
    ev.sizeKnown = [&](double size) {
      std::lock_guard lock(m);
      run.size = size;
      ++run.sizeEvents;
    };
    ev.finished = [&](const DownloadResult& r) {
      std::lock_guard lock(m);
      run.result = r;
      ++run.endEvents;
      cv.notify_all();
    };
    EXPECT_TRUE(d.Start(protocol::WebHostUrl(sim_.WebHost(), "/岚汐客户端.zip"), path, limits, ev));
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return run.endEvents > 0; });
    lock.unlock();
    d.Cancel();  // joins the thread
    return run;
  }

  sim::Simulator sim_;
  TempDir dir_;
};

TEST_F(UpdateDownload, CompletePackage) {
  const std::string package = test::BuildZip({{"lanxi-client", std::string(300000, 'x') + kStandIn, 0100755}});
  sim_.SetUpdatePackage(package);
  Run run = Download(dir_ / kPackageName, {});
  ASSERT_TRUE(run.result.Ok()) << run.result.detail;
  EXPECT_EQ(run.endEvents, 1);
  EXPECT_EQ(run.sizeEvents, 1);
  EXPECT_EQ(run.size, static_cast<double>(package.size()));
  EXPECT_EQ(run.result.bytes, static_cast<std::int64_t>(package.size()));
  EXPECT_EQ(ReadFile(dir_ / kPackageName), package);
  EXPECT_FALSE(fs::exists(dir_ / kPartialPackageName));
}

TEST_F(UpdateDownload, Failures) {
  sim_.SetUpdatePackage(test::BuildZip({{"lanxi-client", Noise(200000), 0100755}}));
  struct Case {
    const char* what;
    sim::PackageFault fault;
    std::int64_t maxBytes;
    DownloadError expected;
  } cases[] = {
      {"stall", sim::PackageFault::Stall, 1 << 20, DownloadError::Stalled},
      {"cut short", sim::PackageFault::Cut, 1 << 20, DownloadError::CutShort},
      {"over the size limit", sim::PackageFault::None, 1000, DownloadError::TooLarge},
  };
  for (const Case& c : cases) {
    sim_.SetPackageFault(c.fault);
    DownloadLimits limits;
    limits.stallMs = c.fault == sim::PackageFault::Stall ? 300 : 60000;
    limits.maxBytes = c.maxBytes;
    Run run = Download(dir_ / kPackageName, limits);
    sim_.SetPackageFault(sim::PackageFault::None);  // ends a stalled reply
    EXPECT_EQ(run.result.error, c.expected) << c.what << ": " << run.result.detail;
    EXPECT_EQ(run.endEvents, 1) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / kPackageName)) << c.what << ": a failed download left the package";
    EXPECT_FALSE(fs::exists(dir_ / kPartialPackageName)) << c.what << ": a failed download left its part";
  }
}

TEST_F(UpdateDownload, UnreachableHostAndMissingFile) {
  DownloadLimits limits;
  limits.connectMs = 2000;
  DownloadResult r;
  DownloadToMemory(protocol::WebHostUrl(sim_.WebHost(), "/no-such-file"), limits, &r);
  EXPECT_EQ(r.error, DownloadError::HttpStatus);
  EXPECT_EQ(r.httpStatus, 404);
  sim_.SetSignatureMode(sim::SignatureMode::Missing);
  DownloadToMemory(protocol::WebHostUrl(sim_.WebHost(), "/岚汐客户端.zip.sig"), limits, &r);
  EXPECT_EQ(r.error, DownloadError::HttpStatus);
  const std::string host = sim_.WebHost();
  sim_.Stop();
  DownloadToMemory(protocol::WebHostUrl(host, "/岚汐客户端.zip.sig"), limits, &r);
  EXPECT_EQ(r.error, DownloadError::Connect) << r.detail;
}

// ---- files in the run directory ----

TEST(UpdateFiles, SetAsideInstallAndRestore) {
  TempDir run;
  const std::string exe = run / "lanxi-client";
  WriteFile(exe, "old");
  ASSERT_TRUE(SetAsideExecutable(run.Path(), "lanxi-client"));
  EXPECT_EQ(ReadFile(run / "lanxi-client.gx"), "old");
  EXPECT_EQ(ReadFile(exe), "old") << "the executable's path must keep a runnable client during the update";

  // Nothing installed: restoring leaves one old executable and no ".gx".
  EXPECT_TRUE(RestoreExecutable(run.Path(), "lanxi-client"));
  EXPECT_EQ(ReadFile(exe), "old");
  EXPECT_FALSE(fs::exists(run / "lanxi-client.gx"));

  // Installed, then put back.
  ASSERT_TRUE(SetAsideExecutable(run.Path(), "lanxi-client"));
  const std::string staging = MakeStagingFolder(run.Path());
  ASSERT_FALSE(staging.empty());
  EXPECT_EQ(fs::status(staging).permissions() & fs::perms::all, fs::perms::owner_all);
  WriteFile(staging + "/lanxi-client", "new");
  ASSERT_TRUE(InstallExecutable(staging + "/lanxi-client", run.Path(), "lanxi-client"));
  EXPECT_EQ(ReadFile(exe), "new");
  EXPECT_TRUE((fs::status(exe).permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(ReadFile(run / "lanxi-client.gx"), "old");
  EXPECT_TRUE(RestoreExecutable(run.Path(), "lanxi-client"));
  EXPECT_EQ(ReadFile(exe), "old");
  EXPECT_FALSE(fs::exists(run / "lanxi-client.gx"));

  // ".gx" already removed by a clean-up: what is in place stays.
  EXPECT_TRUE(RestoreExecutable(run.Path(), "lanxi-client"));
  EXPECT_EQ(ReadFile(exe), "old");

  // No staged file: nothing moves.
  std::string why;
  EXPECT_FALSE(InstallExecutable(staging + "/missing", run.Path(), "lanxi-client", &why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(ReadFile(exe), "old");
  // A missing executable cannot be set aside.
  EXPECT_FALSE(SetAsideExecutable(run.Path(), "not-there", &why));
}

TEST(UpdateFiles, LeftoversRemovedAtStart) {
  TempDir run;
  for (const char* name : {kPackageName, kPartialPackageName, kSignatureName, kLegacyOldExecutable, "lanxi-client.gx"})
    WriteFile(run / name, "x");
  fs::create_directory(run / kStagingName);
  WriteFile(run / kStagingName + "/lanxi-client", "half");
  WriteFile(run / "lanxi-client", "client");
  WriteFile(run / "client.ini", "keep");
  RemoveUpdateLeftovers(run.Path(), "lanxi-client");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(run.Path())) left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"client.ini", "lanxi-client"}));
}

TEST(UpdateFiles, RunDirWritable) {
  TempDir run;
  EXPECT_TRUE(RunDirWritable(run.Path()));
  EXPECT_FALSE(RunDirWritable(run / "missing"));
  EXPECT_FALSE(RunDirWritable(""));
  if (geteuid() != 0) {
    fs::permissions(run.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(RunDirWritable(run.Path()));
  } else {
    // Root writes everywhere on a writable file system; a process folder is not writable even for root.
    EXPECT_FALSE(RunDirWritable("/proc/1"));
  }
}

// The health check's two sides: the old process starts the new executable
// and waits for "up" on descriptor 3; the new process writes it once.
TEST(UpdateRestart, StartAndAwaitReport) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string script;
    StartReport expected;
  } cases[] = {
      {"reports", "#!/bin/sh\n[ \"$LANXI_UPDATED_TO\" = 6.7 ] && printf 'up\\n' >&3\n", StartReport::Up},
      {"exits 1", "#!/bin/sh\nexit 1\n", StartReport::Exited},
      {"says something else", "#!/bin/sh\nprintf 'down\\n' >&3\nexit 0\n", StartReport::Exited},
      {"silent", "#!/bin/sh\nexec sleep 60\n", StartReport::Silent},
      {"not executable", "", StartReport::NotStarted},
  };
  for (const Case& c : cases) {
    const std::string path = dir.Path() + "/client";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.script;
    ::chmod(path.c_str(), c.script.empty() ? 0644 : 0755);
    const StartResult r = StartAndAwaitReport(path, {"--demo"}, "6.7", 800);
    EXPECT_EQ(r.report, c.expected) << c.what << ": " << r.detail;
    EXPECT_EQ(r.detail.empty(), c.expected == StartReport::Up) << c.what;
  }
  StartResult missing = StartAndAwaitReport(dir.Path() + "/nothing", {}, "6.7", 800);
  EXPECT_EQ(missing.report, StartReport::NotStarted);
}

TEST(UpdateRestart, ReportWindowUp) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::setenv(kReportFdVariable, std::to_string(ends[1]).c_str(), 1);
  EXPECT_TRUE(ReportWindowUp());
  EXPECT_EQ(::getenv(kReportFdVariable), nullptr);  // asked once, answered once
  char buffer[8] = {};
  EXPECT_EQ(::read(ends[0], buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer), "up\n");
  EXPECT_FALSE(ReportWindowUp());
  ::close(ends[0]);

  // A descriptor that is no pipe is never written to.
  TempDir dir;
  const int file = ::open((dir.Path() + "/f").c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(file, 0);
  ::setenv(kReportFdVariable, std::to_string(file).c_str(), 1);
  EXPECT_FALSE(ReportWindowUp());
  EXPECT_EQ(::lseek(file, 0, SEEK_END), 0);
  ::close(file);
}

// The release script builds a package the client takes: signed as a whole
// with the release key, holding the executable and the version entry.
TEST(UpdateRelease, SignReleaseScript) {
  TempDir dir;
  const std::string d = dir.Path();
  std::ofstream(d + "/client", std::ios::binary) << "#!/bin/sh\necho new\n";
  ASSERT_EQ(std::system(("openssl genpkey -algorithm ed25519 -out " + d + "/key.pem 2>/dev/null").c_str()), 0);
  const std::string script = std::string(LANXI_SOURCE_DIR) + "/scripts/sign-release.sh";
  const std::string run = script + " 6.7 " + d + "/client " + d + "/key.pem " + d + "/out > " + d + "/key.txt";
  ASSERT_EQ(std::system(run.c_str()), 0);
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string package = read(d + "/out/" + kPackageName);
  const std::string signature = read(d + "/out/" + kSignatureName);
  const std::string key = read(d + "/key.txt");
  EXPECT_EQ(CheckSignature(package, signature, key), SignatureCheck::Good) << key;
  EXPECT_EQ(CheckSignature(package + " ", signature, key), SignatureCheck::Wrong);
  ASSERT_TRUE(fs::create_directory(d + "/x"));
  const ExtractResult r = ExtractPackage(d + "/out/" + kPackageName, d + "/x");
  ASSERT_TRUE(r.Ok());
  EXPECT_EQ(read(d + "/x/VERSION"), "6.7\n");
  EXPECT_EQ(read(d + "/x/lanxi-client"), "#!/bin/sh\necho new\n");
  EXPECT_EQ(read(d + "/out/ys.txt"), "\xB0\xE6\xB1\xBE\xBA\xC5:6.7");
  // A version that is no dotted version is refused before anything is built.
  EXPECT_NE(std::system((script + " 6.7-beta " + d + "/client " + d + "/key.pem " + d + "/bad 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(fs::exists(d + "/bad"));
}
