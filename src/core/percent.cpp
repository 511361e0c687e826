/*
 * Percent-encodes bytes, keeping as they are only those the chosen PercentKeep set allows.
 */
#include "core/percent.h"

namespace lanxi {
namespace {

bool LetterOrDigit(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The test is on single byte values, so each byte of a multi-byte UTF-8 or GBK character is
// escaped on its own.
bool Kept(unsigned char c, PercentKeep keep) {
  switch (keep) {
    case PercentKeep::Nothing:
      return false;
    case PercentKeep::LettersDigitsDashDot:
      return LetterOrDigit(c) || c == '-' || c == '.';
    case PercentKeep::Unreserved:
      return LetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
    case PercentKeep::UnreservedAndSlash:
      return LetterOrDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
  }
  return false;
}

}  // namespace

std::string PercentEscape(std::string_view bytes, PercentKeep keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Three output bytes per input byte is the worst case, when every byte is escaped: 0xE4 becomes
  // "%E4" and a blank becomes "%20".
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (Kept(c, keep)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace lanxi
