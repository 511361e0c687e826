#include "business/settings_request.h"

#include "protocol/request.h"

namespace lanxi {

SettingsReply SendSettingsRequest(protocol::Api api, const std::vector<protocol::UrlValue>& values) {
  SettingsReply reply;
  reply.body = protocol::Request(api, protocol::LoggedInUrl(api, values));
  reply.shown = reply.body.empty() ? std::string("网络连接失败：没有收到服务器的回复") : reply.body;
  return reply;
}

}  // namespace lanxi
