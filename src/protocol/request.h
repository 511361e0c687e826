#pragma once
// The request sequence every API call follows: a fresh WebRequest, the same
// time-out for resolve, connect, send and receive, GET, the body read and the
// GBK body decoded to program text. A failed request gives empty text.
#include <string>

#include "protocol/endpoints.h"

namespace lanxi {
class WebRequest;
}

namespace lanxi::protocol {

// Runs the sequence for `url`. On the GUI thread it goes through the blocking
// hook (core/blocking.h), so the windows stay painted while it waits.
std::string Request(const std::string& url, int timeoutMs);

// Request(url, TimeoutMs(api)).
std::string Request(Api api, const std::string& url);

// The same sequence returning the body bytes unchanged (pictures, packages);
// empty on failure.
std::string FetchBytes(const std::string& url, int timeoutMs);

// The same sequence on a request object the caller keeps for many requests
// (the endless workers hold one for their whole life). Runs on the calling
// thread; the reply is decoded like Request's.
std::string RequestOn(WebRequest& request, const std::string& url, int timeoutMs);

}  // namespace lanxi::protocol
