#pragma once
// Readers of the replies behind the records pages and the balance, and the
// page arithmetic of the SMS detail records. Pure functions: any text is
// accepted, a malformed or empty reply reads as "no data", never an error.
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lanxi {

// The server sends the SMS detail records thirty to a page.
inline constexpr long long kSmsRecordsPerPage = 30;

// One record of "yh_mx" / "yh_mx_s": fields 1..6 of a "#c-" record.
struct SmsRecordRow {
  std::string projectId;    // field 1
  std::string projectName;  // field 2
  std::string phone;        // field 3
  std::string price;        // field 4
  std::string sms;          // field 5
  std::string time;         // field 6
};

// "count|total|records": records separated by "#c+", fields by "#c-".
struct SmsRecordsReply {
  bool hasData = false;  // count and total present and the count above 0
  long long count = 0;   // field 1 as an integer (leading digits; 0 when none)
  std::string total;     // field 2, shown as it comes
  std::vector<SmsRecordRow> rows;  // records with more than 5 fields, in reply order
};

// Reads a records reply. Everything after the second "|" is the record list,
// so an SMS text that itself contains "|" keeps its record and every record
// after it.
SmsRecordsReply ReadSmsRecords(std::string_view reply);

// Pages for `count` records: count / 30 rounded up; 0 for no records.
long long SmsPageCount(long long count);

// The page label "current/total".
struct PageLabel {
  long long current = 0;
  long long total = 0;
};
// Reads the page label back. Anything but two decimal numbers around one "/"
// reads as 0/0, on which both paging directions refuse.
PageLabel ReadPageLabel(std::string_view label);
std::string PageLabelText(long long current, long long total);

// One record of "cz_mx" as the list shows it.
struct RechargeRow {
  std::string order;   // field 1
  std::string amount;  // field 2
  std::string time;    // field 4
  std::string result;  // field 5
};
// Records separated by "|", fields by ","; records with more than 4 fields,
// last record first.
std::vector<RechargeRow> ReadRechargeRows(std::string_view reply);

// The balance in a "Dalance" reply: field 1 when the reply has two or more
// "|"-separated parts; none otherwise (an error text or a failed request).
std::optional<std::string> BalanceOfReply(std::string_view reply);

// A pause of the balance poller: a whole number of milliseconds, uniformly
// drawn between the timing table's balanceMinMs and balanceMaxMs, both
// included.
int NextBalanceWaitMs(std::mt19937& random);

}  // namespace lanxi
