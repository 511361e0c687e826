#pragma once
// What lanxi-cli writes: results to standard output (plain lines, or one JSON
// object per line with --json), progress and errors to standard error. Every
// line is written and flushed in one step under one lock, so an interrupt
// never cuts a line in half.
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lanxi::cli {

// One JSON object, built key by key in order.
class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Number(std::string_view key, long long value);
  JsonLine& Flag(std::string_view key, bool value);
  std::string Str() const { return "{" + body_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string body_;
};

// A JSON string literal of UTF-8 text (quotes, backslashes and control
// characters escaped; other characters as they are).
std::string JsonQuote(std::string_view utf8);

class Output {
 public:
  Output(std::FILE* out, std::FILE* err, bool json) : out_(out), err_(err), json_(json) {}
  bool Json() const { return json_; }
  // A result: `plain` in plain mode, `json` in JSON mode.
  void Result(const std::string& plain, const JsonLine& json);
  // A progress line (standard error).
  void Progress(const std::string& line);
  // An error: one line on standard error and, in JSON mode, an "error" event
  // on standard output so that a reader of the JSON stream sees it too.
  void Error(const std::string& line, int exitCode);
  // Held while the process ends on an interrupt, so no line is half written.
  std::mutex& Lock() { return mutex_; }
  std::FILE* Err() { return err_; }

 private:
  void Write(std::FILE* f, const std::string& line);
  std::FILE* out_;
  std::FILE* err_;
  bool json_;
  std::mutex mutex_;
};

}  // namespace lanxi::cli
