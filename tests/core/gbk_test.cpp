/*
 * Checks the GBK/UTF-8 conversions. It covers round trips of Chinese and ASCII text, replacement
 * of bytes that cannot be converted in either direction, GBK byte length, and conversion from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/gbk.h"

using namespace lanxi;

TEST(Gbk, RoundTripsChineseAndAscii) {
  EXPECT_EQ(gbk::FromUtf8("中"), "\xD6\xD0");
  EXPECT_EQ(gbk::FromUtf8("用户"), "\xD3\xC3\xBB\xA7");
  EXPECT_EQ(gbk::ToUtf8("\xD6\xD0"), "中");
  EXPECT_EQ(gbk::ToUtf8("abc|1#c-\xB3\xC9\xB9\xA6"), "abc|1#c-成功");
  EXPECT_EQ(gbk::ToUtf8(""), "");
  EXPECT_EQ(gbk::FromUtf8(""), "");
}

TEST(Gbk, UndecodableBytesBecomeReplacementCharacters) {
  // 0xFF is never a GBK byte; a lone lead byte at the end is incomplete.
  EXPECT_EQ(gbk::ToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(gbk::ToUtf8("ab\xD6"), "ab\xEF\xBF\xBD");
  // Characters outside GBK and invalid UTF-8 become '?'.
  EXPECT_EQ(gbk::FromUtf8("a\xF0\x9F\x98\x80" "b"), "a?b");
  EXPECT_EQ(gbk::FromUtf8("a\xC3" "b"), "a?b");
}

TEST(Gbk, ByteLengthCountsChineseAsTwo) {
  EXPECT_EQ(gbk::ByteLength("abc"), 3u);
  // Two Chinese characters at two GBK bytes each, plus one ASCII byte, give 5.
  EXPECT_EQ(gbk::ByteLength("中文a"), 5u);
  EXPECT_EQ(gbk::ByteLength(""), 0u);
}

TEST(Gbk, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Four threads each make 2000 round trips of the same text; every mismatch is counted, so any
  // interference between threads shows as a non-zero total.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i)
        if (gbk::ToUtf8(gbk::FromUtf8("验证码123456，5分钟内有效")) != "验证码123456，5分钟内有效") ++failures;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}
