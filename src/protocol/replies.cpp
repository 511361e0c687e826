#include "protocol/replies.h"

#include "core/text.h"

namespace lanxi::protocol {

FieldRecord::FieldRecord(std::string_view reply) : fields_(SplitText(reply, "|")) {}

StatusRecord ReadStatusFirst(std::string_view reply) {
  StatusRecord r;
  r.record = FieldRecord(reply);
  r.ok = r.record.Field(1) == "1";
  if (!r.ok) r.message = ReplaceAll(reply, "0|", "");
  return r;
}

namespace {
std::vector<std::vector<std::string>> TwoLevel(std::string_view reply, std::string_view records,
                                               std::string_view fields) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& rec : SplitText(reply, records)) out.push_back(SplitText(rec, fields));
  return out;
}
}  // namespace

std::vector<std::vector<std::string>> ReadList(std::string_view reply) { return TwoLevel(reply, "#c+", "#c-"); }

std::vector<std::vector<std::string>> ReadCommaList(std::string_view reply) { return TwoLevel(reply, "|", ","); }

bool WordSucceeded(std::string_view reply) { return Contains(reply, "成功"); }

bool ReplyIs(std::string_view reply, std::string_view phrase) { return reply == phrase; }

bool ReplyHas(std::string_view reply, std::string_view phrase) { return Contains(reply, phrase); }

}  // namespace lanxi::protocol
