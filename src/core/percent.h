#pragma once
// The one percent-encoder of the client: URL values and paths of the request
// builder and the percent form of the text-encodings API both come from here.
// Each caller names which bytes stay as they are; every other byte becomes
// "%" and two uppercase hex digits. The input is taken byte for byte (the
// caller has already chosen UTF-8 or GBK bytes).
#include <string>
#include <string_view>

namespace lanxi {

enum class PercentKeep {
  Nothing,               // every byte escaped ("A1" -> "%41%31")
  LettersDigitsDashDot,  // ASCII letters, digits, "-" and "."
  Unreserved,            // ASCII letters, digits, "-", ".", "_" and "~" (query values)
  UnreservedAndSlash,    // the same and "/" (URL paths)
};

std::string PercentEscape(std::string_view bytes, PercentKeep keep);

}  // namespace lanxi
