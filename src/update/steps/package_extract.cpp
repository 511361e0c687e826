/*
 * Walks a ZIP archive entry by entry with minizip and writes each file into targetDir, checking
 * name, type and announced size before any output is opened. Components splits entry names,
 * SafeEntryName rejects names that leave the folder, MakeFolders creates and verifies each parent
 * folder, and Archive closes the minizip handle on every return. Sizes are checked twice, once
 * against the sizes in the central directory and again on the bytes actually inflated. The first
 * failure returns at once with r.entry naming the failing entry, and files already written stay.
 */
#include "update/steps/package_extract.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lanxi::update {

namespace {

// In the ZIP "version made by" field, a host value of 3 in the high byte marks Unix attributes,
// whose high 16 bits hold st_mode.
constexpr unsigned kMadeByUnix = 3;

// Splits at "/" (the ZIP separator); backslashes are refused before.
std::vector<std::string> Components(const std::string& name) {
  // A trailing or doubled slash yields empty parts: "a/b/" gives {"a","b",""} and "a//b" gives
  // {"a","","b"}.
  std::vector<std::string> parts;
  std::string cur;
  for (char c : name) {
    if (c == '/') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Creates the first count parts in order; the lstat after mkdir refuses an existing link or file,
// so no later part is created through it.
bool MakeFolders(const std::string& targetDir, const std::vector<std::string>& parts, size_t count) {
  std::string path = targetDir;
  for (size_t i = 0; i < count; ++i) {
    if (parts[i].empty() || parts[i] == ".") continue;
    path += "/" + parts[i];
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  }
  return true;
}

class Archive {
 public:
  explicit Archive(const std::string& path) : zip_(unzOpen64(path.c_str())) {}
  ~Archive() {
    if (zip_) unzClose(zip_);
  }
  unzFile get() const { return zip_; }

 private:
  unzFile zip_;
};

}  // namespace

bool SafeEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
  for (const std::string& part : Components(name))
    if (part == "..") return false;
  return true;
}

ExtractResult ExtractPackage(const std::string& zipPath, const std::string& targetDir, const ExtractLimits& limits) {
  ExtractResult r;
  Archive archive(zipPath);
  unzFile zf = archive.get();
  if (!zf) {
    r.error = ExtractError::Open;
    return r;
  }
  unz_global_info64 global;
  if (unzGetGlobalInfo64(zf, &global) != UNZ_OK) {
    r.error = ExtractError::Corrupt;
    return r;
  }
  // Checked on the announced count before any entry is read.
  if (global.number_entry > static_cast<ZPOS64_T>(limits.maxEntries)) {
    r.error = ExtractError::TooManyEntries;
    return r;
  }
  std::int64_t total = 0;
  int status = unzGoToFirstFile(zf);
  if (status != UNZ_OK) {
    // An archive with no entries is a success with an empty file list.
    r.error = global.number_entry == 0 ? ExtractError::None : ExtractError::Corrupt;
    return r;
  }
  std::vector<char> buffer(64 * 1024);
  for (; status == UNZ_OK; status = unzGoToNextFile(zf)) {
    unz_file_info64 info;
    char nameBuf[1024];
    // A name longer than the buffer is refused rather than truncated.
    if (unzGetCurrentFileInfo64(zf, &info, nameBuf, sizeof nameBuf, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.size_filename >= sizeof nameBuf) {
      r.error = ExtractError::Corrupt;
      return r;
    }
    const std::string name(nameBuf, info.size_filename);
    r.entry = name;
    // An embedded NUL would cut the name short when it is passed to open.
    if (name.find('\0') != std::string::npos || !SafeEntryName(name)) {
      r.error = ExtractError::UnsafeName;
      return r;
    }
    const bool folder = name.back() == '/';
    if ((info.version >> 8) == kMadeByUnix) {
      // A type of 0 (no type bits set) is accepted along with files and folders.
      const unsigned mode = static_cast<unsigned>(info.external_fa >> 16);
      const unsigned type = mode & S_IFMT;
      if (type == S_IFLNK) {
        r.error = ExtractError::Link;
        return r;
      }
      if (type != 0 && type != S_IFREG && type != S_IFDIR) {
        r.error = ExtractError::Link;  // devices, pipes, sockets: nothing a package holds
        return r;
      }
    }
    // With maxTotalBytes 512 MiB and 500 MiB already written, an entry announcing 20 MiB is
    // refused before it is inflated.
    if (static_cast<std::int64_t>(info.uncompressed_size) > limits.maxEntryBytes ||
        total + static_cast<std::int64_t>(info.uncompressed_size) > limits.maxTotalBytes) {
      r.error = ExtractError::TooLarge;
      return r;
    }
    const std::vector<std::string> parts = Components(name);
    if (folder) {
      if (!MakeFolders(targetDir, parts, parts.size())) {
        r.error = ExtractError::Write;
        return r;
      }
      continue;
    }
    // Only the parent folders; the last part is the file itself.
    if (!MakeFolders(targetDir, parts, parts.size() - 1)) {
      r.error = ExtractError::Write;
      return r;
    }
    if (unzOpenCurrentFile(zf) != UNZ_OK) {
      r.error = ExtractError::Corrupt;
      return r;
    }
    const std::string path = targetDir + "/" + name;
    // O_EXCL|O_NOFOLLOW: a second entry of the same name or anything already
    // lying there is never written through.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      unzCloseCurrentFile(zf);
      // EEXIST means a duplicate or pre-existing file; a link at the path fails with another errno
      // and is reported as Write.
      r.error = errno == EEXIST ? ExtractError::UnsafeName : ExtractError::Write;
      return r;
    }
    std::int64_t written = 0;
    ExtractError failed = ExtractError::None;
    for (;;) {
      int n = unzReadCurrentFile(zf, buffer.data(), static_cast<unsigned>(buffer.size()));
      if (n == 0) break;
      if (n < 0) {
        failed = ExtractError::Corrupt;
        break;
      }
      written += n;
      // Checked after each inflated chunk of up to 64 KiB, before that chunk is written.
      if (written > limits.maxEntryBytes || total + written > limits.maxTotalBytes) {
        failed = ExtractError::TooLarge;  // more than the archive announced: a bomb
        break;
      }
      // write may accept fewer bytes than asked, so it is repeated until the chunk is complete.
      for (int off = 0; off < n;) {
        ssize_t w = ::write(fd, buffer.data() + off, static_cast<size_t>(n - off));
        if (w <= 0) {
          failed = ExtractError::Write;
          break;
        }
        off += static_cast<int>(w);
      }
      if (failed != ExtractError::None) break;
    }
    if (::close(fd) != 0 && failed == ExtractError::None) failed = ExtractError::Write;
    // Closing checks the CRC of a fully read entry.
    if (unzCloseCurrentFile(zf) != UNZ_OK && failed == ExtractError::None) failed = ExtractError::Corrupt;
    if (failed != ExtractError::None) {
      r.error = failed;
      return r;
    }
    total += written;
    r.files.push_back(name);
  }
  // Any status other than the end of the list, for example a broken central directory, means the
  // walk stopped early.
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    r.error = ExtractError::Corrupt;
    return r;
  }
  // Cleared on success, so entry is set only when an entry failed.
  r.entry.clear();
  return r;
}

}  // namespace lanxi::update
