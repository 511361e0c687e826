/*
 * Looks up the province of each listed number. Pass walks the rows and asks the segment service,
 * through SegmentUrl, about each row that has a number but no province yet. It posts the province
 * that ProvinceOfReply pulls out of the reply back to that row. Run repeats passes with the
 * configured pause between them until the token stops.
 */
#include "hall/attribution_worker.h"

#include "core/timing.h"
#include "hall/background_threads.h"
#include "protocol/endpoints.h"
#include "protocol/request.h"
#include "ui/gui_thread.h"

namespace lanxi {

namespace {
constexpr const char* kProvincePattern = "province:'(.*?)',";
}

std::string SegmentUrl(const std::string& host, const std::string& phone) {
  return "https://" + host + "/cc/json/mobile_tel_segment.htm?tel=" + protocol::EncodeValue(phone);
}

std::string ProvinceOfReply(RegexMatcher& matcher, const std::string& reply) {
  matcher.Execute(kProvincePattern, reply);
  // An empty province, matched or not, becomes 未知, so the row has text in its province column and
  // is never asked about again.
  std::string province = matcher.SubMatchText(1, 1);
  return province.empty() ? kUnknownProvince : province;
}

void AttributionWorker::Run(const CancelToken& token) {
  RunEndlessPasses(token, &Timing::attributionPassMs, [&] { return Pass(token); });
}

bool AttributionWorker::Pass(const CancelToken& token) {
  const int rows = page_.numbers.Count();
  for (int i = 0; i < rows; ++i) {
    if (token.StopRequested()) return false;
    const std::optional<NumberRow> row = page_.numbers.Read(i);
    // Skips rows that can no longer be read, rows without a number, and rows whose province column
    // already holds any text.
    if (!row || row->Cell(numcol::kPhone).empty() || !row->Cell(numcol::kProvince).empty()) continue;

    const std::string reply =
        protocol::RequestOn(request_, SegmentUrl(host_, row->Cell(numcol::kPhone)), Timings().hallRequestMs);
    // Checked again after the request, which can last up to hallRequestMs, so a stop asked for
    // meanwhile is not followed by a write.
    if (token.StopRequested()) return false;
    // Written only into the row that still holds this use of this number.
    // Posted: the worker goes on without waiting for the window.
    page_.numbers.PostWrite(row->id, {{numcol::kProvince, ProvinceOfReply(matcher_, reply)}});
  }
  return true;
}

}  // namespace lanxi
