#pragma once
// The numbers the user holds outlive the client: the numbers list is kept in
// the settings store, per account, as its rows change, and put back when the
// same account opens the hall again. The server keeps a number assigned until
// it is released, so without this a restart would leave numbers the user can
// neither see nor release.
//
// Where: library "设置", table "用户", the account as the record identifier,
// field "号码" (the bytes below, UTF-8, written whole through the store's
// temporary file and rename, so two clients of one account never leave a torn
// list: the last writer wins). An empty list removes the field.
//
// Format, one line per "\n":
//   lanxi-kept-numbers 1 <TAB> account
//   row number <TAB> number <TAB> code <TAB> status <TAB> SMS <TAB> time taken <TAB> project id
//   ...
// Every field is escaped: "\" as "\\", TAB as "\t", LF as "\n", CR as "\r".
// Only rows that hold a number are kept; a row whose number the time-out
// released already is not. A waiting status (empty, "获取验证中......" or one
// containing "没有收到短信") is kept as empty: the poller treats all of them
// alike, and the list does not have to be written for every poll.
//
// A kept list that is damaged (another first line, a field count other than
// seven, a bad escape, text that is not UTF-8, a time the client did not
// write, a project id that is not a number), written for another account, or
// too large (more than kMaxKeptNumbers rows, or a field file the store
// refuses) is not restored: the list starts empty and the diagnostic log gets
// a line saying why. The field is left as it is until the list next changes.
#include <QObject>
#include <QTimer>
#include <string>
#include <string_view>
#include <vector>

#include "hall/number_list.h"
#include "store/settings_db.h"

namespace lanxi {

// Rows beyond this make a kept list count as damaged.
inline constexpr size_t kMaxKeptNumbers = 1000;

// The cells a kept row carries.
struct KeptNumber {
  std::string rowNumber, phone, code, status, sms, takenAt, projectId;
  bool operator==(const KeptNumber&) const = default;
};

// True when `row` stands for a number the server still assigns to the user.
bool HoldsNumber(const NumberRow& row);
// The rows of the list to keep, waiting statuses made empty.
std::vector<KeptNumber> KeptNumbersOf(const std::vector<NumberRow>& rows);

// The kept list's bytes; empty for no rows.
std::string EncodeKeptNumbers(const std::string& account, const std::vector<KeptNumber>& rows);
// Reads kept bytes. `why` says what is wrong when it returns false.
bool DecodeKeptNumbers(const std::string& account, std::string_view bytes, std::vector<KeptNumber>& rows,
                       std::string& why);

// The numbers kept for `account` under the store root `root`, as the next
// login restores them; none when nothing usable is kept. Creates nothing.
std::vector<KeptNumber> ReadKeptNumbers(const std::string& root, const std::string& account);

// Keeps one account's numbers list in the store, on the GUI thread. A child
// of the hall window; it outlives the list's widget, so the last change is
// written even when the window goes.
class NumberKeeper : public QObject {
  Q_OBJECT
 public:
  // `root` is the settings store's root; empty: nothing is read or written.
  NumberKeeper(QObject* parent, NumberList list, std::string root, std::string account);
  ~NumberKeeper() override;  // writes a change not yet written

  // Puts the kept numbers back into the list (appended after any rows it has)
  // and starts following the list. A number whose wait ran out while the
  // client was away shows the time-out status at once. Without a store root
  // or account it does nothing, and Held() stays 0.
  void Restore();
  // Writes the list's present state now, when it differs from the store's.
  void Flush();
  // How many numbers the list holds (see HoldsNumber).
  int Held() const { return held_; }

 private:
  void Changed();
  bool OpenStore();
  // The rows of the stored list; none (and a log line) when it cannot be trusted.
  std::vector<KeptNumber> ReadKept();
  void Note(const std::string& what) const;

  NumberList list_;
  std::string root_, account_;
  SettingsDb db_;
  bool listAlive_ = true;
  bool following_ = false;
  bool failureNoted_ = false;
  int held_ = 0;
  std::string pending_;  // the bytes the list stands for now
  std::string written_;  // the bytes last written (or read)
  QTimer writeSoon_;
};

}  // namespace lanxi
