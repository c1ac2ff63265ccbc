#pragma once
// How a contact's devices can be reached: its best address, its device keys,
// and whether an address lies in our LAN.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "base/bytes.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_sync_state.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

struct BestAddrs {
  network::SocketAddr primary;
  std::optional<network::SocketAddr> alternate;  // of the other address family
};

// The contact's last known address, else the first address heard from one of
// its devices (public before LAN); the alternate is the first other address of
// the other family. Unspecified addresses never count. None without any.
std::optional<BestAddrs> contact_best_addrs(const types::Contact& contact);

// The keys of the contact's device entries, in order, without duplicates and
// without the devices it refused.
std::vector<std::array<std::uint8_t, 32>> contact_device_keys(const types::Contact& contact);

struct LanScope {
  bool private_lan = false;  // 10/8, 100.64/10, 172.16/12 or 192.168/16, not 192.168.49/24
  bool same_subnet = false;  // shares the /24 of our address
};
LanScope lan_scope_of(const network::Ipv4Octets& address, const std::optional<network::Ipv4Octets>& ours);

// Our outward-facing local IPv4 address (the lookup's, else the host's); none
// when the host has no usable route.
std::optional<network::Ipv4Octets> our_local_ip(const QorvatApp& app);

// An address in our LAN: a private IPv4 address (as lan_scope_of) in our /24.
bool in_our_lan(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& ours);

// Every live sibling with a device key: its best address (the device keys
// too, unless the address lies outside our LAN), or its device keys alone.
std::vector<ChainSyncTarget> sibling_targets(QorvatApp& app);

}  // namespace qorvat::ui::sync
