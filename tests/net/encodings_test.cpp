/*
 * Tests the text-encoding helpers: Base64Encode against the standard vectors, PercentEncode under
 * its two flags, GBK and GB2312 conversion to UTF-8, and the UTF-16 round trip through numbered
 * code pages. Most inputs are GBK byte strings, the form the routines take. The last test checks
 * that GbkToUtf8 gives the same result as the two-step UTF-16 route.
 */
#include "net/encodings.h"

#include <gtest/gtest.h>

#include <string>

namespace lanxi {
namespace {

using namespace std::string_literals;

// '中' and '你好' as GBK bytes, the form the routines take.
const std::string kZhong = "\xD6\xD0";
const std::string kNiHao = "\xC4\xE3\xBA\xC3";

// The vectors cover all three padding cases: one leftover byte gives "==", two give "=", and whole
// three-byte groups give none. The "s" suffix keeps the zero bytes in the input.
TEST(Encodings, Base64MatchesTheStandardVectors) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foobar", "Zm9vYmFy"},
      {"\x00\xFF\xFE"s, "AP/+"},
      {"\xFF\xFF\xFF\xFF"s, "/////w=="},
      {"user:pa ss", "dXNlcjpwYSBzcw=="},
  };
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.out) << "input of " << c.in.size() << " bytes";
}

// keepSafe leaves letters, digits, '-' and '.' as they are, and escapes '_', '~', '+', '/' and
// blanks. Without it every byte is escaped, even letters. toUtf8 first turns GBK into UTF-8, so 中
// becomes three escaped bytes.
TEST(Encodings, PercentEncodeEscapesAsAsked) {
  struct Case {
    std::string text;
    bool keepSafe, toUtf8;
    std::string out;
  } cases[] = {
      {kNiHao, false, true, "%E4%BD%A0%E5%A5%BD"},
      {"a b/c", true, false, "a%20b%2Fc"},
      {"A1", false, false, "%41%31"},
      {kZhong, false, false, "%D6%D0"},
      {kZhong, true, false, "%D6%D0"},
      {kZhong, true, true, "%E4%B8%AD"},
      {"Az-.09_~+", true, false, "Az-.09%5F%7E%2B"},
      {"\x01\n", false, false, "%01%0A"},
      {"", true, true, ""},
      {"ab\0cd"s, true, false, "ab"},  // a text ends at its first zero byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(PercentEncode(c.text, c.keepSafe, c.toUtf8), c.out)
        << "keepSafe " << c.keepSafe << " toUtf8 " << c.toUtf8 << " expected " << c.out;
}

TEST(Encodings, GbkToUtf8AndGb2312ToUtf8) {
  EXPECT_EQ(GbkToUtf8(""), "");
  EXPECT_EQ(GbkToUtf8(kZhong), "\xE4\xB8\xAD");
  // The "s" literal keeps the zero byte inside the input, so this checks that conversion stops at
  // it and drops "zz".
  EXPECT_EQ(GbkToUtf8("ab" + kNiHao + "\0zz"s), "ab你好");
  EXPECT_EQ(GbkToUtf8("\x81"), "\xEF\xBF\xBD") << "a lone lead byte is not GBK";
  EXPECT_EQ(Gb2312ToUtf8(kNiHao + "1"), "你好1");
  // 镕 (GBK E946) lies outside GB2312 but must survive.
  EXPECT_EQ(Gb2312ToUtf8("\xE9\x46"), "镕");
}

TEST(Encodings, Utf16RoundTripsThroughCodePages) {
  // The result is little-endian UTF-16 bytes plus a two-byte zero unit. The default code page
  // reads the input as UTF-8, code page 936 reads it as GBK, and an unknown page gives an empty
  // result.
  EXPECT_EQ(MultiByteToUtf16(""), "\0\0"s) << "the terminating zero unit is part of the result";
  EXPECT_EQ(MultiByteToUtf16("A中"), "A\0\x2D\x4E\0\0"s);
  EXPECT_EQ(MultiByteToUtf16(kZhong, 936), "\x2D\x4E\0\0"s);
  EXPECT_EQ(MultiByteToUtf16("😀"), "\x3D\xD8\x00\xDE\0\0"s) << "outside the BMP: a surrogate pair";
  EXPECT_EQ(MultiByteToUtf16("a", 12345678), "") << "unknown code page";

  // For the reverse direction, 0 means GBK and 65001 means UTF-8. A character the target cannot
  // hold becomes '?', and a lone surrogate becomes U+FFFD.
  EXPECT_EQ(Utf16ToMultiByte("\x2D\x4E\0\0"s), kZhong) << "code page 0 is GBK";
  EXPECT_EQ(Utf16ToMultiByte("\x2D\x4E\0\0"s, 65001), "中");
  EXPECT_EQ(Utf16ToMultiByte("A\0\0\0B\0"s, 65001), "A") << "stops at the zero unit";
  EXPECT_EQ(Utf16ToMultiByte("\x3D\xD8\x00\xDE"s, 65001), "😀");
  EXPECT_EQ(Utf16ToMultiByte("\x3D\xD8\x41\x00"s, 65001), "\xEF\xBF\xBD" "A") << "unpaired surrogate";
  EXPECT_EQ(Utf16ToMultiByte("\x3D\xD8\x00\xDE" "B\0"s, 936), "?B") << "GBK cannot hold the emoji";
  EXPECT_EQ(Utf16ToMultiByte("A\0B"s, 65001), "A") << "a final odd byte is ignored";

  // The composition GbkToUtf8 is defined by.
  const std::string text = "验证码123456";
  // 验证码 takes two GBK bytes per character and the six digits one each: 3×2 + 6 = 12.
  const std::string gbk = Utf16ToMultiByte(MultiByteToUtf16(text), 936);
  EXPECT_EQ(gbk.size(), 12u);
  EXPECT_EQ(Utf16ToMultiByte(MultiByteToUtf16(gbk, 936), 65001), GbkToUtf8(gbk));
  EXPECT_EQ(GbkToUtf8(gbk), text);
}

}  // namespace
}  // namespace lanxi
