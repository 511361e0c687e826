#include "hall/sms_poller.h"

#include <QCoreApplication>

#include "core/text.h"
#include "core/timing.h"
#include "hall/background_threads.h"
#include "protocol/replies.h"
#include "protocol/request.h"
#include "protocol/sms_reply.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {
bool IsFinal(const std::string& status) {
  return status == sms_text::kArrived || status == sms_text::kAutoReleased ||
         Contains(status, sms_text::kServerStopped) || Contains(status, sms_text::kServerArrived);
}
}  // namespace

PollOutcome ReadPollReply(const std::string& reply) {
  const protocol::SmsReply r = protocol::ReadSmsReply(reply);
  return {r.status, r.arrived, r.sms, r.code};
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
  if (!project.Takeable()) return true;
  const std::optional<NumberRow> row = page_.numbers.Read(position);
  if (!row) return true;  // the list got shorter during the pass
  const std::string& takenAt = row->Cell(numcol::kTakenAt);
  const std::string& status = row->Cell(numcol::kStatus);
  if (takenAt.empty() || IsFinal(status)) return true;

  const std::optional<long long> taken = ReadTakeTime(takenAt);
  if (!taken) return true;  // not a time this client wrote: nothing to measure
  if (WaitRanOut(*taken)) {
    const bool released = events_.timedOut && events_.timedOut(*row);
    page_.numbers.PostWrite(row->id, {{numcol::kStatus, released ? sms_text::kAutoReleased : sms_text::kTimedOut}});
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
  const PollOutcome out = ReadPollReply(reply);
  // The result is posted: the poller goes on without waiting for the window.
  if (out.arrived && events_.arrived && !out.code.empty()) {
    // One posted job: the hall hears of the code only when the row took it.
    ui::Post(QCoreApplication::instance(),
             [list = page_.numbers, events = events_, row = *row, out] {
               if (list.Write(row.id, {{numcol::kStatus, out.status}, {numcol::kSms, out.sms}, {numcol::kCode, out.code}}))
                 events.arrived(row, out.code);
             });
  } else if (out.arrived) {
    page_.numbers.PostWrite(row->id,
                            {{numcol::kStatus, out.status}, {numcol::kSms, out.sms}, {numcol::kCode, out.code}});
  } else {
    page_.numbers.PostWrite(row->id, {{numcol::kStatus, out.status}});
  }
  return true;
}

}  // namespace lanxi
