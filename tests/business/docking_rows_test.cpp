// Reading docking-list replies: record selection by field count, the type
// rule, the availability filter, the bracketed project id, the match against
// a searched project and the code length rule.
#include "business/docking_rows.h"

#include <gtest/gtest.h>

using namespace lanxi;

namespace {

// A record of `fields` fields: status, code, project, price, merchant,
// supply and then fillers up to the count.
std::string Record(const std::string& status, const std::string& code, const std::string& project,
                   const std::string& supply, int fields = 9) {
  const std::string all[] = {status, code, project, "0.50", "卡商", supply, "1000", "2026-10-01", "公开对接", "x", "y"};
  std::string out;
  for (int i = 0; i < fields; ++i) out += (i ? "#c-" : "") + all[i];
  return out;
}

std::string Join(const std::vector<std::string>& records) {
  std::string out;
  for (const auto& r : records) out += (out.empty() ? "" : "#c+") + r;
  return out;
}

std::vector<std::string> Codes(const std::vector<DockingCells>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[dockcol::kCode]);
  return out;
}

}  // namespace

TEST(DockingRows, OnlyRecordsOfMoreThanEightFieldsInReplyOrder) {
  const std::string reply =
      Join({Record("正常", "C9", "淘宝", "可用:1/在线:1", 9), Record("正常", "C8", "淘宝", "可用:1/在线:1", 8),
            Record("暂停", "C10", "京东", "可用:2/在线:3", 10), "", "garbage"});
  EXPECT_EQ(Codes(ExclusiveRows(reply)), (std::vector<std::string>{"C9", "C10"}));
  EXPECT_TRUE(ExclusiveRows("").empty());
  EXPECT_TRUE(ExclusiveRows("账号或密码错误").empty());
  // A final "#c+" adds no record; an empty record between two is skipped.
  EXPECT_EQ(Codes(ExclusiveRows(reply + "#c+")).size(), 2u);
}

TEST(DockingRows, CellsFollowTheFieldsAndTheTypeRule) {
  struct Case {
    const char* project;
    const char* name;
    const char* type;
  } cases[] = {
      {"[1000]淘宝", "[1000]淘宝", "收短信"},
      {"[1014]闲鱼(发送短信)", "[1014]闲鱼", "发短信"},
      {"(发送短信)闲鱼", "", "发短信"},                // begins with the marker: no name
      {"微博(发送)验证(发送短信)", "微博", "发短信"},  // left of the first marker
      {"发送验证", "发送验证", "收短信"},              // "发送" without "(" is no marker
      {"", "", "收短信"},
  };
  for (const auto& c : cases) {
    const auto rows = ExclusiveRows(Record("审核中", "ZS1234567890AB", c.project, "可用:1/在线:2"));
    ASSERT_EQ(rows.size(), 1u) << c.project;
    const DockingCells expected = {"ZS1234567890AB", c.name, "0.50", c.type, "审核中", "可用:1/在线:2"};
    EXPECT_EQ(rows[0], expected) << c.project;
  }
}

TEST(DockingRows, AvailabilityFilterSkipsNoSupplyAndItsLeadingParts) {
  struct Case {
    const char* supply;
    bool listed;
  } cases[] = {
      {"可用:0/在线:0", false},
      {"可用:0/在线:", false},
      {"可用:0", false},
      {"可", false},
      {"", false},
      {"可用:0/在线:3", true},
      {"可用:2/在线:0", true},
      {"可用:0/在线:00", true},
      {"在线:0", true},
      {"可用:0/在线:0 ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasSupply(c.supply), c.listed) << c.supply;
    EXPECT_EQ(PublicRows(Record("正常", "ZS1234567890AB", "淘宝", c.supply)).size(), c.listed ? 1u : 0u) << c.supply;
  }
  // The own list shows every record, whatever its supply.
  EXPECT_EQ(ExclusiveRows(Record("正常", "ZS1234567890AB", "淘宝", "")).size(), 1u);
}

TEST(DockingRows, BracketedProjectId) {
  struct Case {
    const char* project;
    const char* id;
  } cases[] = {
      {"[1000]淘宝", "1000"}, {"淘宝[1000]", "1000"}, {"[1][2]x", "1"}, {"[a[12]x]", "12"}, {"淘宝", ""}, {"淘宝]", ""},
      {"[1000淘宝", ""},      {"]1000[", ""},         {"[]淘宝", ""},   {"[京东]", "京东"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(BracketedProjectId(c.project), c.id) << c.project;
}

TEST(DockingRows, SearchMatchesByTheLastFoundIdAndItsPrefixes) {
  // The last record of more than 4 fields names the wanted project.
  EXPECT_EQ(WantedProjectId("1000#c-淘宝#c-0.50#c-x#c-0#c+1018#c-淘宝特价版#c-0.45#c-x#c-0"), "1018");
  EXPECT_EQ(WantedProjectId("1000#c-淘宝#c-0.50#c-x#c-0#c+1018#c-淘宝特价版#c-0.45#c-x"), "1000");
  EXPECT_EQ(WantedProjectId(""), "");
  EXPECT_EQ(WantedProjectId("未搜索到相关项目"), "");

  const std::string reply =
      Join({Record("正常", "A-12345", "[12345]甲", "可用:1/在线:1"),
            Record("正常", "B-123", "[123]乙", "可用:1/在线:1"), Record("正常", "C-2345", "[2345]丙", "可用:1/在线:1"),
            Record("正常", "D-none", "丁", "可用:1/在线:1"), Record("正常", "E-empty", "[12345]戊", "可用:0/在线:0")});
  struct Case {
    const char* wanted;
    std::vector<std::string> codes;
  } cases[] = {
      {"12345", {"A-12345", "B-123", "D-none"}},  // prefixes match, 2345 does not, no supply never
      {"123", {"B-123", "D-none"}},
      {"2345", {"C-2345", "D-none"}},
      {"", {}},  // nothing found: nothing shown, not even entries without an id
  };
  for (const auto& c : cases) EXPECT_EQ(Codes(PublicRowsFor(reply, c.wanted)), c.codes) << c.wanted;
}

TEST(DockingRows, CodeLengthCountsGbkBytes) {
  struct Case {
    const char* code;
    bool sent;
  } cases[] = {
      {"ABCDEFGHIJKL", false},   // 12 ASCII bytes
      {"ABCDEFGHIJKLM", true},   // 13
      {"岚汐对接码一二", true},  // 7 Chinese characters, 14 bytes
      {"岚汐对接码一", false},   // 6 Chinese characters, 12 bytes
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(DockingCodeLongEnough(c.code), c.sent) << c.code;
}
