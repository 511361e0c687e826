#pragma once
// The one place where the program's UTF-8 texts meet GBK (code page 936):
// server replies are decoded here, GBK byte lengths are counted here, and
// files, ciphers and keys defined on GBK bytes get their bytes from here.
#include <cstddef>
#include <string>
#include <string_view>

namespace lanxi::gbk {

// GBK bytes to UTF-8. A byte sequence that is not GBK becomes U+FFFD; nothing
// is dropped silently.
std::string ToUtf8(std::string_view gbkBytes);

// UTF-8 text to GBK bytes. A character GBK cannot hold, or a byte that is not
// valid UTF-8, becomes '?'.
std::string FromUtf8(std::string_view utf8);

// Length in bytes of the GBK form of a UTF-8 text (a Chinese character counts 2).
std::size_t ByteLength(std::string_view utf8);

// Converts between two character sets by name with glibc iconv; characters that
// cannot be converted become `replacement` (empty: dropped). Invalid input bytes
// become `replacement` too.
std::string Convert(std::string_view bytes, const char* from, const char* to, std::string_view replacement);

}  // namespace lanxi::gbk
