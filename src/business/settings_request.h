#pragma once
// The request of one account operation (security, password, profile,
// withdrawal) with the logged-in user's credentials, and the text its message
// box shows: the reply itself, or why the request failed when no reply came,
// so the box is never empty.
#include <string>
#include <vector>

#include "protocol/endpoints.h"

namespace lanxi {

struct SettingsReply {
  std::string body;   // the reply text; empty when the request failed
  std::string shown;  // what the message box shows for it
};

// Sends `api` with `values` after the credentials, with the endpoint's time-out.
// On the GUI thread it waits through the blocking hook (windows keep painting).
SettingsReply SendSettingsRequest(protocol::Api api, const std::vector<protocol::UrlValue>& values);

}  // namespace lanxi
