#include "protocol/request.h"

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"

namespace lanxi::protocol {
namespace {

// Time-outs, GET, send without body, the body bytes as received.
std::string BodyOn(WebRequest& request, const std::string& url, int timeoutMs) {
  request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
  request.Open("GET", url);
  request.Send();
  return request.ResponseBodyText();
}

}  // namespace

std::string FetchBytes(const std::string& url, int timeoutMs) {
  if (url.empty()) return {};
  std::string body;
  RunBlocking([&] {
    WebRequest request;
    body = BodyOn(request, url, timeoutMs);
  });
  return body;
}

std::string RequestOn(WebRequest& request, const std::string& url, int timeoutMs) {
  return gbk::ToUtf8(BodyOn(request, url, timeoutMs));
}

std::string Request(const std::string& url, int timeoutMs) { return gbk::ToUtf8(FetchBytes(url, timeoutMs)); }

std::string Request(Api api, const std::string& url) { return Request(url, TimeoutMs(api)); }

}  // namespace lanxi::protocol
