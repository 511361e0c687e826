#include "store/settings_db.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/config.h"
#include "core/gbk.h"
#include "core/timing.h"

namespace lanxi {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kFolderMode = 0700;
constexpr char kFieldSuffix[] = ".数据";

// The one lock of the store: AddDouble and AddInt hold it around their
// read-modify-write.
std::mutex& AddMutex() {
  static std::mutex mutex;
  return mutex;
}

void Fail(std::string* err, const char* text) {
  if (err && text) *err = text;
}

// A name used as one folder or file name: no separator, no zero byte and not
// "." or "..", so that no name reaches outside its parent folder.
bool PlainName(std::string_view name) {
  return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos && name != "." &&
         name != "..";
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// True when `path` itself (not what a link points to) is a regular file.
bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The most bytes a field file may hold: the `[limits] fieldBytes` setting.
size_t FieldLimit() { return static_cast<size_t>(std::max(1LL, AppLimits().fieldBytes)); }

// How reading a field file went.
enum class ReadResult {
  kRead,     // `out` holds the whole file
  kAbsent,   // missing or unreadable for now: another writer may be replacing it
  kRefused,  // a link, not a regular file, or larger than the field limit
};

// Whole content of a field file, at most `limit` bytes. The file is opened
// without following a link and without blocking (a FIFO planted in its place
// would otherwise hang the reader), and must be a regular file.
ReadResult ReadFieldFile(const std::string& path, size_t limit, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? ReadResult::kRefused : ReadResult::kAbsent;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return ReadResult::kRefused;
  }
  char buf[4096];
  ReadResult result = ReadResult::kRead;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      if (out.size() + static_cast<size_t>(n) > limit) {  // grew past the limit while being read
        result = ReadResult::kRefused;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result = ReadResult::kAbsent;
      break;
    }
  }
  ::close(fd);
  if (result != ReadResult::kRead) out.clear();
  return result;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Replaces the file's content: the bytes go to a temporary file (mode 0600)
// in the same folder, named field file + "." + six random characters, which
// is synced to disk and then renamed over the field file; after a crash the
// field holds either the old or the new value, never a torn one.
bool ReplaceFile(const std::string& path, std::string_view bytes) {
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Creates the missing folders of `path`, owner-only.
bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (!part.empty() && ::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A temporary file of ReplaceFile: field name + ".数据." + six characters
// from mkstemp's alphabet.
bool IsLeftoverTemp(const std::string& name) {
  static const std::string marker = std::string(kFieldSuffix) + ".";
  if (name.size() <= marker.size() + 6) return false;
  if (name.compare(name.size() - 6 - marker.size(), marker.size(), marker) != 0) return false;
  for (size_t i = name.size() - 6; i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the temporary files that writes interrupted by a crash left in the
// library's folders. Links are not followed.
void RemoveLeftoverTemps(const std::string& libraryFolder) {
  std::error_code ec;
  fs::recursive_directory_iterator it(libraryFolder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    if (!IsLeftoverTemp(it->path().filename().string())) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

bool RemoveTree(const std::string& path) {
  std::error_code ec;
  fs::remove_all(fs::path(path), ec);
  return !ec && !Exists(path);
}

// Creates the record's key-path levels one after another below the table
// folder; failures are ignored (the write that follows reports them).
void MakeRecordFolders(const std::string& tableFolder, const std::string& recordFolder) {
  for (size_t slash = recordFolder.find('/', tableFolder.size() + 1); slash != std::string::npos;
       slash = recordFolder.find('/', slash + 1))
    ::mkdir(recordFolder.substr(0, slash).c_str(), kFolderMode);
}

// True when no level of the record folder below the table folder is a link
// or anything else but a folder: a link there would lead reads and writes out
// of the store. Levels not yet made are fine.
bool RecordLevelsAreFolders(const std::string& tableFolder, const std::string& recordFolder) {
  for (size_t slash = recordFolder.find('/', tableFolder.size() + 1); slash != std::string::npos;
       slash = recordFolder.find('/', slash + 1)) {
    struct stat st;
    if (::lstat(recordFolder.substr(0, slash).c_str(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

// Reads the field file until it holds at least `minSize` bytes, pausing
// between the attempts. A missing or unreadable file counts as empty: another
// writer may be replacing it. A refused file (a link, not a regular file, or
// too large) fails at once.
bool ReadWithRetries(const std::string& path, size_t minSize, std::string& bytes) {
  const Timing& timing = Timings();
  const size_t limit = FieldLimit();
  for (int attempt = 1; attempt <= timing.storeReads; ++attempt) {
    const ReadResult result = ReadFieldFile(path, limit, bytes);
    if (result == ReadResult::kRefused) break;
    if (result == ReadResult::kRead && bytes.size() >= minSize) return true;
    if (attempt < timing.storeReads) std::this_thread::sleep_for(std::chrono::milliseconds(timing.storeRetryMs));
  }
  bytes.clear();
  return false;
}

template <typename U>
std::string LittleEndian(U value) {
  std::string out(sizeof(U), '\0');
  for (size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

template <typename U>
U FromLittleEndian(std::string_view bytes) {
  U value = 0;
  for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Typed values and their bytes in a field file.
std::string Encode(int16_t v) { return LittleEndian(static_cast<uint16_t>(v)); }
std::string Encode(int32_t v) { return LittleEndian(static_cast<uint32_t>(v)); }
std::string Encode(int64_t v) { return LittleEndian(static_cast<uint64_t>(v)); }
std::string Encode(float v) { return LittleEndian(std::bit_cast<uint32_t>(v)); }
std::string Encode(double v) { return LittleEndian(std::bit_cast<uint64_t>(v)); }
int32_t DecodeInt(std::string_view b) { return static_cast<int32_t>(FromLittleEndian<uint32_t>(b)); }
double DecodeDouble(std::string_view b) { return std::bit_cast<double>(FromLittleEndian<uint64_t>(b)); }

}  // namespace

std::string DefaultSettingsRoot() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') {
      base = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
      base = pw->pw_dir;
    }
    base += "/.local/share";
  }
  return base + "/lanxi-client";
}

double CurrentOleDate() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  ::localtime_r(&t, &local);
  const double fraction = static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) / 1000.0;
  const long long days = DaysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                       static_cast<unsigned>(local.tm_mday)) -
                         DaysFromCivil(1899, 12, 30);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
  return static_cast<double>(days) + seconds / 86400.0;
}

std::string SettingsDb::KeyPath(std::string_view id) {
  const std::string bytes = gbk::FromUtf8(id);
  std::string path;
  for (size_t i = 0; i < bytes.size(); i += 2) {
    path += std::to_string(static_cast<unsigned char>(bytes[i]));
    if (i + 1 < bytes.size()) path += std::to_string(static_cast<unsigned char>(bytes[i + 1]));
    path += '/';
  }
  return path;
}

std::string SettingsDb::TableFolder(std::string_view table) const {
  std::string path = root_;
  path += '/';
  path += library_;
  path += '/';
  path += table;
  return path;
}

bool SettingsDb::CreateLibrary(std::string_view root, std::string_view library, std::string* err) {
  if (library.empty()) {
    Fail(err, "0001|数据库名必须1字节以上");
    return false;
  }
  if (!PlainName(library)) return false;
  root_ = std::string(root);
  library_ = std::string(library);
  // The root may not exist yet on a fresh system (it lies in the user's data
  // folder). An empty root names no folder: nothing is created.
  if (root_.empty() || !MakeFolders(root_)) return false;
  return ::mkdir((root_ + "/" + library_).c_str(), kFolderMode) == 0;
}

bool SettingsDb::OpenLibrary(std::string_view root, std::string_view library) {
  if (library.empty() || !PlainName(library)) return false;
  const std::string folder = std::string(root) + "/" + std::string(library);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  root_ = std::string(root);
  library_ = std::string(library);
  RemoveLeftoverTemps(folder);
  return true;
}

bool SettingsDb::DeleteLibrary(std::string_view root, std::string_view library) {
  if (library.empty() || !PlainName(library)) return false;
  const std::string folder = std::string(root) + "/" + std::string(library);
  if (!Exists(folder)) return false;
  return RemoveTree(folder);
}

bool SettingsDb::CreateTable(std::string_view table, std::string* err) {
  if (root_.empty()) return Fail(err, "库没有打开"), false;
  if (library_.empty()) return Fail(err, "库不存在"), false;
  if (table.empty()) return Fail(err, "表名长度不能低于1字节"), false;
  if (table.find('|') != std::string_view::npos || !PlainName(table)) return Fail(err, "表名不能使用特殊符号"), false;
  const std::string folder = TableFolder(table);
  if (Exists(folder)) return Fail(err, "表已存在"), false;
  if (::mkdir(folder.c_str(), kFolderMode) != 0) return Fail(err, "创建表失败"), false;
  return true;
}

bool SettingsDb::DropTable(std::string_view table, std::string* err) {
  if (root_.empty()) return Fail(err, "库没有打开"), false;
  if (library_.empty()) return Fail(err, "库不存在"), false;
  if (table.empty()) return Fail(err, "表名长度不能低于1字节"), false;
  if (table.find('|') != std::string_view::npos || !PlainName(table)) return Fail(err, "表名不能使用特殊符号"), false;
  const std::string folder = TableFolder(table);
  if (!Exists(folder)) return Fail(err, "表不存在"), false;
  return RemoveTree(folder);
}

bool SettingsDb::CheckRecord(std::string_view table, std::string_view id, std::string_view field,
                             const char* emptyIdText, std::string& recordFolder, std::string* err) const {
  if (root_.empty()) return Fail(err, "库没有打开"), false;
  if (library_.empty()) return Fail(err, "库不存在"), false;
  if (table.empty()) return Fail(err, "表不存在"), false;
  if (id.empty()) return Fail(err, emptyIdText), false;
  if (!PlainName(table)) return Fail(err, "表名不能使用特殊符号"), false;
  recordFolder = TableFolder(table) + "/" + KeyPath(id);
  return true;
}

bool SettingsDb::DeleteField(std::string_view table, std::string_view id, std::string_view field, std::string* err) {
  std::string folder;
  if (!CheckRecord(table, id, field, nullptr, folder, err)) return false;
  if (!PlainName(field)) return false;
  const std::string path = folder + std::string(field) + kFieldSuffix;
  // Only a field file is removed: a link, a FIFO, a folder or any other
  // special file in its place is left alone and the delete fails at once.
  if (!RecordLevelsAreFolders(TableFolder(table), folder) || !IsRegularFile(path)) return false;
  // Overwrite the value before the file goes, so its content does not linger
  // on disk. The open neither follows a link nor blocks (a FIFO swapped in
  // after the check), and the truncation happens only once the descriptor is
  // known to be a regular file; a file of any size is emptied in one step.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) == 0) WriteAll(fd, gbk::FromUtf8("空"));
    ::close(fd);
  }
  return ::unlink(path.c_str()) == 0;
}

std::string SettingsDb::RecordPath(std::string_view table, std::string_view id, std::string* err) const {
  std::string folder;
  if (!CheckRecord(table, id, "", nullptr, folder, err)) return {};
  return folder;
}

bool SettingsDb::ReadValue(std::string_view table, std::string_view id, std::string_view field, size_t minSize,
                           const char* emptyIdText, std::string& bytes, std::string* err) const {
  std::string folder;
  if (!CheckRecord(table, id, field, emptyIdText, folder, err)) return false;
  const std::string path = folder + std::string(field) + kFieldSuffix;
  if (!PlainName(field) || !Exists(path)) return Fail(err, "不存在"), false;
  if (RecordLevelsAreFolders(TableFolder(table), folder) && ReadWithRetries(path, minSize, bytes)) return true;
  Fail(err, "读取失败");
  return false;
}

bool SettingsDb::WriteValue(std::string_view table, std::string_view id, std::string_view field,
                            std::string_view bytes, const char* emptyIdText, bool refuseEmpty,
                            bool pauseAfterFailure, std::string* err) {
  std::string folder;
  if (!CheckRecord(table, id, field, emptyIdText, folder, err)) return false;
  if (refuseEmpty && bytes.empty()) return Fail(err, "禁止空数据"), false;
  if (!PlainName(field)) return Fail(err, "写入失败"), false;
  // A value the readers would refuse is not written.
  if (bytes.size() > FieldLimit()) return Fail(err, "写入失败"), false;
  // The table folder itself must exist already.
  if (!RecordLevelsAreFolders(TableFolder(table), folder)) return Fail(err, "写入失败"), false;
  MakeRecordFolders(TableFolder(table), folder);
  const std::string path = folder + std::string(field) + kFieldSuffix;
  // A link, a FIFO, a folder or another special file where the field file
  // belongs is not replaced: the write fails at once, without the retries
  // meant for a file that is being replaced by another writer.
  if (Exists(path) && !IsRegularFile(path)) return Fail(err, "写入失败"), false;
  const Timing& timing = Timings();
  for (int attempt = 1; attempt <= timing.storeWrites; ++attempt) {
    if (!pauseAfterFailure) std::this_thread::yield();
    if (ReplaceFile(path, bytes)) return true;
    if (pauseAfterFailure) std::this_thread::sleep_for(std::chrono::milliseconds(timing.storeRetryMs));
  }
  Fail(err, "写入失败");
  return false;
}

// Reads.

bool SettingsDb::ReadShort(std::string_view table, std::string_view id, std::string_view field, int16_t& value,
                           std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 2, nullptr, b, err)) return false;
  value = static_cast<int16_t>(FromLittleEndian<uint16_t>(b));
  return true;
}

bool SettingsDb::ReadBool(std::string_view table, std::string_view id, std::string_view field, bool& value,
                          std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 4, nullptr, b, err)) return false;
  value = DecodeInt(b) != 0;
  return true;
}

bool SettingsDb::ReadDateTime(std::string_view table, std::string_view id, std::string_view field, double& oleDate,
                              std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 8, "标识错误", b, err)) {
    if (!root_.empty() && !library_.empty() && !table.empty() && id.empty()) oleDate = CurrentOleDate();
    return false;
  }
  oleDate = DecodeDouble(b);
  return true;
}

bool SettingsDb::ReadDouble(std::string_view table, std::string_view id, std::string_view field, double& value,
                            std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 8, nullptr, b, err)) return false;
  value = DecodeDouble(b);
  return true;
}

bool SettingsDb::ReadText(std::string_view table, std::string_view id, std::string_view field, std::string& value,
                          std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 1, "标识无效", b, err)) return false;
  value = gbk::ToUtf8(b);
  return true;
}

bool SettingsDb::ReadFloat(std::string_view table, std::string_view id, std::string_view field, float& value,
                           std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 4, nullptr, b, err)) return false;
  value = std::bit_cast<float>(FromLittleEndian<uint32_t>(b));
  return true;
}

bool SettingsDb::ReadLong(std::string_view table, std::string_view id, std::string_view field, int64_t& value,
                          std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 8, nullptr, b, err)) return false;
  value = static_cast<int64_t>(FromLittleEndian<uint64_t>(b));
  return true;
}

bool SettingsDb::ReadInt(std::string_view table, std::string_view id, std::string_view field, int32_t& value,
                         std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 4, nullptr, b, err)) return false;
  value = DecodeInt(b);
  return true;
}

bool SettingsDb::ReadByte(std::string_view table, std::string_view id, std::string_view field, uint8_t& value,
                          std::string* err) const {
  std::string b;
  if (!ReadValue(table, id, field, 1, nullptr, b, err)) return false;
  value = static_cast<uint8_t>(b[0]);
  return true;
}

bool SettingsDb::ReadBytes(std::string_view table, std::string_view id, std::string_view field, std::string& value,
                           std::string* err) const {
  return ReadValue(table, id, field, 1, nullptr, value, err);
}

// Writes.

bool SettingsDb::WriteShort(std::string_view table, std::string_view id, std::string_view field, int16_t value,
                            std::string* err) {
  return WriteValue(table, id, field, Encode(value), "标识无效", false, false, err);
}

bool SettingsDb::WriteByte(std::string_view table, std::string_view id, std::string_view field, uint8_t value,
                           std::string* err) {
  return WriteValue(table, id, field, std::string(1, static_cast<char>(value)), "标识无效", false, false, err);
}

bool SettingsDb::WriteInt(std::string_view table, std::string_view id, std::string_view field, int32_t value,
                          std::string* err) {
  return WriteValue(table, id, field, Encode(value), "标识无效", false, false, err);
}

bool SettingsDb::WriteFloat(std::string_view table, std::string_view id, std::string_view field, float value,
                            std::string* err) {
  return WriteValue(table, id, field, Encode(value), "标识无效", false, false, err);
}

bool SettingsDb::WriteBool(std::string_view table, std::string_view id, std::string_view field, bool value,
                           std::string* err) {
  return WriteValue(table, id, field, Encode(static_cast<int32_t>(value ? 1 : 0)), "标识无效", false, false, err);
}

bool SettingsDb::WriteText(std::string_view table, std::string_view id, std::string_view field,
                           std::string_view value, std::string* err) {
  return WriteValue(table, id, field, gbk::FromUtf8(value), "表标识无效", true, true, err);
}

bool SettingsDb::WriteBytes(std::string_view table, std::string_view id, std::string_view field,
                            std::string_view value, std::string* err) {
  return WriteValue(table, id, field, value, nullptr, true, true, err);
}

bool SettingsDb::WriteLong(std::string_view table, std::string_view id, std::string_view field, int64_t value,
                           std::string* err) {
  return WriteValue(table, id, field, Encode(value), "标识无效", false, false, err);
}

bool SettingsDb::WriteDateTime(std::string_view table, std::string_view id, std::string_view field, double oleDate,
                               std::string* err) {
  return WriteValue(table, id, field, Encode(oleDate), "标识无效", false, false, err);
}

bool SettingsDb::WriteDouble(std::string_view table, std::string_view id, std::string_view field, double value,
                             std::string* err) {
  return WriteValue(table, id, field, Encode(value), "标识无效", false, false, err);
}

// Adds.

template <typename T>
bool SettingsDb::AddValue(std::string_view table, std::string_view id, std::string_view field, T amount,
                          std::string* err) {
  std::string folder;
  if (!CheckRecord(table, id, field, "标识无效", folder, err)) return false;
  if (!RecordLevelsAreFolders(TableFolder(table), folder)) return Fail(err, "读取失败"), false;
  MakeRecordFolders(TableFolder(table), folder);
  const std::string path = folder + std::string(field) + kFieldSuffix;

  std::lock_guard lock(AddMutex());
  std::string bytes;
  if (!PlainName(field) || !ReadWithRetries(path, sizeof(T), bytes)) return Fail(err, "读取失败"), false;
  T sum;
  if constexpr (std::is_same_v<T, double>) {
    sum = DecodeDouble(bytes) + amount;
  } else {
    // Two's complement wrap-around, without signed overflow.
    sum = static_cast<int32_t>(static_cast<uint32_t>(DecodeInt(bytes)) + static_cast<uint32_t>(amount));
  }
  const std::string encoded = Encode(sum);
  for (int attempt = 1; attempt <= Timings().storeWrites; ++attempt) {
    std::this_thread::yield();
    if (ReplaceFile(path, encoded)) return true;
  }
  Fail(err, "写入失败");
  return false;
}

bool SettingsDb::AddDouble(std::string_view table, std::string_view id, std::string_view field, double amount,
                           std::string* err) {
  return AddValue(table, id, field, amount, err);
}

bool SettingsDb::AddInt(std::string_view table, std::string_view id, std::string_view field, int32_t amount,
                        std::string* err) {
  return AddValue(table, id, field, amount, err);
}

}  // namespace lanxi
