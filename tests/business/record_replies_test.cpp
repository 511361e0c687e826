// The readers behind the records pages and the balance: what a reply of any
// shape lists, the page count and the page label, and the pauses of the
// balance poller.
#include "business/record_replies.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "core/timing.h"

using namespace lanxi;

namespace {

std::string Rows(const SmsRecordsReply& r) {
  std::string out;
  for (const auto& row : r.rows)
    out += "[" + row.projectId + "," + row.projectName + "," + row.phone + "," + row.price + "," + row.sms + "," +
           row.time + "]";
  return out;
}

TEST(SmsRecordsReplyTest, ReadsCountTotalAndRecordsOfAnyShape) {
  struct Case {
    const char* reply;
    bool hasData;
    long long count;
    const char* total;
    const char* rows;
  };
  const Case cases[] = {
      // No data: empty, a lone count, no record part, counts that are no positive number.
      {"", false, 0, "", ""},
      {"0", false, 0, "", ""},
      {"0|0|", false, 0, "", ""},
      {"5|2.50|", false, 0, "", ""},
      {"0|0.00|1001#c-京东#c-13800000000#c-0.40#c-码1234#c-2026-11-01 10:00:00", false, 0, "", ""},
      {"abc|1.00|1001#c-京东#c-13800000000#c-0.40#c-码1234#c-t", false, 0, "", ""},
      {"-3|1.00|1001#c-京东#c-13800000000#c-0.40#c-码1234#c-t", false, -3, "", ""},
      {"账号或密码错误", false, 0, "", ""},
      // Records with 5 fields are skipped, with 6 or more listed (field 7 on unused).
      {"3|1.20|1#c-a#c-p1#c-0.4#c-s1#c-t1#c+2#c-b#c-p2#c-0.4#c-s2#c+3#c-c#c-p3#c-0.4#c-s3#c-t3#c-extra", true, 3,
       "1.20", "[1,a,p1,0.4,s1,t1][3,c,p3,0.4,s3,t3]"},
      // A "|" inside an SMS text keeps that record and every record after it.
      {"2|0.80|1#c-a#c-p1#c-0.4#c-x|y|z#c-t1#c+2#c-b#c-p2#c-0.4#c-s2#c-t2", true, 2, "0.80",
       "[1,a,p1,0.4,x|y|z,t1][2,b,p2,0.4,s2,t2]"},
      // A count for 2^31 records and one past any integer stay positive numbers.
      {"2147483648|9.99|1#c-a#c-p#c-0.4#c-s#c-t", true, 2147483648LL, "9.99", "[1,a,p,0.4,s,t]"},
      {"99999999999999999999999|0|1#c-a#c-p#c-0.4#c-s#c-t", true, LLONG_MAX, "0", "[1,a,p,0.4,s,t]"},
      // Data without a single usable record.
      {"4|1.60|garbage", true, 4, "1.60", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    const SmsRecordsReply r = ReadSmsRecords(c.reply);
    EXPECT_EQ(r.hasData, c.hasData);
    if (c.hasData) {
      EXPECT_EQ(r.count, c.count);
      EXPECT_EQ(r.total, c.total);
    }
    EXPECT_EQ(Rows(r), c.rows);
  }
}

TEST(SmsRecordsReplyTest, PageCountIsTheCeilingOfThirtyToAPage) {
  const std::pair<long long, long long> cases[] = {
      {LLONG_MIN, 0}, {-1, 0}, {0, 0}, {1, 1}, {29, 1}, {30, 1}, {31, 2}, {60, 2}, {61, 3},
      {9999999, 333334},                // the largest count the single-precision rule still gets right
      {2147483648LL, 71582789},         // 2^31 records
      {LLONG_MAX, LLONG_MAX / 30 + 1},  // no overflow at the top
  };
  for (const auto& [count, pages] : cases) EXPECT_EQ(SmsPageCount(count), pages) << "count " << count;
}

TEST(SmsRecordsReplyTest, PageLabelReadsBackOnlyTwoNumbers) {
  struct Case {
    const char* label;
    long long current, total;
  };
  const Case cases[] = {
      {"1/5", 1, 5},   {"0/0", 0, 0},  {"12/71582789", 12, 71582789},
      // Garbage reads as 0/0, on which both paging directions refuse.
      {"", 0, 0},      {"abc", 0, 0},  {"3/abc", 0, 0}, {"abc/3", 0, 0}, {"/", 0, 0}, {"3/", 0, 0},
      {"1/2/3", 0, 0}, {"-1/5", 0, 0}, {" 1/5", 0, 0},  {"99999999999999999999/1", 0, 0},
  };
  for (const Case& c : cases) {
    const PageLabel l = ReadPageLabel(c.label);
    EXPECT_EQ(l.current, c.current) << "label '" << c.label << "'";
    EXPECT_EQ(l.total, c.total) << "label '" << c.label << "'";
  }
  EXPECT_EQ(PageLabelText(2, 5), "2/5");
  const PageLabel back = ReadPageLabel(PageLabelText(1, SmsPageCount(LLONG_MAX)));
  EXPECT_EQ(back.total, SmsPageCount(LLONG_MAX)) << "the largest page count written must read back";
}

TEST(RechargeRowsTest, LastRecordFirstAndShortRecordsSkipped) {
  const auto rows = ReadRechargeRows(
      "LX1,50,1010,2026-11-01 10:20:30,充值成功|LX2,20,1,2026-11-15 09:00:12|LX3,100,58,2026-11-20 21:45:03,未支付");
  ASSERT_EQ(rows.size(), 2u) << "the record with 4 fields is not listed";
  EXPECT_EQ(rows[0].order, "LX3");
  EXPECT_EQ(rows[0].amount, "100");
  EXPECT_EQ(rows[0].time, "2026-11-20 21:45:03") << "field 3 (the channel) is not shown";
  EXPECT_EQ(rows[0].result, "未支付");
  EXPECT_EQ(rows[1].order, "LX1");
  EXPECT_EQ(rows[1].result, "充值成功");

  for (const char* reply : {"", "账号或密码错误", "|", "a,b,c,d"}) EXPECT_TRUE(ReadRechargeRows(reply).empty()) << reply;
}

TEST(BalanceReplyTest, PartOneOnlyWhenThereIsASeparator) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"12.50|0.00", "12.50"}, {"12.50|", std::nullopt}, {"12.50", std::nullopt},
      {"", std::nullopt},      {"账号或密码错误", std::nullopt}, {"|3", ""},
      {"7|8|9", "7"},
  };
  for (const auto& [reply, balance] : cases) EXPECT_EQ(BalanceOfReply(reply), balance) << "reply '" << reply << "'";
}

TEST(BalanceWaitTest, PausesStayWithinTheTimingTable) {
  const Timing saved = Timings();
  std::mt19937 random(42);
  int low = INT_MAX, high = INT_MIN;
  for (int i = 0; i < 20000; ++i) {
    const int ms = NextBalanceWaitMs(random);
    low = std::min(low, ms);
    high = std::max(high, ms);
  }
  EXPECT_GE(low, 7000);
  EXPECT_LE(high, 19000);
  EXPECT_LT(low, 7100) << "the draws should cover the range, not a part of it";
  EXPECT_GT(high, 18900) << "the draws should cover the range, not a part of it";

  // Both ends are included.
  Timings().balanceMinMs = 3;
  Timings().balanceMaxMs = 5;
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(NextBalanceWaitMs(random));
  EXPECT_EQ(seen, (std::set<int>{3, 4, 5}));
  Timings() = saved;
}

}  // namespace
