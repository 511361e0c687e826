#pragma once
// One docking or project request with what the user is shown of its reply.
#include <string>
#include <vector>

#include "protocol/endpoints.h"

namespace lanxi {

struct DockingReply {
  std::string text;     // the reply body as text; empty when the request failed
  std::string failure;  // why the request failed; empty when a reply came

  bool Succeeded() const;  // the reply contains "成功"
  // The text for a message box: the reply itself, or a sentence saying why
  // there is none, so a box is never empty.
  std::string Shown() const;
};

// Sends `api` with the logged-in credentials and `values` (request sequence,
// short time-out). On the GUI thread the window keeps painting meanwhile.
DockingReply SendDockingRequest(protocol::Api api, const std::vector<protocol::UrlValue>& values = {});

}  // namespace lanxi
