#pragma once
// Changing values of an INI file (client.ini) in place: the keys given are
// set in their section (added at the section's end, or with a new section at
// the file's end), every other line stays as it was, comments included.
#include <string>
#include <utility>
#include <vector>

namespace lanxi {

using IniValues = std::vector<std::pair<std::string, std::string>>;  // key, value

// The INI text with `values` set in `section`.
std::string SetIniValues(const std::string& iniText, const std::string& section, const IniValues& values);

// Reads the file at `path` (a missing file is empty), sets the values and
// writes it back through a temporary file renamed over it, creating its
// folder (owner-only) when needed. False with `error` set when it fails.
bool SaveIniValues(const std::string& path, const std::string& section, const IniValues& values, std::string* error);

// Writes `text` as the whole file at `path` through a temporary file (owner
// only) that is synced and renamed over it, so a reader never sees half a
// file. The folder must exist. False with `error` set when it fails.
bool WriteIniFile(const std::string& path, const std::string& text, std::string* error);

}  // namespace lanxi
