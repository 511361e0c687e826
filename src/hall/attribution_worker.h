#pragma once
// AttributionWorker: fills the column "归属地" of the numbers list with the
// province of each number, asked from the public phone-number segment
// service over HTTPS (certificates checked). A row is looked up once: any
// text in its column 2, "未知" included, ends its lookups.
#include <string>

#include "core/cancel.h"
#include "hall/numbers_page.h"
#include "net/regex_matcher.h"
#include "net/web_request.h"

namespace lanxi {

inline constexpr const char* kUnknownProvince = "未知";

// "https://" + host + "/cc/json/mobile_tel_segment.htm?tel=" + the number,
// escaped so that the number cannot change the query.
std::string SegmentUrl(const std::string& host, const std::string& phone);

// The province in a segment-service reply: what stands between the first
// "province:'" and the "'," after it; "未知" when the reply holds no such fragment.
std::string ProvinceOfReply(RegexMatcher& matcher, const std::string& reply);

class AttributionWorker {
 public:
  // `segmentHost` is the service's host (and port), from the configuration.
  AttributionWorker(NumbersPage page, std::string segmentHost)
      : page_(std::move(page)), host_(std::move(segmentHost)) {}
  // Looks up provinces until `token` is stopped.
  void Run(const CancelToken& token);
  // One pass over the list, without the pause at its end. False when stopped.
  bool Pass(const CancelToken& token);

 private:
  NumbersPage page_;
  std::string host_;
  WebRequest request_;    // one request object for the worker's whole life
  RegexMatcher matcher_;  // likewise one matcher
};

}  // namespace lanxi
