/*
 * Keeps one account's numbers list in the settings store, so held numbers can be shown again after
 * a restart. KeptNumbersOf picks the rows that still hold a number, and EncodeKeptNumbers turns
 * them into a header line plus one escaped, tab-separated line per row; DecodeKeptNumbers checks
 * all of that on the way back. NumberKeeper::Restore first reads the stored list into the list
 * widget, then follows the widget's model signals. Each change re-encodes into pending_ and starts
 * a single-shot timer, and Flush writes pending_ only when it differs from written_. An empty
 * encoding deletes the field.
 */
#include "hall/kept_numbers.h"

#include <QAbstractItemModel>
#include <QString>
#include <QTableWidget>

#include "core/text.h"
#include "core/timing.h"
#include "hall/sms_poller.h"
#include "protocol/diagnostic_log.h"

namespace lanxi {

namespace {

constexpr const char* kLibrary = "设置";  // the client's library
constexpr const char* kTable = "用户";
constexpr const char* kField = "号码";
constexpr const char* kHeader = "lanxi-kept-numbers 1";
constexpr size_t kFields = 7;

// Escaping backslash, TAB, LF and CR keeps every field free of the separators Fields and
// DecodeKeptNumbers split on; "a<TAB>b" becomes "a\tb".
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end of a field has nothing after it to escape, so the line counts as
    // damaged.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      // Only the four escapes that Escape writes are accepted; "\x" fails the whole line.
      default: return false;
    }
  }
  return true;
}

// The fields of one line, unescaped; false on a bad escape.
bool Fields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    std::string field;
    // The last field runs to the end of the line, so "a<TAB>b<TAB>" gives three fields, the last
    // empty, and an empty line gives one empty field.
    if (!Unescape(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start), field))
      return false;
    fields.push_back(std::move(field));
    if (tab == std::string_view::npos) return true;
    start = tab + 1;
  }
}

bool IsUtf8(std::string_view bytes) {
  // Invalid UTF-8 comes back from QString changed into replacement characters, so a round trip
  // that differs from the original bytes marks them as not UTF-8.
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8() ==
         QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A status the poller polls again: waiting, or the mark of a poll under way.
bool Waiting(const std::string& status) { return status == sms_text::kPolling || protocol::StillWaiting(status); }

}  // namespace

bool HoldsNumber(const NumberRow& row) {
  // A row whose status shows the time-out release no longer holds a number, even though its phone
  // cell is still filled.
  return !row.Cell(numcol::kPhone).empty() && row.Cell(numcol::kStatus) != sms_text::kAutoReleased;
}

std::vector<KeptNumber> KeptNumbersOf(const std::vector<NumberRow>& rows) {
  std::vector<KeptNumber> kept;
  for (const NumberRow& r : rows) {
    if (!HoldsNumber(r)) continue;
    const std::string& status = r.Cell(numcol::kStatus);
    // Waiting statuses are stored as empty, so a poll that only changes the waiting mark encodes
    // to the same bytes and causes no write.
    kept.push_back({r.Cell(numcol::kRowNumber), r.Cell(numcol::kPhone), r.Cell(numcol::kCode),
                    Waiting(status) ? std::string() : status, r.Cell(numcol::kSms), r.Cell(numcol::kTakenAt),
                    r.Cell(numcol::kProjectId)});
  }
  return kept;
}

std::string EncodeKeptNumbers(const std::string& account, const std::vector<KeptNumber>& rows) {
  // No rows give an empty string, which Flush takes as the signal to delete the field.
  if (rows.empty()) return {};
  std::string out = std::string(kHeader) + "\t" + Escape(account) + "\n";
  for (const KeptNumber& r : rows) {
    for (const std::string* f : {&r.rowNumber, &r.phone, &r.code, &r.status, &r.sms, &r.takenAt})
      out += Escape(*f) + "\t";
    out += Escape(r.projectId) + "\n";
  }
  return out;
}

bool DecodeKeptNumbers(const std::string& account, std::string_view bytes, std::vector<KeptNumber>& rows,
                       std::string& why) {
  rows.clear();
  if (!IsUtf8(bytes)) return why = "the list is not UTF-8 text", false;
  std::vector<std::string_view> lines;
  // Every line must end in "\n", so bytes without a final newline are refused; empty bytes give no
  // lines and fail the header check.
  for (size_t start = 0; start < bytes.size();) {
    const size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) return why = "the list's last line is cut short", false;
    lines.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::string> f;
  if (lines.empty() || !Fields(lines[0], f) || f.size() != 2 || f[0] != kHeader)
    return why = "the list does not start with its header", false;
  if (f[1] != account) return why = "the list belongs to another account", false;
  // The count leaves out the header line, so 1001 row lines fail and 1000 pass.
  if (lines.size() - 1 > kMaxKeptNumbers)
    return why = "the list has " + std::to_string(lines.size() - 1) + " rows, more than " +
                 std::to_string(kMaxKeptNumbers),
           false;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string line = "line " + std::to_string(i + 1);
    if (!Fields(lines[i], f)) return why = line + " has a bad escape", false;
    if (f.size() != kFields) return why = line + " has " + std::to_string(f.size()) + " fields", false;
    KeptNumber r{f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
    if (r.phone.empty()) return why = line + " has no number", false;
    if (!ReadTakeTime(r.takenAt)) return why = line + " has no time taken", false;
    if (!IsDigits(r.projectId) || !IsDigits(r.rowNumber))
      return why = line + " has a bad project id or row number", false;
    rows.push_back(std::move(r));
  }
  return true;
}

NumberKeeper::NumberKeeper(QObject* parent, NumberList list, std::string root, std::string account)
    : QObject(parent), list_(std::move(list)), root_(std::move(root)), account_(std::move(account)) {
  // Because the timer is single-shot and Changed restarts it, a burst of changes leads to one
  // write after the interval.
  writeSoon_.setSingleShot(true);
  // Several changes of one step are written once; exits write what is still due.
  writeSoon_.setInterval(Timings().keptNumbersWriteMs);
  connect(&writeSoon_, &QTimer::timeout, this, &NumberKeeper::Flush);
}

// A change still waiting on the timer is written before the keeper goes.
NumberKeeper::~NumberKeeper() { Flush(); }

namespace {

// The list kept for `account` in `db`, its bytes in `bytes`. False when there
// is none to restore: `why` then says what is wrong, or is empty when nothing
// is kept.
bool LoadKept(SettingsDb& db, const std::string& account, std::string& bytes, std::vector<KeptNumber>& rows,
              std::string& why) {
  std::string err;
  if (!db.ReadBytes(kTable, account, kField, bytes, &err)) {
    // Missing is the usual case; anything else is a link, a FIFO, a folder
    // or a file past the store's limit.
    if (err != "不存在") why = "the store refused the list (" + err + ")";
    return false;
  }
  return DecodeKeptNumbers(account, bytes, rows, why);
}

}  // namespace

std::vector<KeptNumber> ReadKeptNumbers(const std::string& root, const std::string& account) {
  SettingsDb db;
  std::string bytes, why;
  std::vector<KeptNumber> rows;
  // This path only opens an existing library and never creates one, unlike OpenStore.
  if (root.empty() || account.empty() || !db.OpenLibrary(root, kLibrary) || !LoadKept(db, account, bytes, rows, why))
    return {};
  return rows;
}

bool NumberKeeper::OpenStore() {
  if (root_.empty() || account_.empty()) return false;
  // Once the store is open, later calls reuse it.
  if (db_.IsOpen()) return true;
  // A library that cannot be opened is created; whether the store is usable is then decided by
  // IsOpen alone.
  if (!db_.OpenLibrary(root_, kLibrary)) db_.CreateLibrary(root_, kLibrary);
  db_.CreateTable(kTable);  // fails harmlessly when it exists
  return db_.IsOpen();
}

void NumberKeeper::Note(const std::string& what) const {
  protocol::LogNote("kept numbers of " + account_ + ": " + what);
}

std::vector<KeptNumber> NumberKeeper::ReadKept() {
  std::string bytes, why;
  std::vector<KeptNumber> rows;
  if (!LoadKept(db_, account_, bytes, rows, why)) {
    if (!why.empty()) Note(why + "; the numbers list starts empty");
    return {};
  }
  // Setting written_ to the stored bytes means an unchanged list is not written again. After a
  // failed read written_ stays empty, so an empty list leaves the damaged field alone until the
  // list changes.
  written_ = bytes;
  return rows;
}

void NumberKeeper::Restore() {
  if (!OpenStore()) return;  // no store: nothing is kept, and the exit names no numbers
  for (const KeptNumber& r : ReadKept()) {
    const RowIdentity id = list_.Append(r.phone, r.takenAt, r.projectId);
    std::string status = r.status;
    const std::optional<long long> taken = ReadTakeTime(r.takenAt);
    // A restored row with no status whose take time shows the wait has run out shows the time-out
    // status right away.
    if (status.empty() && taken && WaitRanOut(*taken)) status = sms_text::kTimedOut;
    list_.Write(id, {{numcol::kRowNumber, r.rowNumber}, {numcol::kCode, r.code}, {numcol::kStatus, status},
                     {numcol::kSms, r.sms}});
  }
  // From now on every change of the list is kept.
  if (QTableWidget* table = list_.Control().Get()) {
    QAbstractItemModel* model = table->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
      connect(model, signal, this, &NumberKeeper::Changed);
    connect(model, &QAbstractItemModel::dataChanged, this, &NumberKeeper::Changed);
    connect(model, &QAbstractItemModel::modelReset, this, &NumberKeeper::Changed);
    // The widget goes before this object: what it shows while being torn down is no change.
    connect(table, &QObject::destroyed, this, [this] { listAlive_ = false; });
    following_ = true;
  }
  // Changed computes the restored state and Flush writes it at once, without waiting for the
  // timer.
  Changed();
  Flush();
}

void NumberKeeper::Changed() {
  // Changes before Restore, or after the table is gone, leave pending_ and held_ as they were.
  if (!listAlive_ || !following_) return;
  const std::vector<KeptNumber> kept = KeptNumbersOf(list_.ReadAll());
  held_ = static_cast<int>(kept.size());
  pending_ = EncodeKeptNumbers(account_, kept);
  // Calling start() on the running timer restarts its interval.
  if (pending_ != written_) writeSoon_.start();
}

void NumberKeeper::Flush() {
  writeSoon_.stop();
  // Without a store root or account, OpenStore fails and nothing is written.
  if (pending_ == written_ || !OpenStore()) return;
  std::string err;
  bool ok;
  if (pending_.empty()) {
    std::string left;
    // A field that is gone already is what the delete wanted.
    ok = db_.DeleteField(kTable, account_, kField, &err) ||
         (!db_.ReadBytes(kTable, account_, kField, left, &err) && err == "不存在");
    if (!ok) err = "the field could not be removed";
  } else {
    ok = db_.WriteBytes(kTable, account_, kField, pending_, &err);
  }
  if (ok) {
    // When a write fails, written_ keeps its old bytes, so the next change that differs from them
    // tries again.
    written_ = pending_;
    failureNoted_ = false;
    return;
  }
  // Tried again at the next change; the log hears of it once.
  if (!failureNoted_) Note("the list could not be written (" + err + ")");
  failureNoted_ = true;
}

}  // namespace lanxi
