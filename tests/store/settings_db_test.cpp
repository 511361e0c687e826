/*
 * Tests SettingsDb and DefaultSettingsRoot. SettingsDb keeps each field as a file named field.数据
 * under root/library/table/record folders, where the record folders come from KeyPath. The
 * SettingsDbTest fixture gives every test a fresh temporary folder holding an open library and one
 * table. TearDown restores the global Timings() and app config, because several tests shorten
 * retry pauses and counts or lower the field size limit. The tests cover path derivation, typed
 * round trips and on-disk bytes, argument checks with their exact error texts, read retries,
 * refusal of links, FIFOs, folders and oversized files, and concurrent writers and adders.
 */
#include "store/settings_db.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <thread>

#include "core/config.h"
#include "core/timing.h"

namespace lanxi {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Gives the whole contents of `path` as raw bytes; a file that cannot be opened gives an empty
// string, so a comparison fails instead of throwing.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void PutFile(const std::string& path, const std::string& bytes) {
  // Creates or truncates `path` and writes `bytes`; operator<< on std::string uses its size, so
  // embedded zero bytes are written too.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the permission bits of `path` (for example 0700), following links; it gives 0 when stat
// fails, so a missing path never matches an expected mode.
unsigned Mode(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

class SettingsDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, which is why the template is passed as a
    // writable buffer and dir_ is read back from it afterwards.
    std::string tmpl = (fs::temp_directory_path() / "lanxi-store-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    root_ = dir_ + "/data/lanxi-client";  // missing levels are created by CreateLibrary
    // Tests change the global timings and config; these copies are put back in TearDown so no test
    // leaks its settings into the next.
    saved_ = Timings();
    savedConfig_ = AppConfig();
    // Every TEST_F starts with library 设置 open and table 商户信息 in it; Table() and the expected
    // paths depend on these names.
    ASSERT_TRUE(db_.CreateLibrary(root_, "设置"));
    ASSERT_TRUE(db_.CreateTable("商户信息"));
  }
  void TearDown() override {
    Timings() = saved_;
    SetAppConfig(savedConfig_);
    std::error_code ec;
    // Uses the error_code overload so a failed cleanup cannot throw out of TearDown.
    fs::remove_all(dir_, ec);
  }
  // Ends with a slash so KeyPath suffixes and field file names can be appended directly.
  std::string Table() const { return root_ + "/设置/商户信息/"; }

  // The `[limits] fieldBytes` setting for the rest of the test.
  void SetFieldLimit(long long bytes) {
    Config config = AppConfig();
    config.limits.fieldBytes = bytes;
    SetAppConfig(config);
  }
  // The file of the remembered login's field, written once so that its record folder exists.
  std::string LoginField() {
    EXPECT_TRUE(db_.WriteText("商户信息", "用户", "用户", "x"));
    // This suffix is KeyPath of the id 用户, as checked in KeyPathsFromGbkBytes.
    return Table() + "211195/187167/用户.数据";
  }
  // Things other than a field file that may stand where `file` belongs.
  struct Plant {
    const char* name;
    std::function<void()> put;
  };
  // [=] copies `file`, `outside` and `none` into each lambda, so they stay valid after this
  // returns; every plant needs `file` absent, so callers remove it first.
  std::vector<Plant> SpecialFiles(const std::string& file, const std::string& outside) const {
    const std::string none = dir_ + "/none";
    return {
        {"symlink", [=] { ASSERT_EQ(::symlink(outside.c_str(), file.c_str()), 0); }},
        {"dangling symlink", [=] { ASSERT_EQ(::symlink(none.c_str(), file.c_str()), 0); }},
        {"FIFO", [=] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"folder", [=] { ASSERT_TRUE(fs::create_directory(file)); }},
    };
  }
  // Runs `call` on a thread of its own and gives its result. A call that is
  // still blocked after ten seconds (on a FIFO at `file`) fails the test and
  // is let go by opening the FIFO's other end (`otherEnd`: O_RDONLY or
  // O_WRONLY); one that takes a second or more fails it too.
  static bool WithoutHanging(const std::string& what, const std::string& file, int otherEnd,
                             const std::function<bool()>& call) {
    const auto begin = std::chrono::steady_clock::now();
    // std::launch::async forces a new thread, so a call blocked opening a FIFO cannot block the
    // test thread itself.
    auto done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      ADD_FAILURE() << what << " hangs";
      // Opening the FIFO's other end without blocking lets the open inside `call` complete; the
      // descriptor is closed only if this open succeeded.
      const int unblock = ::open(file.c_str(), otherEnd | O_NONBLOCK);
      done.wait();
      if (unblock >= 0) ::close(unblock);
    }
    // The time is measured from before the launch, so the one-second bound includes thread
    // start-up; a call that hangs fails both checks.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << what;
    return done.get();
  }

  std::string dir_, root_;
  Timing saved_;
  Config savedConfig_;
  SettingsDb db_;
};

TEST(SettingsDbKeys, KeyPathsFromGbkBytes) {
  // The literal "\x06" "8" is split so the hex escape stops at 06. Each level joins the decimal
  // values of up to two bytes: ABC gives 65 and 66, then 67, so 6566/67/. An empty id gives an
  // empty path.
  struct Case {
    std::string id, path;
  } cases[] = {
      {"A", "65/"},
      {"ABC", "6566/67/"},
      {"用户", "211195/187167/"},
      {"\x06" "8", "656/"},  // bytes (6, 56) ...
      {"A\x06", "656/"},     // ... and (65, 6) share the folder "656"
      {"中a", "214208/97/"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsDb::KeyPath(c.id), c.path) << "identifier " << c.id;
}

TEST(SettingsDbKeys, DefaultRootFollowsXdg) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Copies are saved before the test changes them; only the variables that were set at the start
  // are put back at the end.
  const std::string savedXdg = xdg ? xdg : "", savedHome = home ? home : "";
  ::setenv("XDG_DATA_HOME", "/srv/data", 1);
  EXPECT_EQ(DefaultSettingsRoot(), "/srv/data/lanxi-client");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_DATA_HOME is not used; the path falls back to HOME/.local/share, the same as
  // when the variable is unset.
  EXPECT_EQ(DefaultSettingsRoot(), "/home/u/.local/share/lanxi-client");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DefaultSettingsRoot(), "/home/u/.local/share/lanxi-client");
  if (xdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SettingsDbTest, LibrariesAndTables) {
  // SetUp's CreateLibrary and CreateTable left both the library and the table folders owner-only
  // (0700).
  EXPECT_EQ(Mode(root_ + "/设置"), 0700u);
  EXPECT_EQ(Mode(Table()), 0700u);
  EXPECT_TRUE(fs::is_directory(root_)) << "missing root folders are created";

  std::string err;
  SettingsDb other;
  // An empty library name is refused with a coded error text and leaves `other` closed, unlike the
  // existing-folder case just below.
  EXPECT_FALSE(other.CreateLibrary(root_, "", &err));
  EXPECT_EQ(err, "0001|数据库名必须1字节以上");
  EXPECT_FALSE(other.IsOpen());
  EXPECT_FALSE(other.CreateLibrary(root_, "设置")) << "the folder exists already";
  EXPECT_TRUE(other.IsOpen()) << "CreateLibrary opens the library whatever happens";

  // OpenLibrary on a missing folder leaves the object on its previous library.
  EXPECT_FALSE(db_.OpenLibrary(root_, "没有"));
  EXPECT_EQ(db_.Library(), "设置");
  EXPECT_EQ(db_.Root(), root_);
  EXPECT_TRUE(db_.OpenLibrary(root_, "设置"));

  // Each refused call must return false and set exactly the given text; e starts as "unchanged" so
  // a call that sets nothing is caught. A default-constructed SettingsDb reports a closed library.
  struct Case {
    std::function<bool(std::string*)> call;
    const char* err;
  } cases[] = {
      {[&](std::string* e) { return db_.CreateTable("商户信息", e); }, "表已存在"},
      {[&](std::string* e) { return db_.CreateTable("", e); }, "表名长度不能低于1字节"},
      {[&](std::string* e) { return db_.CreateTable("a|b", e); }, "表名不能使用特殊符号"},
      {[&](std::string* e) { return db_.CreateTable("../escape", e); }, "表名不能使用特殊符号"},
      {[&](std::string* e) { return db_.DropTable("..", e); }, "表名不能使用特殊符号"},
      {[&](std::string* e) { return db_.DropTable("归属地", e); }, "表不存在"},
      {[&](std::string* e) { return SettingsDb().CreateTable("x", e); }, "库没有打开"},
      {[&](std::string* e) { return SettingsDb().DropTable("x", e); }, "库没有打开"},
  };
  for (const auto& c : cases) {
    std::string e = "unchanged";
    EXPECT_FALSE(c.call(&e)) << c.err;
    EXPECT_EQ(e, c.err);
  }
  // Confirms that the refused ../escape created nothing beside the library.
  EXPECT_FALSE(fs::exists(root_ + "/escape"));

  ASSERT_TRUE(db_.CreateTable("归属地"));
  // A field is written first, so DropTable is shown removing a table that holds records and not
  // just an empty folder.
  ASSERT_TRUE(db_.WriteInt("归属地", "x", "n", 5));
  EXPECT_TRUE(db_.DropTable("归属地"));
  EXPECT_FALSE(fs::exists(root_ + "/设置/归属地"));

  // DeleteLibrary takes the root and name itself, so a fresh SettingsDb that was never opened can
  // use it; a missing library gives false.
  EXPECT_FALSE(SettingsDb().DeleteLibrary(root_, "没有"));
  EXPECT_TRUE(SettingsDb().DeleteLibrary(root_, "设置"));
  EXPECT_FALSE(fs::exists(root_ + "/设置"));
}

TEST_F(SettingsDbTest, RecordPaths) {
  EXPECT_EQ(db_.RecordPath("商户信息", "用户"), Table() + "211195/187167/");
  EXPECT_EQ(db_.RecordPath("商户信息", "\x06" "8"), db_.RecordPath("商户信息", "A\x06"));
  struct Case {
    // Held by value, so db_ is copied into the cases; this relies on SettingsDb being copyable, as
    // the thread tests do too.
    SettingsDb db;
    const char* table;
    const char* id;
    const char* err;
  } cases[] = {
      {SettingsDb(), "商户信息", "用户", "库没有打开"},
      {db_, "", "用户", "表不存在"},
      {db_, "商户信息", "", "unchanged"},
  };
  for (auto& c : cases) {
    std::string err = "unchanged";
    // Each failure gives an empty path. An empty id fails without setting err, while a closed
    // library or an empty table name sets a text.
    EXPECT_EQ(c.db.RecordPath(c.table, c.id, &err), "") << c.err;
    EXPECT_EQ(err, c.err);
  }
}

TEST_F(SettingsDbTest, TypedValuesRoundTrip) {
  const char* t = "商户信息";
  struct Case {
    const char* field;
    std::function<bool()> write, readBack;
    // This is the expected file size. A bool takes four bytes, and the text is stored as GBK: two
    // bytes for each of 张三 plus six ASCII bytes, giving 10.
    size_t size;
  } cases[] = {
      {"short", [&] { return db_.WriteShort(t, "r", "short", -12345); },
       [&] { int16_t v = 0; return db_.ReadShort(t, "r", "short", v) && v == -12345; }, 2},
      {"byte", [&] { return db_.WriteByte(t, "r", "byte", 0xFE); },
       [&] { uint8_t v = 0; return db_.ReadByte(t, "r", "byte", v) && v == 0xFE; }, 1},
      {"int", [&] { return db_.WriteInt(t, "r", "int", -2000000000); },
       [&] { int32_t v = 0; return db_.ReadInt(t, "r", "int", v) && v == -2000000000; }, 4},
      {"float", [&] { return db_.WriteFloat(t, "r", "float", 1.5f); },
       [&] { float v = 0; return db_.ReadFloat(t, "r", "float", v) && v == 1.5f; }, 4},
      {"bool", [&] { return db_.WriteBool(t, "r", "bool", true); },
       [&] { bool v = false; return db_.ReadBool(t, "r", "bool", v) && v; }, 4},
      {"text", [&] { return db_.WriteText(t, "r", "text", "张三|pa ss"); },
       [&] { std::string v; return db_.ReadText(t, "r", "text", v) && v == "张三|pa ss"; }, 10},
      {"bytes", [&] { return db_.WriteBytes(t, "r", "bytes", "\0\1\xFF"s); },
       [&] { std::string v; return db_.ReadBytes(t, "r", "bytes", v) && v == "\0\1\xFF"s; }, 3},
      {"long", [&] { return db_.WriteLong(t, "r", "long", -(1LL << 40)); },
       [&] { int64_t v = 0; return db_.ReadLong(t, "r", "long", v) && v == -(1LL << 40); }, 8},
      {"date", [&] { return db_.WriteDateTime(t, "r", "date", 45000.25); },
       [&] { double v = 0; return db_.ReadDateTime(t, "r", "date", v) && v == 45000.25; }, 8},
      {"double", [&] { return db_.WriteDouble(t, "r", "double", -0.1); },
       [&] { double v = 0; return db_.ReadDouble(t, "r", "double", v) && v == -0.1; }, 8},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(c.write()) << c.field;
    EXPECT_TRUE(c.readBack()) << c.field;
    // Record r maps to folder 114, the byte value of 'r'.
    EXPECT_EQ(FileBytes(Table() + "114/" + c.field + ".数据").size(), c.size) << c.field;
  }
  // A later write replaces the value, and a text reads back as written.
  ASSERT_TRUE(db_.WriteText(t, "r", "text", "新"));
  std::string text;
  EXPECT_TRUE(db_.ReadText(t, "r", "text", text));
  EXPECT_EQ(text, "新");
}

TEST_F(SettingsDbTest, BytesAndPermissionsOnDisk) {
  ASSERT_TRUE(db_.WriteText("商户信息", "用户", "用户", "用户|pass"));
  const std::string file = Table() + "211195/187167/用户.数据";
  EXPECT_EQ(FileBytes(file), "\xD3\xC3\xBB\xA7|pass") << "text is stored as its GBK bytes";
  // Field files are owner read/write (0600), and each level of the record folder is owner-only
  // (0700).
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(Table() + "211195"), 0700u);
  EXPECT_EQ(Mode(Table() + "211195/187167"), 0700u);

  ASSERT_TRUE(db_.WriteInt("商户信息", "A", "n", -2));
  // -2 is stored as a little-endian 32-bit two's complement value.
  EXPECT_EQ(FileBytes(Table() + "65/n.数据"), "\xFE\xFF\xFF\xFF");
  ASSERT_TRUE(db_.WriteDouble("商户信息", "A", "d", 1.0));
  // 1.0 is stored as a little-endian IEEE 754 double; the s suffix keeps the leading zero bytes in
  // the expected string.
  EXPECT_EQ(FileBytes(Table() + "65/d.数据"), "\0\0\0\0\0\0\xF0\x3F"s);
  int files = 0;
  // Counts the regular files in the record folder: only the fields n and d may be there.
  for (const auto& e : fs::directory_iterator(Table() + "65")) files += e.is_regular_file();
  EXPECT_EQ(files, 2) << "no temporary file is left behind";
}

TEST_F(SettingsDbTest, ReadFailures) {
  // Twenty reads with 2 ms pauses bound how long a failing read keeps retrying.
  Timings().storeRetryMs = 2;
  Timings().storeReads = 20;
  std::string value, err;
  // A field never written fails with its own text, distinct from the read failure of the empty
  // file below.
  EXPECT_FALSE(db_.ReadText("商户信息", "用户", "用户", value, &err));
  EXPECT_EQ(err, "不存在");

  ASSERT_TRUE(db_.WriteText("商户信息", "用户", "用户", "x"));
  const std::string file = Table() + "211195/187167/用户.数据";
  PutFile(file, "");
  auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(db_.ReadText("商户信息", "用户", "用户", value, &err));
  EXPECT_EQ(err, "读取失败");
  // Twenty reads leave nineteen pauses of 2 ms, so a read that retries before giving up takes at
  // least 38 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(19 * 2)) << "retries with pauses";

  // A file shorter than the value read is a failure, not garbage.
  PutFile(file, "\x01\x02");
  // Preset to 7 to show that a failed read leaves the output untouched.
  int32_t i = 7;
  err.clear();
  EXPECT_FALSE(db_.ReadInt("商户信息", "用户", "用户", i, &err));
  EXPECT_EQ(err, "读取失败");
  EXPECT_EQ(i, 7);
  int16_t s = 0;
  // The same two bytes are enough for a short, read little-endian: 0x01 then 0x02 gives 0x0201.
  EXPECT_TRUE(db_.ReadShort("商户信息", "用户", "用户", s));
  EXPECT_EQ(s, 0x0201);

  // A value that appears during the retries is read.
  PutFile(file, "");
  // 500 reads at 2 ms allow about a second of retries, well past the writer's 30 ms delay.
  Timings().storeReads = 500;
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PutFile(file, "late");
  });
  EXPECT_TRUE(db_.ReadText("商户信息", "用户", "用户", value, &err));
  writer.join();
  EXPECT_EQ(value, "late");
}

// A field file replaced by a link, a FIFO or a file past the field limit
// reads as "读取失败" at once: no hang on the FIFO, no retries, and nothing
// read through the link.
TEST_F(SettingsDbTest, HostileFieldFilesReadAsFailures) {
  Timings().storeRetryMs = 2;
  Timings().storeReads = 1000;  // retrying would take two seconds
  const std::string file = LoginField();
  const std::string outside = dir_ + "/outside";
  PutFile(outside, "secret|value");
  // The default limit is checked to be 1 MiB, so the oversized case writes 1 MiB plus one byte.
  const long long limit = AppLimits().fieldBytes;
  ASSERT_EQ(limit, 1LL << 20) << "default field limit";
  std::vector<Plant> cases = SpecialFiles(file, outside);
  cases.push_back(
      {"one byte past the limit", [&] { PutFile(file, std::string(static_cast<size_t>(limit) + 1, 'v')); }});
  for (const auto& c : cases) {
    std::error_code ec;
    // Removes whatever the previous case planted (link, FIFO, folder or file), since each plant
    // needs the path free.
    fs::remove_all(file, ec);
    c.put();
    std::string value = "unchanged", err;
    // ReadText opens the FIFO for reading, so the end that releases it is O_WRONLY.
    EXPECT_FALSE(WithoutHanging(std::string("reading a ") + c.name, file, O_WRONLY,
                                [&] { return db_.ReadText("商户信息", "用户", "用户", value, &err); }));
    EXPECT_EQ(err, "读取失败") << c.name;
    EXPECT_EQ(value, "unchanged") << c.name;
  }

  // The limit is the fieldBytes setting; a file of exactly the limit reads.
  SetFieldLimit(10);
  std::error_code ec;
  fs::remove_all(file, ec);
  PutFile(file, "0123456789");
  std::string value, err;
  EXPECT_TRUE(db_.ReadText("商户信息", "用户", "用户", value, &err)) << err;
  EXPECT_EQ(value, "0123456789");
  PutFile(file, "0123456789A");
  EXPECT_FALSE(db_.ReadText("商户信息", "用户", "用户", value, &err));
  EXPECT_EQ(err, "读取失败");
}

// Writes and deletes keep the reads' rules: a link, a FIFO or a folder where
// the field file belongs is refused at once (no hang on the FIFO, no retries,
// nothing written through the link, nothing removed), and a value the reads
// would refuse as too large is not written. A regular file past the limit is
// still replaced by a write and removed by a delete.
TEST_F(SettingsDbTest, HostileFieldFilesRefusedByWritesAndDeletes) {
  Timings().storeRetryMs = 2;
  Timings().storeWrites = 1000;  // retrying would take two seconds
  const std::string file = LoginField();
  const std::string outside = dir_ + "/outside";
  using Op = std::function<bool(std::string*)>;
  // DeleteField sets no text when it refuses, so its expected err is the untouched preset.
  const struct {
    const char* name;
    Op call;
    const char* err;
  } ops[] = {
      {"WriteText", [&](std::string* e) { return db_.WriteText("商户信息", "用户", "用户", "new", e); }, "写入失败"},
      {"WriteInt", [&](std::string* e) { return db_.WriteInt("商户信息", "用户", "用户", 7, e); }, "写入失败"},
      {"DeleteField", [&](std::string* e) { return db_.DeleteField("商户信息", "用户", "用户", e); }, "unchanged"},
  };
  for (const auto& c : SpecialFiles(file, outside)) {
    for (const auto& op : ops) {
      std::error_code ec;
      fs::remove_all(file, ec);
      // `outside` is rewritten every round, so each check compares against the same known
      // contents.
      PutFile(outside, "secret|value");
      c.put();
      // The type is noted before the call, to check that the refusal neither removed nor replaced
      // the planted entry.
      const auto type = fs::symlink_status(file).type();
      const std::string what = std::string(op.name) + " on a " + c.name;
      std::string err = "unchanged";
      // Writes and deletes are released from a blocked FIFO by opening its read end.
      EXPECT_FALSE(WithoutHanging(what, file, O_RDONLY, [&] { return op.call(&err); }));
      EXPECT_EQ(err, op.err) << what;
      EXPECT_EQ(fs::symlink_status(file).type(), type) << what << ": left as it was";
      EXPECT_EQ(FileBytes(outside), "secret|value") << what;
    }
  }

  // Size: a value past the limit is refused; a file past it is replaced or removed.
  SetFieldLimit(10);
  std::error_code ec;
  fs::remove_all(file, ec);
  std::string err;
  // An eleven-byte value is over the 10-byte limit and is refused before anything is created, so
  // no field file appears.
  EXPECT_FALSE(db_.WriteBytes("商户信息", "用户", "用户", "0123456789A", &err));
  EXPECT_EQ(err, "写入失败");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(db_.WriteBytes("商户信息", "用户", "用户", "0123456789", &err)) << err;
  // A hundred-byte file past the limit is still overwritten; the size check applies to the value
  // being written, not to the old file.
  PutFile(file, std::string(100, 'v'));
  EXPECT_TRUE(db_.WriteBytes("商户信息", "用户", "用户", "short", &err)) << err;
  EXPECT_EQ(FileBytes(file), "short");
  PutFile(file, std::string(100, 'v'));
  EXPECT_TRUE(db_.DeleteField("商户信息", "用户", "用户"));
  EXPECT_FALSE(fs::exists(file));
}

// A level of a record folder that is a link leads nowhere: reads, writes,
// deletes and adds on the record fail at once and leave the folder the link
// points to untouched.
TEST_F(SettingsDbTest, LinkedRecordFoldersAreRefused) {
  Timings().storeRetryMs = 2;
  Timings().storeWrites = 1000;
  Timings().storeReads = 1000;
  // `elsewhere` mirrors the record's lower level 187167 with a field file, so code that followed
  // the link at level 211195 would find a readable value.
  const std::string elsewhere = dir_ + "/elsewhere";
  ASSERT_TRUE(fs::create_directories(elsewhere + "/187167"));
  PutFile(elsewhere + "/187167/用户.数据", "outside");
  // Makes the first level of the record folder of 用户 a link to `elsewhere`.
  ASSERT_EQ(::symlink(elsewhere.c_str(), (Table() + "211195").c_str()), 0);
  const struct {
    const char* name;
    std::function<bool(std::string*)> call;
    const char* err;
  } ops[] = {
      {"ReadText", [&](std::string* e) { std::string v; return db_.ReadText("商户信息", "用户", "用户", v, e); },
       "读取失败"},
      {"WriteText", [&](std::string* e) { return db_.WriteText("商户信息", "用户", "用户", "in", e); }, "写入失败"},
      {"WriteText of a new field", [&](std::string* e) { return db_.WriteText("商户信息", "用户", "新", "in", e); },
       "写入失败"},
      {"AddInt", [&](std::string* e) { return db_.AddInt("商户信息", "用户", "用户", 1, e); }, "读取失败"},
      {"DeleteField", [&](std::string* e) { return db_.DeleteField("商户信息", "用户", "用户", e); }, "unchanged"},
  };
  // Each op must fail within a second although 1000 retries are allowed; AddInt fails with the
  // read text, as for a missing field in AddsLoseNoUpdate.
  for (const auto& op : ops) {
    std::string err = "unchanged";
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(op.call(&err)) << op.name;
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1)) << op.name;
    EXPECT_EQ(err, op.err) << op.name;
  }
  EXPECT_EQ(FileBytes(elsewhere + "/187167/用户.数据"), "outside");
  // Only the planted file may exist under `elsewhere`, so no field or temporary file was made
  // through the link.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(elsewhere)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "nothing was written through the link";
}

// Two writers of one field: each value read back is one of the values
// written, whole, and the last write stands.
TEST_F(SettingsDbTest, ConcurrentWritersNeverTearAValue) {
  // The values differ in length and letter, so a read that mixes the two or catches a partial
  // write matches neither.
  const std::string a(4000, 'a'), b(6000, 'b');
  std::atomic<bool> torn{false};
  auto writer = [&](const std::string& value) {
    // Each thread works on its own copy of db_.
    SettingsDb own = db_;
    for (int i = 0; i < 200; ++i) own.WriteBytes("商户信息", "共享", "f", value);
  };
  std::thread one(writer, a), two(writer, b);
  std::thread reader([&] {
    SettingsDb own = db_;
    for (int i = 0; i < 400; ++i) {
      std::string v;
      // Failed reads are ignored; only a successful read that returns something other than a or b
      // marks a tear.
      if (own.ReadBytes("商户信息", "共享", "f", v) && v != a && v != b) torn = true;
    }
  });
  one.join();
  two.join();
  reader.join();
  EXPECT_FALSE(torn) << "a read saw a value no writer wrote";
  // After the threads end, a single write must be the value read back.
  ASSERT_TRUE(db_.WriteBytes("商户信息", "共享", "f", "last"));
  std::string v;
  ASSERT_TRUE(db_.ReadBytes("商户信息", "共享", "f", v));
  EXPECT_EQ(v, "last");
}

// Temporary files of writes cut short by a crash go when the library is
// opened; other files stay.
TEST_F(SettingsDbTest, LeftoverTemporaryFilesRemovedAtOpen) {
  ASSERT_TRUE(db_.WriteText("商户信息", "用户", "用户", "kept"));
  const std::string record = Table() + "211195/187167/";
  // Leftovers are a .数据 name followed by a dot and six letters or digits, in a record folder or at
  // table level; the names in `others` differ by suffix, length or extension and must survive.
  const std::string leftovers[] = {record + "用户.数据.AbC123", record + "其他.数据.zz9ZZ9", Table() + "x.数据.000000"};
  const std::string others[] = {record + "用户.数据.tmp", record + "用户.数据.AbC12", record + "notes.txt"};
  for (const std::string& f : leftovers) PutFile(f, "half");
  for (const std::string& f : others) PutFile(f, "mine");
  // A link with a leftover-style name; its target outside the library must keep its contents
  // whatever becomes of the link.
  const std::string linked = record + "link.数据.QwErTy";
  ASSERT_EQ(::symlink((dir_ + "/target").c_str(), linked.c_str()), 0);
  PutFile(dir_ + "/target", "not ours");

  SettingsDb fresh;
  // Only opening happens here, with no read or write first, so the cleanup checked below comes
  // from OpenLibrary.
  ASSERT_TRUE(fresh.OpenLibrary(root_, "设置"));
  for (const std::string& f : leftovers) EXPECT_FALSE(fs::exists(f)) << f;
  for (const std::string& f : others) EXPECT_TRUE(fs::exists(f)) << f;
  EXPECT_EQ(FileBytes(dir_ + "/target"), "not ours") << "a link's target is never touched";
  std::string value;
  EXPECT_TRUE(fresh.ReadText("商户信息", "用户", "用户", value));
  EXPECT_EQ(value, "kept");
}

TEST_F(SettingsDbTest, RefusedArguments) {
  // Five write tries keep the cases that fail to write short.
  Timings().storeWrites = 5;
  const char* t = "商户信息";
  // The same bad argument gets different texts from different calls, and some calls set none, so
  // each case names its exact expected text.
  struct Case {
    const char* what;
    std::function<bool(std::string*)> call;
    const char* err;
  } cases[] = {
      {"ReadText empty id", [&](std::string* e) { std::string v; return db_.ReadText(t, "", "f", v, e); }, "标识无效"},
      {"ReadInt empty id", [&](std::string* e) { int32_t v; return db_.ReadInt(t, "", "f", v, e); }, "unchanged"},
      {"ReadText closed", [&](std::string* e) { std::string v; return SettingsDb().ReadText(t, "a", "f", v, e); },
       "库没有打开"},
      {"ReadInt no table", [&](std::string* e) { int32_t v; return db_.ReadInt("", "a", "f", v, e); }, "表不存在"},
      {"WriteText empty id", [&](std::string* e) { return db_.WriteText(t, "", "f", "v", e); }, "表标识无效"},
      {"WriteInt empty id", [&](std::string* e) { return db_.WriteInt(t, "", "f", 1, e); }, "标识无效"},
      {"WriteBytes empty id", [&](std::string* e) { return db_.WriteBytes(t, "", "f", "v", e); }, "unchanged"},
      {"WriteText empty", [&](std::string* e) { return db_.WriteText(t, "新", "f", "", e); }, "禁止空数据"},
      {"WriteBytes empty", [&](std::string* e) { return db_.WriteBytes(t, "新", "f", "", e); }, "禁止空数据"},
      {"WriteText missing table", [&](std::string* e) { return db_.WriteText("无表", "a", "f", "v", e); }, "写入失败"},
      {"WriteInt field with slash", [&](std::string* e) { return db_.WriteInt(t, "a", "../f", 1, e); }, "写入失败"},
      {"AddInt empty id", [&](std::string* e) { return db_.AddInt(t, "", "f", 1, e); }, "标识无效"},
  };
  for (const auto& c : cases) {
    std::string e = "unchanged";
    EXPECT_FALSE(c.call(&e)) << c.what;
    EXPECT_EQ(e, c.err) << c.what;
  }
  EXPECT_FALSE(fs::exists(Table() + "208194")) << "a refused empty value creates no folder";
  // A write to a missing table fails without creating that table.
  EXPECT_FALSE(fs::exists(root_ + "/设置/无表"));

  double when = 0;
  std::string e;
  // ReadDateTime fills its output even when it fails.
  EXPECT_FALSE(db_.ReadDateTime(t, "", "f", when, &e));
  EXPECT_EQ(e, "标识错误");
  // The tolerance is five seconds expressed in days, the unit CurrentOleDate uses.
  EXPECT_NEAR(when, CurrentOleDate(), 1.0 / 86400 * 5) << "set to the current date and time";
  EXPECT_GT(when, 45000.0) << "days since 1899-12-30";
}

TEST_F(SettingsDbTest, DeleteField) {
  ASSERT_TRUE(db_.WriteInt("商户信息", "a", "f", 3));
  EXPECT_TRUE(db_.DeleteField("商户信息", "a", "f"));
  std::string err;
  int32_t v;
  EXPECT_FALSE(db_.ReadInt("商户信息", "a", "f", v, &err));
  EXPECT_EQ(err, "不存在");
  // A second delete of the same field and a delete with an empty id both return false.
  EXPECT_FALSE(db_.DeleteField("商户信息", "a", "f"));
  EXPECT_FALSE(db_.DeleteField("商户信息", "", "f"));
}

TEST_F(SettingsDbTest, AddsLoseNoUpdate) {
  Timings().storeReads = 10;
  const char* t = "商户信息";
  // Starts at 5; two threads each add 1 a thousand times, so the result is 5 + 2000 = 2005 only if
  // no add is lost.
  ASSERT_TRUE(db_.WriteInt(t, "计数", "n", 5));
  auto work = [&] {
    SettingsDb own = db_;
    for (int i = 0; i < 1000; ++i) own.AddInt(t, "计数", "n", 1);
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  int32_t n = 0;
  ASSERT_TRUE(db_.ReadInt(t, "计数", "n", n));
  EXPECT_EQ(n, 2005);

  // AddInt on the largest int32 succeeds and wraps to the smallest instead of failing.
  ASSERT_TRUE(db_.WriteInt(t, "计数", "max", 2147483647));
  EXPECT_TRUE(db_.AddInt(t, "计数", "max", 1));
  ASSERT_TRUE(db_.ReadInt(t, "计数", "max", n));
  EXPECT_EQ(n, -2147483647 - 1) << "wraps around";

  ASSERT_TRUE(db_.WriteDouble(t, "计数", "d", 1.25));
  EXPECT_TRUE(db_.AddDouble(t, "计数", "d", 0.5));
  double d = 0;
  ASSERT_TRUE(db_.ReadDouble(t, "计数", "d", d));
  EXPECT_EQ(d, 1.75);

  std::string err;
  // Adding to a missing field fails with the read text, not the not-found text that ReadInt gives.
  EXPECT_FALSE(db_.AddInt(t, "计数", "missing", 1, &err));
  EXPECT_EQ(err, "读取失败");
}

}  // namespace
}  // namespace lanxi
