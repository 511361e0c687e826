#pragma once
// The registration captcha value shared with the server: the typed captcha's
// GBK bytes framed as
//   4-byte little-endian length n, the n bytes, zero bytes up to a multiple of 8
// enciphered with DES (FIPS 46-3) in ECB mode, block by block without further
// padding, and written in standard Base64 with "=" padding.
//
// The 8-byte DES key comes from a key text shared with the server: eight zero
// bytes with the i-th key-text byte XORed into byte i mod 8. The client builds
// values with Encipher; the platform simulator reads them back with Decipher.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanxi::captcha {

// The DES key derived from a key text (parity bits are not adjusted: DES
// ignores them).
std::array<uint8_t, 8> DeriveKey(std::string_view keyText);

// The frame of some GBK bytes: length prefix, bytes, zero padding to 8.
std::string Frame(std::string_view gbkBytes);

// The "&yzm=" value of a captcha text (UTF-8, taken as typed, blanks kept).
std::string Encipher(std::string_view utf8Text, std::string_view keyText);

// The captcha text (UTF-8) inside a value made by Encipher with the same key
// text; nothing for a value that is not Base64, not whole DES blocks, or not
// a well-formed frame (length beyond the data, padding that is not zero or
// longer than needed).
std::optional<std::string> Decipher(std::string_view base64, std::string_view keyText);

}  // namespace lanxi::captcha
