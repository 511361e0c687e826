/*
 * Checks the text helpers against fixed cases. These cover splitting, 1-based searching with
 * optional ASCII case folding, taking text around markers, leading-number parsing, and blank
 * removal.
 */
#include <gtest/gtest.h>

#include "core/text.h"

using namespace lanxi;

// A trailing delimiter adds no empty piece, but inner and leading ones do. So "|" alone gives one
// empty piece, and "a||" gives "a" and "".
TEST(SplitText, KeepsInnerAndLeadingEmptyPiecesButNotTrailing) {
  struct Case {
    const char* text;
    const char* delim;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", "|", {}},
      {"a", "|", {"a"}},
      {"a|b|c", "|", {"a", "b", "c"}},
      {"a||b", "|", {"a", "", "b"}},
      {"|a", "|", {"", "a"}},
      {"a|b|", "|", {"a", "b"}},
      {"a||", "|", {"a", ""}},
      {"|", "|", {""}},
      {"1#c-名字#c-2.5#c+2#c-x", "#c+", {"1#c-名字#c-2.5", "2#c-x"}},
      {"中|文", "|", {"中", "文"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitText(c.text, c.delim), c.pieces) << c.text;
}

// Positions are 1-based and -1 means not found, also for an empty needle or a start past the end.
// Starting at 4 in "abcabc" skips the first "c" at 3 and finds the one at 6.
TEST(TextSearch, OneBasedWithMinusOneAndAsciiOnlyFolding) {
  EXPECT_EQ(FindText("abcabc", "c"), 3);
  EXPECT_EQ(FindText("abcabc", "c", 4), 6);
  EXPECT_EQ(FindText("abcabc", "c", -5), 3);  // below 1 counts as 1
  EXPECT_EQ(FindText("abc", "x"), -1);
  EXPECT_EQ(FindText("abc", ""), -1);
  EXPECT_EQ(FindText("abc", "c", 9), -1);
  // Matching is case-sensitive unless the fourth argument is true; folding covers ASCII letters
  // only.
  EXPECT_EQ(FindText("ABC", "b"), -1);
  EXPECT_EQ(FindText("ABC", "b", 1, true), 2);
  // Non-ASCII bytes are compared exactly even when folding.
  EXPECT_EQ(FindText("Ä", "ä", 1, true), -1);
  EXPECT_EQ(FindLastText("a|b|c", "|"), 4);
}

// A true second flag keeps the marker in the result ("=c"). A missing marker gives "" unless the
// fourth flag asks for the whole text. The fifth flag folds case, so "x" matches "X".
TEST(TextRightOfLast, Cases) {
  EXPECT_EQ(TextRightOfLast("版本号:6.5版本号:6.6", "版本号:"), "6.6");
  EXPECT_EQ(TextRightOfLast("a=b=c", "=", true), "=c");
  EXPECT_EQ(TextRightOfLast("abc", "x"), "");
  EXPECT_EQ(TextRightOfLast("abc", "x", false, true), "abc");
  EXPECT_EQ(TextRightOfLast("", "x"), "");
  EXPECT_EQ(TextRightOfLast("abc", ""), "abc");
  EXPECT_EQ(TextRightOfLast("aXb", "x", false, false, true), "b");
}

TEST(TextLeftOfFirst, OccurrenceAtStartCountsAsMissing) {
  EXPECT_EQ(TextLeftOfFirst("a|b|c", "|"), "a");
  EXPECT_EQ(TextLeftOfFirst("a|b|c", "|", true), "a|");
  // A marker at position 1 leaves nothing to its left and is treated as missing, so the fourth
  // flag returns the whole text "|b".
  EXPECT_EQ(TextLeftOfFirst("|b", "|"), "");
  EXPECT_EQ(TextLeftOfFirst("|b", "|", false, true), "|b");
  EXPECT_EQ(TextLeftOfFirst("abc", "x", false, true), "abc");
  EXPECT_EQ(TextLeftOfFirst("abc", ""), "abc");
}

TEST(TextBetween, MarkersAndQuoteMarker) {
  EXPECT_EQ(TextBetween("[1001]微信 - [价格]：1", "[", "]"), "1001");
  // "#引号" stands for a double-quote mark, so this takes the quoted word. A start of 4 in the next
  // line skips the first bracket pair; a missing opening or closing marker gives "".
  EXPECT_EQ(TextBetween("x=\"hi\" y", "#引号", "#引号"), "hi");
  EXPECT_EQ(TextBetween("a[1]b[2]", "[", "]", 4), "2");
  EXPECT_EQ(TextBetween("a[1", "[", "]"), "");
  EXPECT_EQ(TextBetween("a1]", "[", "]"), "");
  EXPECT_EQ(TextBetween("<A>x</a>", "<a>", "</A>", 1, true), "x");
}

TEST(Numbers, LeadingDigitsAndZeroForNoNumber) {
  struct Case {
    const char* text;
    long long integer;
    double number;
  } cases[] = {
      {"123abc", 123, 123}, {"abc", 0, 0}, {"", 0, 0}, {" -42", -42, -42},
      {"12.75元", 12, 12.75}, {"+7", 7, 7}, {".5", 0, 0.5}, {"-", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToInteger(c.text), c.integer) << c.text;
    EXPECT_DOUBLE_EQ(ToNumber(c.text), c.number) << c.text;
  }
  // ToInt clamps an out-of-range value to the largest int rather than wrapping.
  EXPECT_EQ(ToInt("99999999999"), 2147483647);
  EXPECT_TRUE(IsDigits("0123"));
  EXPECT_FALSE(IsDigits("12a"));
  EXPECT_FALSE(IsDigits(""));
}

TEST(Blanks, RemovesAsciiSpacesOnly) {
  EXPECT_EQ(RemoveBlanks(" a b  c "), "abc");
  // Only the ASCII space is removed; the ideographic space U+3000 between the Chinese characters
  // is kept.
  EXPECT_EQ(RemoveBlanks("中\u3000文"), "中\u3000文");
  // With folding on, both "X" and "x" are replaced.
  EXPECT_EQ(ReplaceAll("aXbxc", "x", "-", true), "a-b-c");
}
