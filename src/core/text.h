#pragma once
// Text helpers shared by every layer. Texts are UTF-8 inside the program; byte
// positions are 1-based, a failed search gives -1, and case-insensitive
// comparison folds ASCII letters only. Searching UTF-8 for a UTF-8 marker can
// never match inside a multi-byte character, so no character is ever split.
#include <string>
#include <string_view>
#include <vector>

namespace lanxi {

// 1-based position of `what` in `text` from `start` (values below 1 count as 1), or -1.
int FindText(std::string_view text, std::string_view what, int start = 1, bool caseInsensitive = false);
// 1-based position of the last occurrence of `what`, or -1.
int FindLastText(std::string_view text, std::string_view what, bool caseInsensitive = false);
bool Contains(std::string_view text, std::string_view what, bool caseInsensitive = false);
bool StartsWith(std::string_view text, std::string_view prefix, bool caseInsensitive = false);

// Pieces between delimiters: an empty piece between adjacent delimiters and a
// leading empty piece are kept, no empty piece follows a final delimiter, and
// an empty text gives no pieces.
std::vector<std::string> SplitText(std::string_view text, std::string_view delimiter);

std::string TextRightOfLast(std::string_view text, std::string_view marker, bool includeMarker = false,
                            bool wholeIfMissing = false, bool caseInsensitive = false);
std::string TextLeftOfFirst(std::string_view text, std::string_view marker, bool includeMarker = false,
                            bool wholeIfMissing = false, bool caseInsensitive = false);
// Text between `left` and the next `right` after it; "#引号" in either marker stands for '"'.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right, int startPosition = 1,
                        bool caseInsensitive = false);

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to,
                       bool caseInsensitive = false);
// Removes every ASCII blank (" ").
std::string RemoveBlanks(std::string_view text);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);
std::string TrimAscii(std::string_view text);

// Numeric readings: optional leading blanks and sign, then the leading digits
// (and for ToNumber a fraction). A text without a number reads as 0.
long long ToInteger(std::string_view text);
int ToInt(std::string_view text);
double ToNumber(std::string_view text);
// True when the whole text is one or more ASCII digits.
bool IsDigits(std::string_view text);

}  // namespace lanxi
