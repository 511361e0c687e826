#pragma once
// Version texts as the web host announces them and update packages carry
// them: dotted decimal numbers ("6.6", "6.10.1"), compared number by number,
// so "6.10" is newer than "6.9" and "6.6" equals "6.6.0".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanxi {

// The text without blanks (also the full-width one), line breaks and NUL
// bytes at either end.
std::string TrimVersionText(std::string_view text);

// The numbers of a dotted version: 1 to 8 parts of 1 to 9 digits each.
// Nothing for any other text (empty, letters, blanks inside, "6..6", 4 KB of digits).
std::optional<std::vector<unsigned>> ParseVersion(std::string_view text);

// Negative, zero or positive as `a` is older than, equal to or newer than `b`;
// missing trailing parts count as 0.
int CompareVersions(const std::vector<unsigned>& a, const std::vector<unsigned>& b);

// True when both texts are versions and `candidate` is newer than `current`.
bool IsNewerVersion(std::string_view candidate, std::string_view current);

// True when both texts are versions naming the same numbers.
bool SameVersion(std::string_view a, std::string_view b);

}  // namespace lanxi
