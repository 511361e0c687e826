/*
 * Edits INI text line by line and writes the result back as a whole file. SaveIniValues reads the
 * current file and passes its text through SetIniValues, which rewrites matching key lines of one
 * section and inserts missing keys. It then hands the result to WriteIniFile, which replaces the
 * file through a synced temporary file beside it.
 */
#include "core/ini_edit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text.h"

namespace lanxi {

// Each line is judged by its trimmed form, and `current` follows the latest header. A header
// without a closing bracket gets a name no real section matches, so its lines are left alone.
// Example: "[a]\nx=1\n; note\n" with x=2 and y=3 gives "[a]\nx=2\ny=3\n; note\n": x is rewritten
// in place, and y goes right after the last key line, ahead of the trailing comment.
std::string SetIniValues(const std::string& iniText, const std::string& section, const IniValues& values) {
  std::vector<std::string> lines;
  {
    std::istringstream in(iniText);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  std::vector<bool> done(values.size(), false);
  std::string current;
  long sectionEnd = -1;  // index after the last line of `section`
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = TrimAscii(lines[i]);
    if (!t.empty() && t.back() == '\r') t = TrimAscii(t.substr(0, t.size() - 1));
    if (!t.empty() && t.front() == '[') {
      current = t.back() == ']' ? TrimAscii(t.substr(1, t.size() - 2)) : std::string("\x01");
      if (current == section) sectionEnd = static_cast<long>(i) + 1;
      continue;
    }
    if (current != section) continue;
    if (!t.empty() && t[0] != ';' && t[0] != '#') sectionEnd = static_cast<long>(i) + 1;
    const size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = TrimAscii(t.substr(0, eq));
    for (size_t k = 0; k < values.size(); ++k) {
      if (values[k].first != key) continue;
      // A matched line is rebuilt as key=value without its original spacing, and a key found on
      // several lines rewrites each of them.
      lines[i] = key + "=" + values[k].second;
      done[k] = true;
    }
  }
  std::vector<std::string> added;
  for (size_t k = 0; k < values.size(); ++k)
    if (!done[k]) added.push_back(values[k].first + "=" + values[k].second);
  if (!added.empty()) {
    if (sectionEnd < 0) {
      if (!lines.empty() && !TrimAscii(lines.back()).empty()) lines.push_back("");
      lines.push_back("[" + section + "]");
      sectionEnd = static_cast<long>(lines.size());
    }
    lines.insert(lines.begin() + sectionEnd, added.begin(), added.end());
  }
  std::string out;
  // Every line ends in "\n" here, including the last one.
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

bool SaveIniValues(const std::string& path, const std::string& section, const IniValues& values, std::string* error) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      text = s.str();
    }
  }
  const std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      if (error) *error = folder + ": " + ec.message();
      return false;
    }
    ::chmod(folder.c_str(), 0700);
  }
  return WriteIniFile(path, SetIniValues(text, section, values), error);
}

bool WriteIniFile(const std::string& path, const std::string& text, std::string* error) {
  auto fail = [&] {
    if (error) *error = path + ": " + std::strerror(errno);
    return false;
  };
  // mkstemp creates the file with owner-only mode in the target's folder, so the rename stays on
  // one filesystem and swaps the file in one step.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return fail();
  size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // A write of zero bytes counts as failure, so the loop cannot spin.
    if (n <= 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      return fail();
    }
    written += static_cast<size_t>(n);
  }
  // The fsync comes before the rename, so the name never points at contents not yet on disk.
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return fail();
  }
  return true;
}

}  // namespace lanxi
