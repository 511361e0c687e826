// Exercises RegexMatcher. Each Execute compiles a pattern, runs it over a subject and keeps the
// matches, which MatchText, SubMatchText, MatchCount and Replace then read by 1-based index. A
// failed compile or run clears earlier results. Defining the code unit width before including
// pcre2.h selects the 8-bit library, which the test calls directly to ask whether compiled (JIT)
// matching is available.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "net/regex_matcher.h"

#include <gtest/gtest.h>
#include <pcre2.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace lanxi {
namespace {

// This is equivalent to [0-9]+; with the default global run, each digit run is a separate match.
const char kDigits[] = "[0-9][0-9]{0,}";
// The lazy group stops at the first "'," after an opening, so one value is captured per match.
const char kProvince[] = "province:'(.*?)',";

TEST(RegexMatcher, ApplicationPatterns) {
  struct Case {
    const char* pattern;
    std::string subject;
    int group;  // 0: MatchText(1), else SubMatchText(1, group)
    std::string text;
    // Positions start at 0 and count each ASCII character as one and each Chinese character as
    // two. In the first case 验证码 takes 0 to 5, so 123456 starts at 6. No match also reads 0.
    int position;
  } cases[] = {
      {kDigits, "验证码123456，5分钟内有效", 0, "123456", 6},
      {kDigits, "【某某】您的验证码是 8831", 0, "8831", 21},
      {kDigits, "没有数字的短信", 0, "", 0},
      {kDigits, "", 0, "", 0},
      {kProvince, "__GetZoneResult_ = {\n mts:'1380013',\n province:'广东',city:'深圳',\n catName:'中国移动'}", 1,
       "广东", 48},
      {kProvince, "PROVINCE:'北京',", 1, "北京", 10},  // case-insensitive by default
      {kProvince, "province:'',city:'x'", 1, "", 0},
      {kProvince, "mts:'1380013',catName:'中国移动'", 1, "", 0},
  };
  for (const auto& c : cases) {
    RegexMatcher m;
    EXPECT_TRUE(m.Execute(c.pattern, c.subject)) << c.subject;
    // Starts at a value no call returns, so the check proves the position was written.
    int position = -7;
    std::string text = c.group == 0 ? m.MatchText(1, &position) : m.SubMatchText(1, c.group, &position);
    EXPECT_EQ(text, c.text) << "pattern " << c.pattern << " on " << c.subject;
    EXPECT_EQ(position, c.position) << "pattern " << c.pattern << " on " << c.subject;
  }
}

TEST(RegexMatcher, MatchesGroupsAndPositions) {
  RegexMatcher m;
  EXPECT_EQ(m.Pattern(), "") << "before any run";
  EXPECT_EQ(m.MatchCount(), 0);

  // Two matches, "12-34" and "5-"; in the second the optional group takes no part, and " 67" has
  // no hyphen. With 中 counting two, "5" lands at 10 and "34" at 6.
  ASSERT_TRUE(m.Execute("(\\d+)-(\\d+)?", "中a12-34 b5- 67"));
  EXPECT_EQ(m.MatchCount(), 2);
  EXPECT_EQ(m.SubMatchCount(), 2);
  int pos = -1;
  EXPECT_EQ(m.MatchText(2, &pos), "5-");
  EXPECT_EQ(pos, 10);
  EXPECT_EQ(m.SubMatchText(1, 2, &pos), "34");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(m.SubMatchText(2, 2, &pos), "") << "a group that took no part";
  EXPECT_EQ(pos, 0);
  // Match 0 and 3 are out of range, and groups 3 and 0 are not valid; each reads empty with
  // position 0.
  for (auto [match, group] : {std::pair{0, 1}, {3, 1}, {1, 3}, {1, 0}, {-1, -1}}) {
    pos = -1;
    EXPECT_EQ(m.SubMatchText(match, group, &pos), "") << match << "," << group;
    EXPECT_EQ(pos, 0) << match << "," << group;
  }
  for (int index : {0, 3, 100}) {
    pos = -1;
    EXPECT_EQ(m.MatchText(index, &pos), "") << index;
    EXPECT_EQ(pos, 0) << index;
  }

  // Case: the position search follows the run's case rule.
  ASSERT_TRUE(m.Execute("abc", "中ABC abc"));
  EXPECT_EQ(m.MatchCount(), 2);
  EXPECT_EQ(m.MatchText(1, &pos), "ABC");
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(m.MatchText(2, &pos), "abc");
  EXPECT_EQ(pos, 6);
  ASSERT_TRUE(m.Execute("abc", "中ABC abc", true));
  EXPECT_EQ(m.MatchCount(), 1);
  EXPECT_EQ(m.MatchText(1, &pos), "abc");
  EXPECT_EQ(pos, 6);
}

// The arguments after the subject are case sensitivity, multiline, global and the quote marker.
// Calls that omit them run case-insensitive, multiline and global.
TEST(RegexMatcher, Options) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool caseSensitive, multiline, global, quoteMarker;
    int count;
    const char* first;
  } cases[] = {
      {"\\d+", "a1b22c333", false, true, true, false, 3, "1"},
      {"\\d+", "a1b22c333", false, true, false, false, 1, "1"},
      {"^\\d+$", "ab\n12\ncd", false, true, true, false, 1, "12"},
      {"^\\d+$", "ab\n12\ncd", false, false, true, false, 0, ""},
      {"\\d$", "1\n", false, false, true, false, 0, ""},  // without multiline "$" is the very end only
      {"a.b", "a\nb", false, true, true, false, 0, ""},   // "." never takes a line feed
      {"A.B", "xa-b", false, true, true, false, 1, "a-b"},
      {"A.B", "xa-b", true, true, true, false, 0, ""},
      {"say #引号hi#引号", "they say \"hi\" twice", false, true, true, true, 1, "say \"hi\""},
      {"say #引号hi#引号", "they say \"hi\" twice", false, true, true, false, 0, ""},
      {"\\u4E2D", "中国", false, true, true, false, 1, "中"},
  };
  for (const auto& c : cases) {
    RegexMatcher m;
    EXPECT_TRUE(m.Execute(c.pattern, c.subject, c.caseSensitive, c.multiline, c.global, c.quoteMarker)) << c.pattern;
    EXPECT_EQ(m.MatchCount(), c.count) << c.pattern << " on " << c.subject;
    EXPECT_EQ(m.MatchText(1), c.first) << c.pattern << " on " << c.subject;
  }
  RegexMatcher m;
  // With the quote marker on, each "#引号" in the pattern becomes a double quote, and Pattern()
  // reports the changed text.
  m.Execute("say #引号hi#引号", "", false, true, true, true);
  EXPECT_EQ(m.Pattern(), "say \"hi\"");
}

TEST(RegexMatcher, InvalidPatternsAndRunawayRunsFailQuietly) {
  RegexMatcher m;
  ASSERT_TRUE(m.Execute(kDigits, "abc 12"));
  // An open group, an unfinished class, a minimum above its maximum, and a byte that is not UTF-8
  // all fail to compile. The earlier good run's results are cleared, yet Pattern() still reports
  // the rejected text.
  for (const char* bad : {"(", "[a-", "a{2,1}", "\xFF"}) {
    EXPECT_FALSE(m.Execute(bad, "abc 12 ((")) << bad;
    EXPECT_EQ(m.MatchCount(), 0) << bad;
    EXPECT_EQ(m.SubMatchCount(), 0) << bad;
    EXPECT_EQ(m.MatchText(1), "") << bad;
    EXPECT_EQ(m.Replace("x"), "") << bad;
    EXPECT_EQ(m.Pattern(), bad);
  }
  // Catastrophic backtracking ends with a failed run instead of hanging.
  const auto begin = std::chrono::steady_clock::now();
  // Nested quantifiers explode in backtracking here. Execute returns false, unlike a run that
  // merely finds nothing, which returns true with no matches.
  EXPECT_FALSE(m.Execute("(a+)+$", std::string(40, 'a') + "!"));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
  EXPECT_EQ(m.MatchCount(), 0);
}

// Bytes that are not UTF-8 never take part in a match and split the text
// into runs matched on their own; the edges between runs are no line starts.
TEST(RegexMatcher, BytesThatAreNotUtf8SeparateRuns) {
  const struct {
    const char* pattern;
    std::string subject;
    std::vector<std::string> matches;
  } cases[] = {
      {kDigits, "ab\xFF" "12\xFE\xFE" "34", {"12", "34"}},
      {kDigits, "1\xC3" "2", {"1", "2"}},             // a cut two-byte character
      {kDigits, "\xED\xA0\x80" "7", {"7"}},          // an encoded surrogate
      {kDigits, "\xC0\xB1" "5", {"5"}},               // an overlong "1" is not a digit
      {"^[0-9]", "\xFF" "1\n2", {"2"}},             // a run after a bad byte starts no line
      {"a.b", "a\xFF" "b a\xE4\xB8\xAD" "b", {"a\xE4\xB8\xAD" "b"}},  // "." matches 中, not a bad byte
  };
  for (const auto& c : cases) {
    RegexMatcher m;
    ASSERT_TRUE(m.Execute(c.pattern, c.subject)) << c.pattern;
    std::vector<std::string> got;
    for (int i = 1; i <= m.MatchCount(); ++i) got.push_back(m.MatchText(i));
    EXPECT_EQ(got, c.matches) << "pattern " << c.pattern;
  }
}

// Appends whole copies until at least bytes are reached, so the result can overshoot by less than
// one unit. For example, "中" gives 349,526 three-byte copies, which is 1,048,578 bytes.
std::string Repeat(const std::string& unit, size_t bytes) {
  std::string s;
  s.reserve(bytes + unit.size());
  while (s.size() < bytes) s += unit;
  return s;
}

// The client's two patterns over 1 MB of text made to be slow for them still
// find the right answer (the benchmark measures how fast).
TEST(RegexMatcher, ClientPatternsOverMegabyteOfHostileText) {
  const size_t mb = 1 << 20;
  uint32_t jit = 0;
  pcre2_config(PCRE2_CONFIG_JIT, &jit);
  struct Case {
    const char* name;
    const char* pattern;
    std::string subject;
    int group;
    std::string text;
    int count;  // -1: not checked
  };
  // The 1 MB of "1a" holds 524,288 single "1" matches, plus 654321 at the end, hence mb/2 + 1.
  std::vector<Case> cases = {
      {"digit runs", kDigits, Repeat("1a", mb) + "验证码654321", 0, "1", static_cast<int>(mb / 2) + 1},
      {"digits among Chinese", kDigits, Repeat("中", mb) + "验证码654321", 0, "654321", 1},
      {"digits among bad bytes", kDigits, Repeat("\xFF" "9", mb), 0, "9", static_cast<int>(mb / 2)},
      {"many provinces", kProvince, Repeat("province:'x',", mb), 1, "x", -1},
      {"unclosed province", kProvince, Repeat("province:'广东", mb) + "',", 1, "", 1},
  };
  // One line of openings that never close: quadratic for the interpreter,
  // linear only for the compiled matcher.
  if (jit)
    cases.push_back({"openings without end", kProvince, Repeat("province:'", mb) + "\nprovince:'广东',", 1, "广东", 1});
  else
    std::printf("compiled matching unavailable: the case of openings without end is left out\n");
  for (const Case& c : cases) {
    RegexMatcher m;
    ASSERT_TRUE(m.Execute(c.pattern, c.subject)) << c.name;
    const std::string text = c.group == 0 ? m.MatchText(1) : m.SubMatchText(1, c.group);
    // An empty expected text marks the unclosed case. The lazy group runs from the first opening
    // to the only "'," at the end, so its capture begins with 广东 (six bytes) and "province", 14
    // bytes in all.
    if (c.text.empty())
      EXPECT_EQ(text.substr(0, 14), "广东province") << c.name;
    else
      EXPECT_EQ(text, c.text) << c.name;
    if (c.count >= 0) EXPECT_EQ(m.MatchCount(), c.count) << c.name;
  }
}

TEST(RegexMatcher, ReplaceFollowsTheReplacementRules) {
  struct Case {
    const char* pattern;
    const char* subject;
    bool global;
    const char* replacement;
    const char* out;
  } cases[] = {
      {"(\\d+)", "a1b22", true, "<$1>", "a<1>b<22>"},
      {"\\d+", "a1b22", true, "[$&]", "a[1]b[22]"},
      {"\\d+", "a1b22", false, "#", "a#b22"},
      {"\\d+", "a1b22", true, "", "ab"},
      {"b", "abc", true, "$`|$'", "aa|cc"},
      {"b", "abc", true, "$$1 $% $", "a$1 $% $c"},
      {"(b)", "abc", true, "$2$10$01", "a$2b0bc"},  // no group 2 or 10: "$2" literal, "$10" is group 1 then "0"
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", true, "$10$9", "ji"},
      {"x*", "ab", true, "-", "-a-b-"},
      {"(一)", "一二一", true, "[$1]", "[一]二[一]"},
      {"z", "no match here", true, "Q", "no match here"},
  };
  // $1 and $10 name groups, $& the match, $` and $' the text before and after it, and $$ a dollar
  // sign; any other dollar stays literal. The empty matches of "x*" fall before a, before b and at
  // the end.
  for (const auto& c : cases) {
    RegexMatcher m;
    ASSERT_TRUE(m.Execute(c.pattern, c.subject, false, true, c.global)) << c.pattern;
    EXPECT_EQ(m.Replace(c.replacement), c.out) << c.pattern << " on " << c.subject << " with " << c.replacement;
  }
  RegexMatcher fresh;
  EXPECT_EQ(fresh.Replace("x"), "") << "no run yet";
}

TEST(RegexMatcher, SeparateInstancesOnSeparateThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t, &failures] {
      RegexMatcher m;
      for (int i = 0; i < 2000; ++i) {
        // Each thread draws its codes from its own block of 10,000 numbers, so a result crossing
        // between instances shows as a wrong code.
        const std::string code = std::to_string(100000 + t * 10000 + i);
        m.Execute(kDigits, "验证码" + code + "，5分钟内有效");
        int pos = 0;
        if (m.MatchText(1, &pos) != code || pos != 6) ++failures[t];
        m.Execute(kProvince, "province:'省" + code + "',");
        if (m.SubMatchText(1, 1) != "省" + code) ++failures[t];
      }
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace lanxi
