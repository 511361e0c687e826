/*
 * Converts texts between code pages by way of UTF-8. gbk::Convert turns a named code page into
 * UTF-8 or back, and the step between UTF-8 and UTF-16LE is done here with NextUtf8, AppendUtf8
 * and AppendUtf16Unit. Code page numbers are mapped to names by CodePageName and probed with
 * KnownCharset before any conversion, so an unknown page yields an empty result. Base64 and
 * percent encoding work on the bytes as given.
 */
#include "net/encodings.h"

#include <cstdint>
#include <string>

#include "core/gbk.h"
#include "core/percent.h"

namespace lanxi {
namespace {

constexpr char kUtf8Replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The text up to its first zero byte.
std::string_view UpToZero(std::string_view text) {
  size_t z = text.find('\0');
  return z == std::string_view::npos ? text : text.substr(0, z);
}

bool IsUtf8(int codePage) { return codePage == 65001; }

// iconv name of a Windows code page number.
std::string CodePageName(int codePage) {
  switch (codePage) {
    case 0:  // the system code page of this client
    case 936:
      return "GBK";
    case 65001:
      return "UTF-8";
    case 54936:
      return "GB18030";
    case 20936:
      return "GB2312";
    case 950:
      return "BIG5";
    case 28591:
      return "ISO-8859-1";
    case 20127:
      return "ASCII";
    default:
      // Any other number is passed on as "CP" plus the number, e.g. 1252 gives "CP1252"; whether
      // that name works is left to KnownCharset.
      return "CP" + std::to_string(codePage);
  }
}

// Whether iconv knows the character set (it converts a plain "A").
bool KnownCharset(const std::string& name) { return !gbk::Convert("A", name.c_str(), "UTF-8", "").empty(); }

// Writes the standard 1 to 4 byte form; U+4E2D, for example, gives E4 B8 AD. The callers here pass
// values no higher than U+10FFFF.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Low byte first, as UTF-16LE requires.
void AppendUtf16Unit(std::string& out, uint16_t u) {
  out += static_cast<char>(u & 0xFF);
  out += static_cast<char>(u >> 8);
}

// Decodes one UTF-8 character at `i`, advancing `i`; an invalid sequence
// gives U+FFFD and steps over one byte.
char32_t NextUtf8(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = b(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  // A continuation byte (10xxxxxx) or a byte from F8 up as lead leaves len at 0 and gives U+FFFD.
  size_t len = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((lead & 0xE0) == 0xC0) {
    len = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4, c = lead & 0x07, min = 0x10000;
  }
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Rejects overlong forms, values above U+10FFFF and surrogate halves. C0 80, for instance,
  // decodes to 0, which is below min 0x80, so only C0 is stepped over and 80 is then read as its
  // own invalid byte.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return c;
}

}  // namespace

std::string MultiByteToUtf16(std::string_view text, int codePage) {
  // Input is cut at its first zero byte. UTF-8 input skips gbk::Convert, so its invalid sequences
  // become U+FFFD in NextUtf8 below.
  text = UpToZero(text);
  std::string utf8;
  if (IsUtf8(codePage)) {
    utf8 = std::string(text);
  } else {
    std::string name = CodePageName(codePage);
    if (!KnownCharset(name)) return {};
    utf8 = gbk::Convert(text, name.c_str(), "UTF-8", kUtf8Replacement);
  }
  std::string out;
  out.reserve(utf8.size() * 2 + 2);
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = NextUtf8(utf8, i);
    // Characters above U+FFFF become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, which
    // gives D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      AppendUtf16Unit(out, static_cast<uint16_t>(0xD800 + (c >> 10)));
      AppendUtf16Unit(out, static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      AppendUtf16Unit(out, static_cast<uint16_t>(c));
    }
  }
  // The terminating zero unit is always added, so an empty text gives two zero bytes.
  AppendUtf16Unit(out, 0);
  return out;
}

std::string Utf16ToMultiByte(std::string_view utf16, int codePage) {
  std::string name = CodePageName(codePage);
  if (!IsUtf8(codePage) && !KnownCharset(name)) return {};
  std::string utf8;
  // A trailing odd byte is not a whole unit and is dropped by the integer division.
  const size_t units = utf16.size() / 2;
  const auto unit = [&](size_t k) {
    return static_cast<uint16_t>(static_cast<unsigned char>(utf16[2 * k]) |
                                 (static_cast<unsigned char>(utf16[2 * k + 1]) << 8));
  };
  for (size_t k = 0; k < units; ++k) {
    uint16_t u = unit(k);
    if (u == 0) break;
    char32_t c = u;
    // A high surrogate joins the next unit only when that unit is a low surrogate: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
      c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      c = 0xFFFD;  // unpaired surrogate
    }
    AppendUtf8(utf8, c);
  }
  if (IsUtf8(codePage)) return utf8;
  // Characters the target page lacks become "?" in the conversion.
  return gbk::Convert(utf8, "UTF-8", name.c_str(), "?");
}

std::string GbkToUtf8(std::string_view gbkText) { return gbk::ToUtf8(UpToZero(gbkText)); }

std::string Gb2312ToUtf8(std::string_view gbkText) { return gbk::ToUtf8(gbkText); }

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every 3 input bytes give 4 characters, and a final 1 or 2 bytes also give 4 with padding.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // n is the number of real bytes in this group; "M" alone gives group 0x4D0000 and the output
    // "TQ==".
    const size_t n = bytes.size() - i < 3 ? bytes.size() - i : 3;
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (n > 1) group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (n > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += n > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    out += n > 2 ? kAlphabet[group & 63] : '=';
  }
  return out;
}

std::string PercentEncode(std::string_view gbkText, bool keepSafe, bool toUtf8) {
  gbkText = UpToZero(gbkText);
  // An empty text, or one starting with a zero byte, gives an empty result without escaping.
  if (gbkText.empty()) return {};
  const std::string bytes = toUtf8 ? GbkToUtf8(gbkText) : std::string(gbkText);
  return PercentEscape(bytes, keepSafe ? PercentKeep::LettersDigitsDashDot : PercentKeep::Nothing);
}

}  // namespace lanxi
