#pragma once
// Reading the platform's request targets: "/<endpoint>/key=value&key=value"
// (the keys follow the endpoint's slash directly), "/yzm?" and ordinary
// "/path?key=value" targets. Values are percent-decoded; bytes that are not
// UTF-8 are read as GBK, so the state always holds UTF-8.
#include <map>
#include <string>

namespace lanxi::sim {

struct ParsedTarget {
  std::string path;      // decoded path without the query ("/GetPhone", "/cc/json/mobile_tel_segment.htm")
  std::string endpoint;  // first path segment for API targets, last segment for files
  std::map<std::string, std::string> query;  // first occurrence of each key wins
  bool ok = false;                           // false for a target that is not "/..." at all
};

// Percent-decodes (a '+' stays '+') and turns the bytes into UTF-8.
std::string DecodeValue(const std::string& raw);

// API form: the endpoint is the first segment; what follows its "/" (or a "?")
// is the query.
ParsedTarget ParseApiTarget(const std::string& target);
// File form: the whole decoded path names the file; a "?" starts the query.
ParsedTarget ParseFileTarget(const std::string& target);

}  // namespace lanxi::sim
