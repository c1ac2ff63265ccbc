#pragma once
// Service calls to the Zemk discovery service: every operation is one POST of one
// document whose single section names the operation, answered by one document.
// A refusal is a verified reply whose first section is "error" with a text
// "reason" (and optionally a text "detail").

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "qxd/section.hpp"
#include "qxd/verified.hpp"
#include "service_client/service_config.hpp"
#include "service_client/transport.hpp"

namespace service_client {

// Clients made for one call, or why one could not be made.
using TransportMaker = std::function<std::expected<std::unique_ptr<ZemkTransport>, std::string>()>;
using AsyncTransportMaker = std::function<std::expected<std::unique_ptr<AsyncZemkTransport>, std::string>()>;

// Where requests go and, when known, the key the service signs its replies with.
// With a pinned key a reply counts (as an answer or a refusal) only when that key
// signed it.
struct ZemkEndpoint {
  ZemkTransport* transport = nullptr;  // the shared blocking client
  qxd::PinnedKey service_key;
  AsyncZemkTransport* async_transport = nullptr;  // the shared async client
  // The calls that build a client of their own use these; without them, the shared ones.
  TransportMaker blocking_for_call;
  AsyncTransportMaker async_for_call;
  // The program's time base (OrvenTime ticks) for the stamps that follow it;
  // without it, the system clock.
  std::function<std::int64_t()> time_base;
  // The service's X25519 key that sealed request values are sealed to.
  std::array<std::uint8_t, 32> sealing_key = kShippedZemkSealingKey;
};

// A client for one call: one made for it, or a shared one lent to it.
template <class T>
struct CallClient {
  std::unique_ptr<T> owned;
  T* client = nullptr;
  T& operator*() const { return *client; }
  T* operator->() const { return client; }
};

// The endpoint's client for one call; an error text when it cannot be made.
std::expected<CallClient<ZemkTransport>, std::string> blocking_client_for_call(const ZemkEndpoint& endpoint);
std::expected<CallClient<AsyncZemkTransport>, std::string> async_client_for_call(const ZemkEndpoint& endpoint);

// time_base_now of the endpoint in ticks, or OrvenTime::now(clock) without one.
std::int64_t zemk_time_base_now(const ZemkEndpoint& endpoint, base::Clock& clock = base::system_clock());

struct ZemkRefusal {
  std::string reason;
  std::string detail;  // empty when the reply has none
  friend bool operator==(const ZemkRefusal&, const ZemkRefusal&) = default;
};

// The blob and ideas operations' error.
struct ZemkError {
  enum class Kind : std::uint8_t { Network, NotFound, Unauthorized, ServerError };
  Kind kind = Kind::Network;
  std::string text;  // empty for NotFound

  static ZemkError network(std::string t) { return {Kind::Network, std::move(t)}; }
  static ZemkError not_found() { return {Kind::NotFound, {}}; }
  static ZemkError unauthorized(std::string t) { return {Kind::Unauthorized, std::move(t)}; }
  static ZemkError server_error(std::string t) { return {Kind::ServerError, std::move(t)}; }
  // "Network error: {}", "Blob not found", "Unauthorized: {}", "Server error: {}".
  std::string display() const;
  friend bool operator==(const ZemkError&, const ZemkError&) = default;
};

// An unsigned request stamped with the current time: version 9, one section.
// Error: "zemk request build: {}".
std::expected<base::Bytes, std::string> build_stamped_request(qxd::QxdSection section,
                                                              base::Clock& clock = base::system_clock());

// Posts the document and returns the reply; a transport failure comes back as the
// text of describe_zemk_error. Blocks for the round trip (15 s at most).
std::expected<HttpReply, std::string> zemk_request(const ZemkEndpoint& endpoint, base::ByteView document);

// The reply's first section, once its header verifies (and, with a pinned key, its
// signer is that key). Errors start "zemk response verification: " or "zemk section: ".
std::expected<qxd::QxdSection, std::string> verify_zemk_response(base::ByteView reply,
                                                                 const qxd::PinnedKey& service_key = std::nullopt);

// The refusal a verified reply carries, or nothing (also for a reply that does not
// verify: the caller then goes by the status). Its reason and detail are the
// service's text, each cut to what one log line may carry of it.
std::optional<ZemkRefusal> read_zemk_reply(base::ByteView reply, const qxd::PinnedKey& service_key = std::nullopt);
// The same reading of a section already verified.
std::optional<ZemkRefusal> zemk_refusal_of(const qxd::QxdSection& section);

// The status rule: 200 to 299 is success.
inline bool zemk_status_ok(std::uint16_t status) { return status >= 200 && status <= 299; }
// "ZEMK transport {}", the fleet calls' text for a status outside 200 to 299.
std::string zemk_transport_status_text(std::uint16_t status);

}  // namespace service_client
