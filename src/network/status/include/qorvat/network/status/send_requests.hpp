#pragma once
// Requests the UI thread and the job workers hand to the network thread. A
// socket address of 0.0.0.0 or :: means that no direct path is known: the
// direct send is skipped and the relay copies still go out.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/socket_addr.hpp"

namespace qorvat::network::status {

using Key32 = std::array<std::uint8_t, 32>;

// A frame for one device, already built and signed by the requester; it is sent
// unchanged through the transfer layer and by relay.
struct PtSendRequest {
  base::Bytes frame;
  std::vector<Key32> relay_keys;  // each listed device gets its own relay copy
  SocketAddr addr;                // the primary address
  std::optional<SocketAddr> alt;  // receives the same first datagram
  Key32 recipient_key{};          // the device the frame is for
  std::optional<Key32> tag;       // reported back in the transfer's progress events

  friend bool operator==(const PtSendRequest&, const PtSendRequest&) = default;
};

}  // namespace qorvat::network::status
