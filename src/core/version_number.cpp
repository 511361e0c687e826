/*
 * Cleans and parses dotted version texts into at most eight unsigned parts and compares the parts
 * number by number. IsNewerVersion and SameVersion parse both texts first, so any text that fails
 * to parse makes them return false rather than count as older or equal.
 */
#include "core/version_number.h"

namespace lanxi {

namespace {

// At a dot, parts.size() + 1 >= 8 rejects any dot that would lead to a ninth part, so
// "1.2.3.4.5.6.7.8" passes and "1.2.3.4.5.6.7.8.9" fails.
constexpr size_t kMaxParts = 8;
constexpr size_t kMaxDigits = 9;  // every part fits an unsigned

// The length of a blank, line break or NUL at the start (`fromEnd`: at the
// end) of `t`; 0 when there is none.
size_t TrimmableAt(std::string_view t, bool fromEnd) {
  static constexpr std::string_view kWide = "\xE3\x80\x80";  // U+3000, the full-width blank
  if (t.empty()) return 0;
  const char c = fromEnd ? t.back() : t.front();
  if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\0') return 1;
  // The full-width blank is three bytes, removed as one unit so no partial UTF-8 sequence is left.
  if (fromEnd ? t.ends_with(kWide) : t.starts_with(kWide)) return kWide.size();
  return 0;
}

}  // namespace

std::string TrimVersionText(std::string_view text) {
  while (size_t n = TrimmableAt(text, false)) text.remove_prefix(n);
  while (size_t n = TrimmableAt(text, true)) text.remove_suffix(n);
  return std::string(text);
}

std::optional<std::vector<unsigned>> ParseVersion(std::string_view text) {
  std::vector<unsigned> parts;
  size_t digits = 0;
  unsigned value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      // The count is checked before the multiply, so a tenth digit fails before value can grow
      // past nine digits.
      if (++digits > kMaxDigits) return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    } else if (c == '.') {
      // A dot with no digits before it fails, which rejects ".6" and "6..6".
      if (digits == 0 || parts.size() + 1 >= kMaxParts) return std::nullopt;
      parts.push_back(value);
      digits = 0;
      value = 0;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;  // empty text or a trailing "."
  parts.push_back(value);
  return parts;
}

int CompareVersions(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // A missing part reads as 0: for "6.6" against "6.6.0", i = 2 gives x = 0 and y = 0, so the
    // result is 0.
    const unsigned x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsNewerVersion(std::string_view candidate, std::string_view current) {
  const auto a = ParseVersion(candidate), b = ParseVersion(current);
  return a && b && CompareVersions(*a, *b) > 0;
}

bool SameVersion(std::string_view a, std::string_view b) {
  const auto x = ParseVersion(a), y = ParseVersion(b);
  return x && y && CompareVersions(*x, *y) == 0;
}

}  // namespace lanxi
