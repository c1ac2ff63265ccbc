#pragma once
// The handlers of what the network thread learns about addresses and paths: a
// LAN beacon heard (one of our own devices, the friend of a pending off-grid
// add, or a known friend), our public address reflected back, our own beacon
// looped back (our LAN address), a direct path proved by an echo, and the
// transfer layer's unclaimed payloads and finished sends. They change fields
// and leave what must be sent to the deferred stage's lists.

#include <optional>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::app {

// Our LAN address toward `addr`: the host's outward one, else the one that routes there.
std::optional<network::Ipv4Octets> our_ipv4_toward(const AppState& app, const network::IpAddr& addr);
// A local address that is not on a foreign LAN (loopback, our /24, the Wi-Fi
// Direct group, local IPv6); an IPv4-mapped address judged as IPv4.
bool on_our_lan(const AppState& app, const network::IpAddr& addr);
// 192.168.49.0/24.
bool in_wfd_group_subnet(const network::Ipv4Octets& ip);

void install_path_arms(StatusHandlers& handlers);

}  // namespace qorvat::app
