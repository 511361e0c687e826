#include "business/record_replies.h"

#include <climits>

#include "core/text.h"
#include "core/timing.h"
#include "protocol/replies.h"

namespace lanxi {

namespace {
// Fields a record needs before it is listed: more than 5 (SMS detail), more
// than 4 (recharge).
constexpr size_t kSmsRecordMinFields = 6;
constexpr size_t kRechargeMinFields = 5;

// A decimal number that is all digits and fits; none otherwise.
std::optional<long long> StrictNumber(std::string_view text) {
  if (!IsDigits(text) || text.size() > 18) return std::nullopt;  // 18 digits always fit
  return ToInteger(text);
}
}  // namespace

SmsRecordsReply ReadSmsRecords(std::string_view reply) {
  SmsRecordsReply out;
  const std::vector<std::string> parts = SplitText(reply, "|");
  if (parts.size() < 3) return out;
  out.count = ToInteger(parts[0]);
  if (out.count <= 0) return out;
  out.hasData = true;
  out.total = parts[1];
  // The record list is everything after the second "|": a "|" inside an SMS
  // text must not cut off the rest of the page.
  std::string list = parts[2];
  for (size_t i = 3; i < parts.size(); ++i) list += "|" + parts[i];
  for (const auto& fields : protocol::ReadList(list)) {
    if (fields.size() < kSmsRecordMinFields) continue;
    out.rows.push_back({fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
  }
  return out;
}

long long SmsPageCount(long long count) {
  if (count <= 0) return 0;
  return count / kSmsRecordsPerPage + (count % kSmsRecordsPerPage != 0 ? 1 : 0);
}

PageLabel ReadPageLabel(std::string_view label) {
  const size_t slash = label.find('/');
  if (slash == std::string_view::npos || label.find('/', slash + 1) != std::string_view::npos) return {};
  const auto current = StrictNumber(label.substr(0, slash));
  const auto total = StrictNumber(label.substr(slash + 1));
  if (!current || !total) return {};
  return {*current, *total};
}

std::string PageLabelText(long long current, long long total) {
  return std::to_string(current) + "/" + std::to_string(total);
}

std::vector<RechargeRow> ReadRechargeRows(std::string_view reply) {
  const std::vector<std::vector<std::string>> records = protocol::ReadCommaList(reply);
  std::vector<RechargeRow> rows;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const std::vector<std::string>& f = *it;
    if (f.size() < kRechargeMinFields) continue;
    rows.push_back({f[0], f[1], f[3], f[4]});
  }
  return rows;
}

std::optional<std::string> BalanceOfReply(std::string_view reply) {
  const protocol::FieldRecord record(reply);
  if (record.Count() < 2) return std::nullopt;
  return record.Field(1);
}

int NextBalanceWaitMs(std::mt19937& random) {
  const Timing& t = Timings();
  const int low = std::min(t.balanceMinMs, t.balanceMaxMs);
  const int high = std::max(t.balanceMinMs, t.balanceMaxMs);
  return std::uniform_int_distribution<int>(low, high)(random);
}

}  // namespace lanxi
