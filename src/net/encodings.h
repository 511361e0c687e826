#pragma once
// Conversions between the GBK texts the client exchanges with the server and
// the forms that leave the program: UTF-8 (local web page, percent-encoded
// values, QR contents), UTF-16, Base64 and percent form.
//
// The text arguments here are GBK BYTES (a std::string holding code page 936
// bytes), not the program's UTF-8 texts: these routines sit at the edge where
// bytes go out. A text ends at its first zero byte, as on the wire.
//
// Code pages are given by their Windows numbers: 936 GBK, 65001 UTF-8,
// 54936 GB18030, 20936 GB2312, 950 Big5, 28591 Latin-1, 20127 ASCII, and any
// other number n as iconv's "CP<n>".
// 0 stands for the system code page, which for this client is GBK (936):
// the server and every text the client handles are GBK.
#include <string>
#include <string_view>

namespace lanxi {

// GBK text to UTF-8 bytes (no byte-order mark). Bytes that are not GBK become U+FFFD.
std::string GbkToUtf8(std::string_view gbkText);

// Text in `codePage` to UTF-16LE bytes, the terminating zero unit included
// (so an empty text gives two zero bytes). Invalid input becomes U+FFFD;
// an unknown code page gives an empty result.
std::string MultiByteToUtf16(std::string_view text, int codePage = 65001);

// UTF-16LE bytes, read up to the first zero unit, to text in `codePage`
// (0: GBK). A character the code page cannot hold becomes '?' (U+FFFD for
// UTF-8); an unpaired surrogate counts as such a character; a final odd byte
// is ignored. An unknown code page gives an empty result.
std::string Utf16ToMultiByte(std::string_view utf16, int codePage = 0);

// GB2312 text to UTF-8 bytes, for the QR encoder's byte mode. GBK is a
// superset of GB2312 and the client's texts are GBK, so the text is decoded as
// GBK: characters beyond GB2312 are kept instead of being lost.
std::string Gb2312ToUtf8(std::string_view gbkText);

// Standard Base64 (RFC 4648 alphabet) with "=" padding and no line breaks.
std::string Base64Encode(std::string_view bytes);

// Percent form of a GBK text. The bytes encoded are the GBK bytes themselves,
// or their UTF-8 form when `toUtf8`. Without `keepSafe` every byte is escaped
// ("A1" -> "%41%31"); with it, "-", ".", digits and ASCII letters stay as they
// are and every other byte is escaped. Hex digits are uppercase.
std::string PercentEncode(std::string_view gbkText, bool keepSafe = false, bool toUtf8 = false);

}  // namespace lanxi
