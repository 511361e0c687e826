#pragma once
// Extraction of the update package (a ZIP archive, read with minizip) into a
// folder. The package comes from the network, so every entry is checked
// before a byte of it is written, and one bad entry refuses the whole
// package: names must be relative paths without ".." (absolute paths, drive
// letters and backslashes are refused too), only plain files and folders are
// taken (links and device entries are refused), and the number of entries,
// the size of each entry and the total are limited, counted on the bytes
// actually inflated as well as on the sizes the archive announces.
#include <cstdint>
#include <string>
#include <vector>

namespace lanxi::update {

struct ExtractLimits {
  std::int64_t maxEntryBytes = 256ll << 20;
  std::int64_t maxTotalBytes = 512ll << 20;
  int maxEntries = 1000;
};

enum class ExtractError { None, Open, UnsafeName, Link, TooLarge, TooManyEntries, Corrupt, Write };

struct ExtractResult {
  ExtractError error = ExtractError::None;
  std::string entry;               // the entry that failed
  std::vector<std::string> files;  // relative names of the files written, in archive order
  bool Ok() const { return error == ExtractError::None; }
};

// True for an entry name that stays inside the target folder.
bool SafeEntryName(const std::string& name);

// Extracts every entry of `zipPath` into `targetDir` (which must exist).
// On failure the files written so far stay; the caller removes the folder.
ExtractResult ExtractPackage(const std::string& zipPath, const std::string& targetDir,
                             const ExtractLimits& limits = {});

}  // namespace lanxi::update
