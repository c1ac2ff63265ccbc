#pragma once
// Whether an address belongs to a local network rather than the internet:
// loopback, the private IPv4 ranges, link-local and unique-local IPv6. An
// IPv4-mapped IPv6 address is judged by its IPv4 part.

#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network {

// True for IPv4 127/8, 10/8, 172.16/12, 192.168/16 and 169.254/16, and for IPv6
// ::1, fe80::/10 and fc00::/7; false for everything else.
bool ip_is_local(const IpAddr& address);

}  // namespace qorvat::network
