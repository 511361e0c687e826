#include "hall/sms_poller.h"

#include "core/text.h"
#include "core/timing.h"
#include "hall/background_threads.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {
constexpr const char* kCodePattern = "[0-9][0-9]{0,}";

bool IsFinal(const std::string& status) {
  return status == sms_text::kArrived || Contains(status, sms_text::kServerStopped) ||
         Contains(status, sms_text::kServerArrived);
}
}  // namespace

std::string ExtractCode(RegexMatcher& matcher, const std::string& sms) {
  matcher.Execute(kCodePattern, sms);
  return matcher.MatchText(1);
}

PollOutcome ReadPollReply(RegexMatcher& matcher, const std::string& reply) {
  const protocol::FieldRecord r(reply);
  PollOutcome out;
  if (r.Count() < 3) {
    out.status = reply;
  } else if (r.Field(1) == "1") {
    out.arrived = true;
    out.status = sms_text::kArrived;
    // The SMS is everything after the second "|": an SMS may hold "|" itself,
    // and a code after it must not be lost.
    out.sms = reply.substr(reply.find('|', reply.find('|') + 1) + 1);
    out.code = ExtractCode(matcher, out.sms);
  } else {
    out.status = r.Field(3);
  }
  return out;
}

void SmsPoller::Run(const CancelToken& token) {
  RunEndlessPasses(token, &Timing::smsPassMs, [&] { return Pass(token); });
}

bool SmsPoller::Pass(const CancelToken& token) {
  const int rows = page_.numbers.Count();
  for (int i = 0; i < rows; ++i) {
    if (token.StopRequested()) return false;
    if (!PollRow(i, token)) return false;
    if (!ui::PumpDelay(Timings().smsRowMs)) return false;
  }
  return true;
}

bool SmsPoller::PollRow(int position, const CancelToken& token) {
  const ChooserProject project = CurrentProject(page_);
  if (project.item.empty() || !CountsAsProject(project.id)) return true;
  const std::optional<NumberRow> row = page_.numbers.Read(position);
  if (!row) return true;  // the list got shorter during the pass
  const std::string& takenAt = row->Cell(numcol::kTakenAt);
  const std::string& status = row->Cell(numcol::kStatus);
  if (takenAt.empty() || IsFinal(status)) return true;

  const std::optional<long long> taken = ReadTakeTime(takenAt);
  if (!taken) return true;  // not a time this client wrote: nothing to measure
  const long long waitedSeconds = NowSeconds() - *taken;
  if (waitedSeconds * 1000 > Timings().smsTimeoutMs) {
    page_.numbers.PostWrite(row->id, {{numcol::kStatus, sms_text::kTimedOut}});
    return true;
  }
  if (!status.empty() && !Contains(status, sms_text::kWaiting)) return true;

  // Every write names the row by its identity, so a row deleted, emptied or
  // reused meanwhile never receives this number's result.
  if (!page_.numbers.Write(row->id, {{numcol::kStatus, sms_text::kPolling}})) return true;
  if (!ui::PumpDelay(Timings().smsPollGapMs)) return false;
  const std::string reply = protocol::RequestOn(
      request_, protocol::LoggedInUrl(protocol::Api::GetMessage, {project.idText, row->Cell(numcol::kPhone)}),
      Timings().hallRequestMs);
  if (token.StopRequested()) return false;
  const PollOutcome out = ReadPollReply(matcher_, reply);
  // The result is posted: the poller goes on without waiting for the window.
  if (out.arrived)
    page_.numbers.PostWrite(row->id,
                            {{numcol::kStatus, out.status}, {numcol::kSms, out.sms}, {numcol::kCode, out.code}});
  else
    page_.numbers.PostWrite(row->id, {{numcol::kStatus, out.status}});
  return true;
}

}  // namespace lanxi
