/*
 * Sends one logged-in account request and pairs its raw body with the text to show for it.
 */
#include "business/settings_request.h"

#include "protocol/request.h"

namespace lanxi {

SettingsReply SendSettingsRequest(protocol::Api api, const std::vector<protocol::UrlValue>& values) {
  const protocol::Reply reply = protocol::Send(api, protocol::LoggedInUrl(api, values));
  return {reply.body, protocol::ReplyTextOrFailure(reply)};
}

}  // namespace lanxi
