#pragma once
// The LAN beacon "pt_disc": an unsigned document whose header hp slot carries a
// value the sender chose, with "port" and optionally the sender's device key
// "ke". It names a peer on the local network, or, when it is our own beacon
// coming back, the address our LAN sees us at.

#include <cstdint>
#include <optional>
#include <variant>

#include "base/bytes.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::wire {

struct LanPeerDiscovered {
  Key32 provenance{};  // the header's hp value
  Ipv4Octets ip{};     // the datagram's source
  std::uint16_t port = 0;
  bool key_present = false;
  Key32 device_key{};  // meaningful only when present
  friend bool operator==(const LanPeerDiscovered&, const LanPeerDiscovered&) = default;
};

struct OurLanAddrObserved {
  Ipv4Octets ip{};
  friend bool operator==(const OurLanAddrObserved&, const OurLanAddrObserved&) = default;
};

using LanDiscovery = std::variant<LanPeerDiscovered, OurLanAddrObserved>;

// Nothing for anything that is not a usable beacon (no error, no log); a peer's
// beacon is logged "LAN: Received discovery from {} (handle_proof: {}..., port: {})".
// `local` is asked only for a beacon without a key. A key of 32 zero bytes is
// no device's: such a beacon is not usable, and a zero `own_key` matches nothing.
std::optional<LanDiscovery> parse_lan_discovery(base::ByteView bytes, const SocketAddr& source, const Key32& own_key,
                                                LocalIp& local);

}  // namespace qorvat::network::wire
