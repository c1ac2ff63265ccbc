#pragma once
// The HTTP seam of the discovery service client: one POST of a document to the
// service's base URL, answered with a status and a body. The real client sits
// behind it; tests put an in-process service there.

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "base/bytes.hpp"

namespace service_client {

struct HttpReply {
  base::Bytes body;
  std::uint16_t status = 0;
};

// Why a request did not come back: the first matching cause of the failure chain.
enum class TransportCause : std::uint8_t {
  connect,  // no connection could be made
  timeout,  // the client, the protocol layer or the system timed out
  other,    // anything else (TLS, a broken body, ...)
};

struct TransportFailure {
  TransportCause cause = TransportCause::other;
  std::string detail;  // for the log; never shown to the user
};

class ZemkTransport {
 public:
  virtual ~ZemkTransport() = default;
  // POST with Content-Type "application/octet-stream", waiting for the whole body.
  virtual std::expected<HttpReply, TransportFailure> post(base::ByteView body, std::chrono::milliseconds timeout) = 0;
};

// The user-facing text of a failure: "No connection to ZEMK", "ZEMK didn't answer
// in time (reach ZEMK)" or "Couldn't reach ZEMK".
std::string describe_zemk_error(const TransportFailure& failure);

}  // namespace service_client
