/*
 * Turns raw request targets into a ParsedTarget. PercentDecode and IsUtf8 feed DecodeValue, which
 * keeps UTF-8 bytes and converts other bytes from GBK. Both target parsers split off the query and
 * hand it to ParseQuery, which decodes each key and value through DecodeValue.
 */
#include "request_path.h"

#include <cctype>

#include "core/gbk.h"

namespace lanxi::sim {

namespace {

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    // Only a '%' followed by two hex digits is decoded, so "%4" at the end or "%zz" is copied as
    // it stands. "%41" gives 4*16+1 = 65, which is 'A'.
    if (raw[i] == '%' && i + 2 < raw.size() + 0 && Hex(raw[i + 1]) >= 0 && Hex(raw[i + 2]) >= 0) {
      out += static_cast<char>(Hex(raw[i + 1]) * 16 + Hex(raw[i + 2]));
      i += 2;
    } else {
      out += raw[i];
    }
  }
  return out;
}

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // A lead byte of 0xxxxxxx, 110xxxxx, 1110xxxx or 11110xxx needs 0 to 3 continuation bytes, and
    // each must be present and of the form 10xxxxxx.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra ? 0 : 1)) return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += extra + 1;
  }
  return true;
}

void ParseQuery(const std::string& q, std::map<std::string, std::string>& out) {
  size_t start = 0;
  while (start <= q.size()) {
    size_t amp = q.find('&', start);
    std::string piece = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    // An empty piece, as in "a=1&&b=2", is skipped. A piece without '=' gets an empty value, and
    // emplace keeps the first value of a repeated key.
    if (!piece.empty()) {
      size_t eq = piece.find('=');
      std::string key = DecodeValue(piece.substr(0, eq));
      std::string value = eq == std::string::npos ? std::string() : DecodeValue(piece.substr(eq + 1));
      out.emplace(key, value);
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
}

}  // namespace

std::string DecodeValue(const std::string& raw) {
  std::string bytes = PercentDecode(raw);
  if (IsUtf8(bytes)) return bytes;
  return gbk::ToUtf8(bytes);
}

ParsedTarget ParseApiTarget(const std::string& target) {
  ParsedTarget t;
  if (target.empty() || target[0] != '/') return t;
  // "/GetPhone/id=5&x=1" gives endpoint "GetPhone" and query "id=5&x=1".
  size_t end = target.find_first_of("/?", 1);
  t.endpoint = DecodeValue(target.substr(1, end == std::string::npos ? std::string::npos : end - 1));
  t.path = "/" + t.endpoint;
  if (end != std::string::npos) ParseQuery(target.substr(end + 1), t.query);
  t.ok = true;
  return t;
}

ParsedTarget ParseFileTarget(const std::string& target) {
  ParsedTarget t;
  if (target.empty() || target[0] != '/') return t;
  size_t q = target.find('?');
  t.path = DecodeValue(target.substr(0, q));
  // The decoded path starts with '/', so rfind always finds one; "/cc/json/x.htm" gives endpoint
  // "x.htm".
  size_t slash = t.path.rfind('/');
  t.endpoint = t.path.substr(slash + 1);
  if (q != std::string::npos) ParseQuery(target.substr(q + 1), t.query);
  t.ok = true;
  return t;
}

}  // namespace lanxi::sim
