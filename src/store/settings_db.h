#pragma once
// The client's small local store: a folder tree where a library is a folder
// below a root, a table is a folder in the library, a record is a folder path
// derived from the record's identifier, and each field of a record is one file
// "<field>.数据" holding one raw value (no type tag, no length).
//
// Layout below the root, "/" as separator:
//   library  root + "/" + library
//   table    library folder + "/" + table
//   record   table folder + "/" + key path, where the key path takes the GBK
//            bytes of the identifier in pairs, each pair written as the two
//            unpadded decimal byte values followed by "/" (an odd last byte
//            stands alone): "用户" (D3 C3 BB A7) -> "211195/187167/".
//   field    record folder + field + ".数据"
// Values are stored little-endian: short 2 bytes, int 4, long 8, float 4,
// double 8, bool as a 4-byte int (non-zero true), date-time as an 8-byte
// double counting days since 1899-12-30 (local time), byte 1, text as its GBK
// bytes, bytes unchanged.
//
// Names (library, table, field) and values are UTF-8 in the program; folder
// and file names on disk are UTF-8; text values are GBK in the files.
// Folders are created owner-only (0700) and field files likewise (0600): the
// store holds the remembered login. A value is written to a temporary file in
// the record folder ("<field>.数据." + six random characters), synced to disk
// and renamed over the field file, so a crash never leaves a half-written
// value; OpenLibrary removes such temporary files that a crash left behind.
//
// Field files are opened without following links and without blocking, must
// be regular files and are read only up to the `[limits] fieldBytes` setting
// (1 MB): a link, a FIFO, a folder or any other special file, or a larger
// file, reads as "读取失败" at once, without the retries meant for a file being
// replaced. Writes and deletes keep the same rules: a write never replaces a
// special file standing where the field file belongs, nor writes a value
// larger than the limit ("写入失败" at once); a delete removes only a regular
// file (false at once otherwise). A level of the record folder that is a link
// (or no folder) makes every operation on the record fail the same way, so
// nothing is read, written or removed outside the store.
//
// Every operation reports failure through its result and, where it takes
// one, an error text (left unchanged on success): "库没有打开", "库不存在",
// "表不存在", "标识无效", "不存在", "读取失败", "写入失败" and the others named
// at each operation. Reads retry on an empty or too short file, writes retry
// on failure, with the counts and pause of the timing table (storeReads,
// storeWrites, storeRetryMs). Nothing throws and nothing is cached.
//
// Objects are cheap and not shared between threads; AddDouble and AddInt
// serialise their read-modify-write on one process-wide mutex so that two
// threads incrementing the same field lose no update.
#include <cstdint>
#include <string>
#include <string_view>

namespace lanxi {

// Where the client keeps its store: $XDG_DATA_HOME (or ~/.local/share) +
// "/lanxi-client". Nothing is created here.
std::string DefaultSettingsRoot();

// The current local date and time as days since 1899-12-30 (an OLE date).
double CurrentOleDate();

class SettingsDb {
 public:
  // Opens the library (even when the folder cannot be created) and creates its
  // folder, with any missing folders of the root. True when the library
  // folder was created; false when it existed already or creation failed.
  // An empty library name: "0001|数据库名必须1字节以上".
  bool CreateLibrary(std::string_view root, std::string_view library, std::string* err = nullptr);
  // Opens the library when its folder exists, and removes the temporary
  // files of interrupted writes from its folders; otherwise changes nothing.
  bool OpenLibrary(std::string_view root, std::string_view library);
  // Deletes the named library folder with everything in it (the object's own
  // library is not consulted).
  bool DeleteLibrary(std::string_view root, std::string_view library);

  // "表名长度不能低于1字节", "表名不能使用特殊符号" ("|" or "/" in the name, or
  // "." / ".."), "表已存在", "创建表失败".
  bool CreateTable(std::string_view table, std::string* err = nullptr);
  // "表名长度不能低于1字节", "表名不能使用特殊符号", "表不存在".
  bool DropTable(std::string_view table, std::string* err = nullptr);
  // Overwrites the field file, then deletes it. An empty identifier: false, no
  // text; a link, FIFO, folder or other special file in the field's place:
  // false at once, and it stays.
  bool DeleteField(std::string_view table, std::string_view id, std::string_view field, std::string* err = nullptr);
  // The record folder with its trailing "/"; empty on failure (an empty
  // identifier gives no error text).
  std::string RecordPath(std::string_view table, std::string_view id, std::string* err = nullptr) const;

  // Reads: "不存在" when the field file is missing, "读取失败" when it stayed
  // shorter than the value through every attempt. An empty identifier gives
  // "标识无效" for ReadText, "标识错误" for ReadDateTime (which then sets the
  // value to the current date and time) and no text for the others.
  bool ReadShort(std::string_view table, std::string_view id, std::string_view field, int16_t& value,
                 std::string* err = nullptr) const;
  bool ReadBool(std::string_view table, std::string_view id, std::string_view field, bool& value,
                std::string* err = nullptr) const;
  bool ReadDateTime(std::string_view table, std::string_view id, std::string_view field, double& oleDate,
                    std::string* err = nullptr) const;
  bool ReadDouble(std::string_view table, std::string_view id, std::string_view field, double& value,
                  std::string* err = nullptr) const;
  bool ReadText(std::string_view table, std::string_view id, std::string_view field, std::string& value,
                std::string* err = nullptr) const;
  bool ReadFloat(std::string_view table, std::string_view id, std::string_view field, float& value,
                 std::string* err = nullptr) const;
  bool ReadLong(std::string_view table, std::string_view id, std::string_view field, int64_t& value,
                std::string* err = nullptr) const;
  bool ReadInt(std::string_view table, std::string_view id, std::string_view field, int32_t& value,
               std::string* err = nullptr) const;
  bool ReadByte(std::string_view table, std::string_view id, std::string_view field, uint8_t& value,
                std::string* err = nullptr) const;
  bool ReadBytes(std::string_view table, std::string_view id, std::string_view field, std::string& value,
                 std::string* err = nullptr) const;

  // Writes create the record folder levels below the table folder as needed
  // (not the table folder itself) and report "写入失败" when every attempt
  // failed. An empty identifier gives "标识无效", "表标识无效" for WriteText and
  // no text for WriteBytes; an empty text or byte block is refused with
  // "禁止空数据" before anything is created.
  bool WriteShort(std::string_view table, std::string_view id, std::string_view field, int16_t value,
                  std::string* err = nullptr);
  bool WriteByte(std::string_view table, std::string_view id, std::string_view field, uint8_t value,
                 std::string* err = nullptr);
  bool WriteInt(std::string_view table, std::string_view id, std::string_view field, int32_t value,
                std::string* err = nullptr);
  bool WriteFloat(std::string_view table, std::string_view id, std::string_view field, float value,
                  std::string* err = nullptr);
  bool WriteBool(std::string_view table, std::string_view id, std::string_view field, bool value,
                 std::string* err = nullptr);
  bool WriteText(std::string_view table, std::string_view id, std::string_view field, std::string_view value,
                 std::string* err = nullptr);
  bool WriteBytes(std::string_view table, std::string_view id, std::string_view field, std::string_view value,
                  std::string* err = nullptr);
  bool WriteLong(std::string_view table, std::string_view id, std::string_view field, int64_t value,
                 std::string* err = nullptr);
  bool WriteDateTime(std::string_view table, std::string_view id, std::string_view field, double oleDate,
                     std::string* err = nullptr);
  bool WriteDouble(std::string_view table, std::string_view id, std::string_view field, double value,
                   std::string* err = nullptr);

  // Adds to a stored value under the process-wide store mutex. The field must
  // exist: a missing or short one gives "读取失败" after the read attempts.
  // The int sum wraps around like the 32-bit value it is.
  bool AddDouble(std::string_view table, std::string_view id, std::string_view field, double amount,
                 std::string* err = nullptr);
  bool AddInt(std::string_view table, std::string_view id, std::string_view field, int32_t amount,
              std::string* err = nullptr);

  const std::string& Root() const { return root_; }
  const std::string& Library() const { return library_; }
  bool IsOpen() const { return !root_.empty() && !library_.empty(); }

  // The key path of an identifier ("A" -> "65/", "ABC" -> "6566/67/").
  static std::string KeyPath(std::string_view id);

 private:
  // Checks shared by the record operations (open library, table name,
  // identifier, names fit for the file system) and the record folder path.
  // `emptyIdText` is the error for an empty identifier (nullptr: no text).
  bool CheckRecord(std::string_view table, std::string_view id, std::string_view field, const char* emptyIdText,
                   std::string& recordFolder, std::string* err) const;
  bool ReadValue(std::string_view table, std::string_view id, std::string_view field, size_t minSize,
                 const char* emptyIdText, std::string& bytes, std::string* err) const;
  bool WriteValue(std::string_view table, std::string_view id, std::string_view field, std::string_view bytes,
                  const char* emptyIdText, bool refuseEmpty, bool pauseAfterFailure, std::string* err);
  template <typename T>
  bool AddValue(std::string_view table, std::string_view id, std::string_view field, T amount, std::string* err);
  std::string TableFolder(std::string_view table) const;

  std::string root_;
  std::string library_;
};

}  // namespace lanxi
