#pragma once
// The HTTP seams of the discovery service client: one POST of a document to the
// service's base URL, answered with a status and a body, blocking or async, and
// a blocking GET of a path on the service's host. The real clients sit behind
// them; tests put an in-process service there.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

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

inline constexpr const char* kZemkContentType = "application/octet-stream";

using PostResult = std::expected<HttpReply, TransportFailure>;

class ZemkTransport {
 public:
  virtual ~ZemkTransport() = default;
  // POST with Content-Type "application/octet-stream", waiting for the whole body.
  // The time-out covers connecting, the TLS handshake, sending and the whole body.
  virtual PostResult post(base::ByteView body, std::chrono::milliseconds timeout) = 0;
  // GET of `path` ("/status") on the service's host, waiting for the whole body,
  // under the same time-out rule. A client that serves no GET fails every one.
  virtual PostResult get(std::string_view path, std::chrono::milliseconds timeout);
};

// The async form: the request is sent in the background and `done` is called
// once, on a thread of the client's runtime (or, for an in-process service, on
// the calling thread before post returns).
class AsyncZemkTransport {
 public:
  using Done = std::move_only_function<void(PostResult)>;
  virtual ~AsyncZemkTransport() = default;
  virtual void async_post(base::Bytes body, std::chrono::milliseconds timeout, Done done) = 0;
};

// The async form of a blocking seam, for in-process services: the request runs
// on the calling thread and `done` is called before async_post returns.
class InlineAsyncTransport final : public AsyncZemkTransport {
 public:
  explicit InlineAsyncTransport(ZemkTransport& inner) : inner_(inner) {}
  void async_post(base::Bytes body, std::chrono::milliseconds timeout, Done done) override {
    done(inner_.post(body, timeout));
  }

 private:
  ZemkTransport& inner_;
};

// The user-facing text of a failure: "No connection to ZEMK", "ZEMK didn't answer
// in time (reach ZEMK)" or "Couldn't reach ZEMK".
std::string describe_zemk_error(const TransportFailure& failure);

}  // namespace service_client
