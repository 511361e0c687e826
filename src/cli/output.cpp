/*
 * Builds JSON lines key by key and writes every result, progress and error line through one locked
 * write that adds the newline and flushes. Result picks the plain text or the JSON object by the
 * mode fixed at construction. Error always writes to standard error and, in JSON mode, also puts
 * an error event on standard output.
 */
#include "cli/output.h"

namespace lanxi::cli {

std::string JsonQuote(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void JsonLine::Key(std::string_view key) {
  // A comma goes only before the second and later keys, so Text("a","x") then Number("b",1) gives
  // {"a":"x","b":1}. A repeated key is written again.
  if (!body_.empty()) body_ += ",";
  body_ += JsonQuote(key) + ":";
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  body_ += JsonQuote(value);
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, long long value) {
  Key(key);
  body_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Flag(std::string_view key, bool value) {
  Key(key);
  body_ += value ? "true" : "false";
  return *this;
}

void Output::Write(std::FILE* f, const std::string& line) {
  std::lock_guard lock(mutex_);
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fflush(f);
}

void Output::Result(const std::string& plain, const JsonLine& json) { Write(out_, json_ ? json.Str() : plain); }

void Output::Progress(const std::string& line) { Write(err_, "lanxi-cli: " + line); }

void Output::Error(const std::string& line, int exitCode) {
  Write(err_, "lanxi-cli: " + line);
  if (json_) Write(out_, JsonLine().Text("event", "error").Number("exit", exitCode).Text("message", line).Str());
}

}  // namespace lanxi::cli
