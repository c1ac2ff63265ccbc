#pragma once
// Which local IPv4 address the host would send from to reach a target: a UDP
// socket bound to 0.0.0.0:0 is connected to the target (connecting sends
// nothing) and its local address read back.

#include <cstdint>
#include <optional>

#include "qorvat/network/socket_addr.hpp"

namespace qorvat::network::udp {

// None when the host has no route there or a socket call fails.
std::optional<Ipv4Octets> route_source_v4(const Ipv4Octets& target, std::uint16_t port);

}  // namespace qorvat::network::udp
