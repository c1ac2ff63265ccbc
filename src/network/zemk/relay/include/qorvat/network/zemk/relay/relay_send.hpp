#pragma once
// Posting one frame through the discovery service's relay: a signed "relay"
// request addressed to the recipient's device key, answered with whether the
// frame reached the recipient's pipe. Frames to this device itself and to
// locked-out devices are refused before anything is sent; the service keeps no
// mailbox, so a recipient without a pipe loses the frame.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "base/bytes.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/wire/key_list.hpp"
#include "service_client/zemk_calls.hpp"

namespace qorvat::network::zemk {

using Key32 = std::array<std::uint8_t, 32>;

inline constexpr std::string_view kRelayOwnDevice = "relay: recipient is OUR OWN device — echo refused";
inline constexpr std::string_view kRelayLockedOut = "relay: recipient is locked out";
inline constexpr std::string_view kRelayOffline = "relay: recipient offline (frame discarded)";
inline constexpr std::string_view kRelayUnreadable = "relay: unreadable reply";

// Why a frame was not relayed; `message` is the text the log shows.
struct RelayError {
  enum class Kind : std::uint8_t {
    offline,  // the recipient had no live pipe: the service discarded the frame, or refused it saying so
    other,    // refused before sending, refused by the service for another reason, or the transport failed
  };
  Kind kind = Kind::other;
  std::string message;
  friend bool operator==(const RelayError&, const RelayError&) = default;
};
using RelayOutcome = std::expected<void, RelayError>;

// A failure of the kind `other`.
inline std::unexpected<RelayError> relay_failure(std::string message) {
  return std::unexpected(RelayError{RelayError::Kind::other, std::move(message)});
}
// The service's discard of a frame for a recipient without a pipe (kRelayOffline).
inline std::unexpected<RelayError> relay_offline() {
  return std::unexpected(RelayError{RelayError::Kind::offline, std::string(kRelayOffline)});
}

// Devices nothing is relayed to; replaced whole by the fleet's lock logic.
using LockedOutDevices = wire::KeyList;

void set_locked_out_devices(LockedOutDevices& list, std::vector<Key32> keys);

// Where relay requests go: the service (whose per-call maker builds the client
// of each call, whose pinned key reads refusals and whose time base stamps the
// request) and the locked-out list (none: nobody is locked out).
struct RelayEndpoint {
  service_client::ZemkEndpoint service;
  std::shared_ptr<LockedOutDevices> locked_out;
};

// One egg per scheme of the signer's key set when it holds the signer's key
// (every scheme of its bundle, the hash-based one included), else Ed25519 alone.
std::uint16_t relay_egg_mask(const wire::FrameSigner& keys);

// The signed request: version 9, created at `created_ticks`, the signer's key,
// its signature and eggs, and one section "relay" with `recipient` (kx) and
// `payload` (v, encoding "r"). Errors: "Build QXD: {}", or the signer's text.
std::expected<base::Bytes, std::string> build_relay_request(const wire::FrameSigner& keys, const Key32& recipient,
                                                            base::ByteView frame, std::int64_t created_ticks);

// What a success reply says: the frame reached the pipe, the service discarded
// it, or the reply is no verified document with a "relay_ack" section. In one,
// only a `reach` whose first value is the unsigned integer 0 means discarded.
enum class RelayReach : std::uint8_t { delivered, discarded, unreadable };
// The reading of a reply's first section, already verified (against the pinned key when there is one).
RelayReach relay_reach_of(const qxd::QxdSection& section);

// Success when the service delivered the frame to the recipient's pipe; else
// why not. The request is built and signed on `signing` (a pool for
// blocking work; empty: the caller's own executor), so a slow post-quantum
// signature never holds up the caller's runtime; the call suspends there and
// while the request is sent. Logs the outcome of every answered request. Takes
// its own copies (the seed's is wiped when the call ends).
boost::asio::awaitable<RelayOutcome> relay_send(RelayEndpoint endpoint, boost::asio::any_io_executor signing,
                                                wire::FrameSigner keys, Key32 recipient, base::Bytes frame);

}  // namespace qorvat::network::zemk
