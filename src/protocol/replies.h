#pragma once
// The ways the client reads a server reply. Every reader accepts any text:
// an empty or malformed reply gives empty results, never an error, and the
// caller decides by the counts what to show.
#include <string>
#include <string_view>
#include <vector>

namespace lanxi::protocol {

// Field record: the reply split on "|", fields numbered from 1.
class FieldRecord {
 public:
  explicit FieldRecord(std::string_view reply);
  size_t Count() const { return fields_.size(); }
  // True when the record has at least `n` fields.
  bool Has(size_t n) const { return n >= 1 && n <= fields_.size(); }
  // Field n (1-based); empty text when the record has fewer fields.
  std::string Field(size_t n) const { return Has(n) ? fields_[n - 1] : std::string(); }
  const std::vector<std::string>& Fields() const { return fields_; }

 private:
  std::vector<std::string> fields_;
};

// Status-first record: field 1 "1" is success and the further fields carry
// the data; otherwise `message` is the reply with every "0|" removed.
struct StatusRecord {
  bool ok = false;
  FieldRecord record{""};
  std::string message;
};
StatusRecord ReadStatusFirst(std::string_view reply);

// List: records separated by "#c+", fields by "#c-" (fields of a record are
// index 0-based in the vector; callers name them 1-based as the replies do).
std::vector<std::vector<std::string>> ReadList(std::string_view reply);

// Comma list: records separated by "|", fields by ",".
std::vector<std::vector<std::string>> ReadCommaList(std::string_view reply);

// Word test: the operation succeeded when the reply contains "成功".
bool WordSucceeded(std::string_view reply);

// Phrase tests: the reply equals, or contains, a fixed phrase of the server.
bool ReplyIs(std::string_view reply, std::string_view phrase);
bool ReplyHas(std::string_view reply, std::string_view phrase);

}  // namespace lanxi::protocol
