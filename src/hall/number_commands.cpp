#include "hall/number_commands.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/timing.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "ui/dialogs.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {

using protocol::Api;

// Number (column 1) and project id (column 7) of every row, top to bottom.
std::vector<std::pair<std::string, std::string>> HeldNumbers(const NumberList& numbers) {
  std::vector<std::pair<std::string, std::string>> held;
  for (const auto& row : numbers.ReadAll()) held.emplace_back(row.Cell(numcol::kPhone), row.Cell(numcol::kProjectId));
  return held;
}

void SendRelease(bool blacklist, const std::string& projectId, const std::string& phone) {
  const Api api = blacklist ? Api::Defriend : Api::LetOut;
  protocol::Request(api, protocol::LoggedInUrl(api, {projectId, phone}));
}

// Releases every held number, one request per row with a pause after each;
// the replies are not examined. False when the thread was asked to stop.
bool ReleasePhase(const NumbersPage& page, bool blacklist) {
  for (const auto& [phone, projectId] : HeldNumbers(page.numbers)) {
    SendRelease(blacklist, projectId, phone);
    if (!ui::PumpDelay(Timings().releaseGapMs)) return false;
  }
  return true;
}

// A GetPhone success carries the number in field 2.
bool TakeSucceeded(const protocol::StatusRecord& r) { return r.ok && !r.record.Field(2).empty(); }

// "默认" means no filter; otherwise the item's index or its own text.
std::string FilterValue(const ui::DropDown& box, bool byIndex) {
  const std::string text = box.CurrentText();
  if (text.empty() || text == "默认") return {};
  return byIndex ? std::to_string(box.CurrentIndex()) : text;
}

}  // namespace

TakeFilters ReadTakeFilters(const NumbersPage& page) {
  return {FilterValue(page.carrier, true), FilterValue(page.region, false), FilterValue(page.card, true)};
}

int ReadTakeCount(const std::string& text) {
  if (!IsDigits(text)) return -1;
  const size_t first = std::min(text.find_first_not_of('0'), text.size());
  if (text.size() - first > 2) return kMaxTake + 1;
  const int n = ToInt(text);
  return n > kMaxTake ? kMaxTake + 1 : n;
}

std::string ReleaseAllQuestion(int count, bool blacklist) {
  const std::string n = std::to_string(count);
  if (blacklist) return "确定将全部" + n + "个号码加黑？加黑后无法再取到这些号码。";
  return "确定释放全部" + n + "个号码？";
}

std::optional<int> BeginBatchTake(const NumbersPage& page) {
  // The count is checked before anything is released: a mistyped count must
  // not cost the user the numbers (and codes) the list holds.
  const int count = ReadTakeCount(page.count.Text());
  if (count < 0) {
    ui::MessageBox(number_text::kBadCount, ui::StyleQuestion);
    return std::nullopt;
  }
  if (count > kMaxTake) {
    ui::MessageBox(number_text::kTooMany, ui::StyleQuestion);
    return std::nullopt;
  }
  const ChooserProject project = CurrentProject(page);
  if (!project.Takeable()) {
    page.failure.Show(number_text::kNoProject);
    return std::nullopt;
  }
  page.failure.Clear();
  page.SetNumberGroupEnabled(false);
  return count;
}

void RunBatchTake(const NumbersPage& page, int clickedCount) {
  page.failure.Clear();
  const ChooserProject project = CurrentProject(page);
  if (project.Takeable()) {
    page.progress.SetText(number_text::kReleasingBatch);
    if (!ReleasePhase(page, false)) return;
    page.numbers.DeleteAll();
    page.progress.SetText("");
    page.namedNumber.SetText("");

    const TakeFilters f = ReadTakeFilters(page);
    const std::string url = protocol::LoggedInUrl(Api::GetPhone, {project.idText, f.carrier, f.region, f.card, ""},
                                                  protocol::form::kTakeBatch);
    // The count is read again: it may have been changed during the release
    // phase. A count that is no longer whole or within 10 takes what the
    // click asked for.
    int wanted = ReadTakeCount(page.count.Text());
    if (wanted < 0 || wanted > kMaxTake) wanted = clickedCount;
    for (int i = 0; i < wanted; ++i) {
      const protocol::Reply reply = protocol::Send(Api::GetPhone, url);
      const protocol::StatusRecord r = protocol::ReadStatusFirst(reply.body);
      if (TakeSucceeded(r)) {
        page.numbers.Append(r.record.Field(2), NowTakeTime(), project.idText);
      } else if (r.record.Count() >= 1 && page.numbers.Count() == 0) {
        ui::MessageBox(protocol::TextOrFailure(r.ok ? reply.body : r.message, reply), ui::StyleQuestion);
        break;
      } else if (reply.body.empty()) {
        page.failure.Show(protocol::FailureMessage(reply));  // no box for it: the reason goes to the status bar
      }
      if (!ui::PumpDelay(Timings().takeGapMs)) return;
    }
  }
  page.SetNumberGroupEnabled(true);
}

void NamedTake(const NumbersPage& page) {
  page.failure.Clear();
  const ChooserProject project = CurrentProject(page);
  const std::string named = page.namedNumber.Text();
  // Nothing is released when the take cannot run; the user is told why.
  if (!project.Takeable()) {
    page.failure.Show(number_text::kNoProject);
    return;
  }
  if (named.empty()) {
    page.failure.Show(number_text::kNoNamedNumber);
    return;
  }
  page.SetNumberGroupEnabled(false);
  page.progress.SetText(number_text::kReleasingNamed);
  ReleasePhase(page, false);
  page.numbers.DeleteAll();
  page.progress.SetText("");

  const protocol::Reply reply = protocol::Send(
      Api::GetPhone, protocol::LoggedInUrl(Api::GetPhone, {project.idText, named}, protocol::form::kTakeNamed));
  const protocol::StatusRecord r = protocol::ReadStatusFirst(reply.body);
  if (r.record.Count() >= 1) {
    if (TakeSucceeded(r))
      page.numbers.Append(r.record.Field(2), NowTakeTime(), project.idText);
    else
      ui::MessageBox(protocol::TextOrFailure(r.ok ? reply.body : r.message, reply), ui::StyleQuestion);
  } else {
    page.failure.Show(protocol::FailureMessage(reply));  // no box for it: the reason goes to the status bar
  }
  page.SetNumberGroupEnabled(true);
}

void ReleaseAll(const NumbersPage& page, bool blacklist) {
  // Every row at once, and a blacklist cannot be undone: ask first.
  const int rows = page.numbers.Count();
  if (rows > 0 && ui::MessageBox(ReleaseAllQuestion(rows, blacklist), ui::StyleYesNo) != ui::Yes) return;
  page.SetNumberGroupEnabled(false);
  page.progress.SetText(blacklist ? number_text::kReleasingBatch : number_text::kReleasingNamed);
  ReleasePhase(page, blacklist);
  page.numbers.DeleteAll();
  page.progress.SetText("");
  page.SetNumberGroupEnabled(true);
}

void ReleaseSelected(const NumbersPage& page, bool blacklist) {
  if (ui::MessageBox(blacklist ? number_text::kAskBlacklist : number_text::kAskRelease, ui::StyleYesNo) != ui::Yes)
    return;
  const std::optional<NumberRow> row = page.numbers.Selected();
  SendRelease(blacklist, row ? row->Cell(numcol::kProjectId) : std::string(),
              row ? row->Cell(numcol::kPhone) : std::string());
  // The row is found again by its identity: the list may have changed while the request ran.
  if (row) page.numbers.Delete(row->id);
}

void ReuseSelected(const NumbersPage& page) {
  const ChooserProject project = CurrentProject(page);
  if (!project.Takeable()) return;
  const std::optional<NumberRow> row = page.numbers.Selected();
  if (!row || row->Cell(numcol::kPhone).empty()) return;

  page.hall.SetEnabled(false);
  const protocol::Reply reply = protocol::Send(
      Api::GetPhone,
      protocol::LoggedInUrl(Api::GetPhone, {project.idText, row->Cell(numcol::kPhone)}, protocol::form::kTakeReuse));
  const protocol::StatusRecord r = protocol::ReadStatusFirst(reply.body);
  if (!r.ok) {
    ui::MessageBox(protocol::TextOrFailure(r.message, reply), ui::StyleQuestion);
  } else {
    // A success without a number keeps the number the row holds.
    const std::string phone = r.record.Field(2).empty() ? row->Cell(numcol::kPhone) : r.record.Field(2);
    const std::string takenAt = NowTakeTime();
    const auto renewed = page.numbers.Renew(
        row->id, {{numcol::kPhone, phone}, {numcol::kStatus, number_text::kWaitingAgain}, {numcol::kTakenAt, takenAt}});
    // The row left the list while the request ran (a take emptied it): the
    // number is held again all the same, so it comes back as a row of its
    // own, where the poller finds it and the user can release it.
    if (!renewed) {
      const RowIdentity id = page.numbers.Append(phone, takenAt, project.idText);
      page.numbers.Write(id, {{numcol::kStatus, number_text::kWaitingAgain}});
    }
  }
  page.hall.SetEnabled(true);
}

}  // namespace lanxi
