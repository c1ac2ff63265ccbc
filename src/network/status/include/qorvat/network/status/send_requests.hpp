#pragma once
// Requests the UI thread and the job workers hand to the network thread, one
// channel per kind. A socket address of 0.0.0.0 or :: means that no direct path
// is known: the direct send is skipped and the relay copies still go out.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::status {

using Key32 = std::array<std::uint8_t, 32>;

// One encrypted chat message; the network thread signs its frame.
struct ChatSendRequest {
  base::Bytes data;               // the encrypted message package
  std::vector<Key32> relay_keys;  // each listed device gets its own relay copy
  std::optional<std::uint32_t> era;
  SocketAddr addr;                // the primary address
  std::optional<SocketAddr> alt;  // receives the same first datagram
  Key32 recipient_key{};          // the device the frame is for
  Key32 tok{};                    // the conversation token
  Key32 lane{};
  Key32 prev{};                   // the previous message's hash
  std::uint64_t orven_time = 0;   // the message's time, in ticks

  friend bool operator==(const ChatSendRequest&, const ChatSendRequest&) = default;
};

// The acknowledgement of a received message; it has no second address.
struct AckSendRequest {
  std::vector<Key32> relay_keys;
  SocketAddr addr;
  Key32 recipient_key{};
  Key32 tok{};                   // of the acknowledged message
  std::uint64_t orven_time = 0;  // of the acknowledged message
  Key32 hash{};                  // of the acknowledged message

  friend bool operator==(const AckSendRequest&, const AckSendRequest&) = default;
};

// A frame for one device, already built and signed by the requester; it is sent
// unchanged through the transfer layer and by relay.
struct PtSendRequest {
  base::Bytes frame;
  std::vector<Key32> relay_keys;
  SocketAddr addr;
  std::optional<SocketAddr> alt;
  Key32 recipient_key{};
  std::optional<Key32> tag;  // reported back in the transfer's progress events

  friend bool operator==(const PtSendRequest&, const PtSendRequest&) = default;
};

// Asks a device for its avatar; only over a direct path.
struct AvatarRequestSend {
  SocketAddr addr;
  Key32 device_key{};

  friend bool operator==(const AvatarRequestSend&, const AvatarRequestSend&) = default;
};

// Our avatar for a device that asked, exactly as the vault holds it.
struct AvatarResponseSend {
  base::Bytes avatar;
  SocketAddr addr;
  Key32 device_key{};

  friend bool operator==(const AvatarResponseSend&, const AvatarResponseSend&) = default;
};

// A finished payload for one address, without recipient key or relay.
struct PtTransferRequest {
  base::Bytes payload;
  SocketAddr addr;

  friend bool operator==(const PtTransferRequest&, const PtTransferRequest&) = default;
};

// One device to ping; at most one is handled per loop cycle.
struct PingRequest {
  std::vector<SocketAddr> candidates;  // each gets a punch probe
  std::vector<Key32> relay_keys;       // each gets a relay copy of the ping
  SocketAddr addr;                     // may be unspecified
  Key32 device_key{};
  bool push_pong = false;
  // The device behind each candidate, in its order; a candidate past the
  // list's end is probed as `device_key`'s.
  std::vector<Key32> candidate_keys;

  friend bool operator==(const PingRequest&, const PingRequest&) = default;
};

// One LAN beacon: to `target`, or without one to both multicast groups and our
// /24 broadcast address.
struct LanBeaconRequest {
  std::optional<SocketAddr> target;
  Key32 provenance{};       // written as the beacon's provenance hash
  std::uint16_t port = 0;   // our main UDP socket's port, announced in the beacon

  friend bool operator==(const LanBeaconRequest&, const LanBeaconRequest&) = default;
};

}  // namespace qorvat::network::status
