/*
 * Byte-level text helpers for searching, cutting, replacing, trimming and reading numbers. All
 * searching goes through the private EqualAt, Find0 and FindLast0, which work with 0-based
 * positions. The public functions turn those into 1-based positions, with -1 for not found.
 * Case-insensitive matching folds only ASCII A-Z, byte by byte.
 */
#include "core/text.h"

#include <cctype>
#include <climits>
#include <cstdlib>

namespace lanxi {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Gives false when `what` would run past the end, so callers may pass any position within the
// text.
bool EqualAt(std::string_view text, size_t pos, std::string_view what, bool ci) {
  if (pos + what.size() > text.size()) return false;
  if (!ci) return text.compare(pos, what.size(), what) == 0;
  for (size_t i = 0; i < what.size(); ++i)
    if (FoldAscii(text[pos + i]) != FoldAscii(what[i])) return false;
  return true;
}

// 0-based position or npos.
size_t Find0(std::string_view text, std::string_view what, size_t from, bool ci) {
  // An empty `what` is never found, so FindText, Contains and TextBetween report an empty search
  // text as not found.
  if (what.empty() || what.size() > text.size()) return std::string_view::npos;
  if (!ci) return text.find(what, from);
  for (size_t i = from; i + what.size() <= text.size(); ++i)
    if (EqualAt(text, i, what, true)) return i;
  return std::string_view::npos;
}

size_t FindLast0(std::string_view text, std::string_view what, bool ci) {
  if (what.empty() || what.size() > text.size()) return std::string_view::npos;
  if (!ci) return text.rfind(what);
  // Counts down from the last position where `what` fits: for "abcab" and "ab" the first test is
  // at 3, which matches.
  for (size_t i = text.size() - what.size() + 1; i-- > 0;)
    if (EqualAt(text, i, what, true)) return i;
  return std::string_view::npos;
}

}  // namespace

// Converts to a 0-based start and back: FindText("abcab", "ab", 2) searches from 1, finds 3 and
// returns 4. A start past the end gives -1 without searching.
int FindText(std::string_view text, std::string_view what, int start, bool caseInsensitive) {
  if (start < 1) start = 1;
  if (static_cast<size_t>(start) > text.size()) return -1;
  size_t p = Find0(text, what, static_cast<size_t>(start - 1), caseInsensitive);
  return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
}

int FindLastText(std::string_view text, std::string_view what, bool caseInsensitive) {
  size_t p = FindLast0(text, what, caseInsensitive);
  return p == std::string_view::npos ? -1 : static_cast<int>(p) + 1;
}

bool Contains(std::string_view text, std::string_view what, bool caseInsensitive) {
  return Find0(text, what, 0, caseInsensitive) != std::string_view::npos;
}

bool StartsWith(std::string_view text, std::string_view prefix, bool caseInsensitive) {
  return EqualAt(text, 0, prefix, caseInsensitive);
}

// "a,,b," split on "," gives "a", "" and "b", and an empty delimiter gives the whole text as one
// piece.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  if (delimiter.empty()) {
    out.emplace_back(text);
    return out;
  }
  size_t from = 0;
  while (from < text.size()) {
    size_t p = text.find(delimiter, from);
    if (p == std::string_view::npos) {
      out.emplace_back(text.substr(from));
      return out;
    }
    out.emplace_back(text.substr(from, p - from));
    from = p + delimiter.size();
  }
  return out;  // the text ended with the delimiter: no empty piece after it
}

std::string TextRightOfLast(std::string_view text, std::string_view marker, bool includeMarker, bool wholeIfMissing,
                            bool caseInsensitive) {
  // An empty marker returns the whole text, whatever wholeIfMissing says.
  if (text.empty() || marker.empty()) return std::string(text);
  size_t p = FindLast0(text, marker, caseInsensitive);
  if (p == std::string_view::npos) return wholeIfMissing ? std::string(text) : std::string();
  return std::string(text.substr(includeMarker ? p : p + marker.size()));
}

std::string TextLeftOfFirst(std::string_view text, std::string_view marker, bool includeMarker, bool wholeIfMissing,
                            bool caseInsensitive) {
  if (marker.empty()) return std::string(text);
  size_t p = Find0(text, marker, 0, caseInsensitive);
  // An occurrence at the very start counts as missing.
  if (p == std::string_view::npos || p == 0) return wholeIfMissing ? std::string(text) : std::string();
  return std::string(text.substr(0, includeMarker ? p + marker.size() : p));
}

std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int startPosition,
                        bool caseInsensitive) {
  // The markers are rewritten first: on `k="v"`, left `k=#引号` and right `#引号` become `k="` and
  // `"`, giving v. A missing left or right marker gives an empty text.
  std::string l = ReplaceAll(left, "#引号", "\"");
  std::string r = ReplaceAll(right, "#引号", "\"");
  int a = FindText(text, l, startPosition, caseInsensitive);
  if (a < 0) return {};
  size_t from = static_cast<size_t>(a - 1) + l.size();
  size_t b = Find0(text, r, from, caseInsensitive);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(from, b - from));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool caseInsensitive) {
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    // The search resumes after each match, so inserted text is never searched again:
    // ReplaceAll("aaa", "aa", "b") gives "ba".
    size_t p = Find0(text, from, pos, caseInsensitive);
    if (p == std::string_view::npos) break;
    out.append(text.substr(pos, p - pos));
    out.append(to);
    pos = p + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string RemoveBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out.push_back(c);
  return out;
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string TrimAscii(std::string_view text) {
  size_t a = 0, b = text.size();
  // Trims tabs, carriage returns and newlines as well as spaces, unlike RemoveBlanks, which drops
  // only spaces.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (a < b && blank(text[a])) ++a;
  while (b > a && blank(text[b - 1])) --b;
  return std::string(text.substr(a, b - a));
}

long long ToInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  long long v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int d = text[i] - '0';
    // Saturates instead of overflowing, with the check made before each digit is added.
    // "-9223372036854775808" already returns LLONG_MIN, and any longer run of digits returns
    // LLONG_MAX or LLONG_MIN.
    if (v > (LLONG_MAX - d) / 10) return neg ? LLONG_MIN : LLONG_MAX;
    v = v * 10 + d;
  }
  return neg ? -v : v;
}

int ToInt(std::string_view text) {
  long long v = ToInteger(text);
  // Clamps to the int range, so "3000000000" reads as INT_MAX.
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

double ToNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return 0.0;
  // Only the scanned sign, digits and fraction reach strtod, so an exponent or letters after the
  // number are ignored: "1e5" reads 1, ".5" reads 0.5 and a lone "-" reads 0.
  std::string num(text.substr(start, i - start));
  return std::strtod(num.c_str(), nullptr);
}

bool IsDigits(std::string_view text) {
  // An empty text gives false, and so does a sign or blank anywhere in the text.
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace lanxi
