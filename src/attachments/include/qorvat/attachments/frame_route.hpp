#pragma once
// Handing one attachment frame to the network thread as a transfer: the device
// it goes to (its addresses, its key, the devices the relay keeps a copy for)
// and an optional tag the transfer's progress reports carry back.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"

namespace qorvat::attachments {

using Key32 = std::array<std::uint8_t, 32>;

struct DeviceRoute {
  std::optional<network::SocketAddr> primary;
  std::optional<network::SocketAddr> alternate;  // of the other address family
  Key32 device{};
  std::vector<Key32> relay_keys;  // empty: direct only
  friend bool operator==(const DeviceRoute&, const DeviceRoute&) = default;
};

// Sends one PtSendRequest for `frame` along `route`. Without a primary address
// the alternate takes its place. False when the network thread has gone (the
// request is dropped).
bool send_pt_frame(base::Sender<network::status::PtSendRequest>& sends, const DeviceRoute& route, base::Bytes frame,
                   std::optional<Key32> tag);

}  // namespace qorvat::attachments
