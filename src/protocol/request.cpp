#include "protocol/request.h"

#include "core/blocking.h"
#include "core/gbk.h"
#include "net/web_request.h"

namespace lanxi::protocol {

std::string FetchBytes(const std::string& url, int timeoutMs) {
  if (url.empty()) return {};
  std::string body;
  RunBlocking([&] {
    WebRequest request;
    request.SetTimeouts(timeoutMs, timeoutMs, timeoutMs, timeoutMs);
    request.Open("GET", url);
    request.Send();
    body = request.ResponseBodyText();
  });
  return body;
}

std::string Request(const std::string& url, int timeoutMs) { return gbk::ToUtf8(FetchBytes(url, timeoutMs)); }

std::string Request(Api api, const std::string& url) { return Request(url, TimeoutMs(api)); }

}  // namespace lanxi::protocol
