#pragma once
// What ended a failed request, as a kind a caller can put into the user's own
// words; the transport's text (LastError) keeps the technical detail.
#include <string>

namespace lanxi {

enum class FailureKind {
  kNone,              // the request did not fail
  kBadAddress,        // the address cannot be used (no host, unknown scheme)
  kResolve,           // the host name could not be resolved
  kRefused,           // the server refused the connection (nothing listens on the port)
  kUnreachable,       // no connection could be made for another reason (no route, network down)
  kTimedOut,          // a time-out or the whole request's deadline ran out
  kCertificate,       // the server's certificate was not trusted
  kSecureChannel,     // the TLS handshake failed for another reason
  kReplyTooLarge,     // the reply passed the body limit
  kTooManyRedirects,  // the redirect chain was cut at its limit
  kConnectionLost,    // the connection was reset or closed before the reply was complete
  kMalformedReply,    // the server's reply is not HTTP the client can read
  kHttpStatus,        // the server answered with an HTTP error status (set by callers that refuse one)
  kAborted,           // the caller aborted the request
  kOther,             // anything else; the transport's text says what
};

// Why a request failed: its kind and the transport's text.
struct RequestFailure {
  FailureKind kind = FailureKind::kNone;
  std::string detail;
};

}  // namespace lanxi
