#pragma once
// Where a contact's devices can be reached: its address candidates ranked
// (IPv6 first, then LAN addresses, the Wi-Fi Direct address, public IPv4), its
// best two addresses, its device keys, and the relay keys a direct send carries.
// Pure logic over one contact; the one rule every sending path uses.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "base/bytes.hpp"
#include "qorvat/types/contact.hpp"
#include "qorvat/app/fleet/fleet_sync_state.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// One place a device was heard: its public-side and its LAN address.
struct AddressCandidate {
  std::optional<network::SocketAddr> public_addr;
  std::optional<network::SocketAddr> lan_addr;
  friend bool operator==(const AddressCandidate&, const AddressCandidate&) = default;
};

enum class AddressKind : std::uint8_t { ipv6 = 0, lan = 1, fallback = 2, public_v4 = 3 };

struct RankedAddress {
  network::SocketAddr addr;
  std::uint32_t rank = 0;  // higher is better
  AddressKind kind = AddressKind::public_v4;
  friend bool operator==(const RankedAddress&, const RankedAddress&) = default;
};

inline constexpr std::uint32_t kRankIpv6 = 100;
inline constexpr std::uint32_t kRankLan = 60;
inline constexpr std::uint32_t kRankFallback = 50;
inline constexpr std::uint32_t kRankPublicV4 = 40;

// Which private IPv4 addresses the ranking keeps: none, those in the /24 of
// our own address, or all.
struct LanFilter {
  enum class Mode : std::uint8_t { none = 0, our_subnet = 1, any = 2 };
  Mode mode = Mode::any;
  network::Ipv4Octets ours{};

  static LanFilter drop_all() { return {Mode::none, {}}; }
  static LanFilter subnet_of(const network::Ipv4Octets& ours) { return {Mode::our_subnet, ours}; }
  static LanFilter accept_all() { return {Mode::any, {}}; }
  // From our local address: our subnet with one, none without.
  static LanFilter of_local(const std::optional<network::Ipv4Octets>& ours);
  bool admits(const network::Ipv4Octets& address) const;
};

// Whether the address lies on a foreign LAN: a private IPv4 address (10/8,
// 100.64/10, 172.16/12, 192.168/16; never the Wi-Fi Direct group's
// 192.168.49/24) outside the /24 of our own IPv4 address, or any private
// address when we have none. IPv6 and public addresses never do.
bool lan_scope_of(const network::IpAddr& address, const std::optional<network::Ipv4Octets>& ours);

// (ip, LAN address), then (public, LAN) of each device entry in order.
std::vector<AddressCandidate> contact_address_candidates(const types::Contact& contact);

// The candidates' addresses ranked, in insertion order: IPv6 100, private or
// LAN IPv4 60 (as the filter admits), the fallback 50, public IPv4 40. An
// address already listed is replaced only by a strictly higher rank.
// Unspecified addresses and LAN addresses in 127/8, 169.254/16 or 192.0.0/24
// are never listed.
std::vector<RankedAddress> rank_address_candidates(std::span<const AddressCandidate> candidates,
                                                   const std::optional<network::SocketAddr>& fallback,
                                                   const LanFilter& filter);

// A copy sorted by rank, highest first; equal ranks keep their order.
std::vector<RankedAddress> sorted_device_entries(std::span<const RankedAddress> ranked);

// The contact's ranked candidates (fallback its Wi-Fi Direct address, every
// LAN address admitted), sorted.
std::vector<RankedAddress> contact_ranked_addresses(const types::Contact& contact);

// Whether the contact has a validated direct path that still counts.
bool has_validated_path(const types::Contact& contact);

struct BestAddrs {
  network::SocketAddr primary;
  std::optional<network::SocketAddr> alternate;  // the best other ranked address
};

// Primary: the validated path, else the best ranked address; alternate: the
// best ranked address other than the primary. None without either.
std::optional<BestAddrs> contact_best_addrs(const types::Contact& contact);

// The keys a relay send may be addressed to: `pubkey`, the fleet members, the
// device entries' keys, in that order without duplicates, less the refused.
std::vector<std::array<std::uint8_t, 32>> contact_device_keys(const types::Contact& contact);

// Asked only when needed: our outward-facing local IPv4 address.
using LocalIpSource = std::function<std::optional<network::Ipv4Octets>()>;

// Whether the contact's recorded path calls for the relay as well: no
// validated path, or one on a foreign LAN (lan_scope_of).
bool path_needs_relay(const types::Contact& contact, const std::optional<network::Ipv4Octets>& ours);

// The relay list of a direct send: the contact's device keys when its path
// calls for the relay, else none.
std::vector<std::array<std::uint8_t, 32>> contact_relay_keys(const types::Contact& contact, const LocalIpSource& ours);
std::vector<std::array<std::uint8_t, 32>> contact_relay_keys(const AppState& app, const types::Contact& contact);

// Our outward-facing local IPv4 address (the lookup's, else the host's); none
// when the host has no usable route.
std::optional<network::Ipv4Octets> our_local_ip(const AppState& app);
// The same, asked at most once over the source's life.
LocalIpSource our_local_ip_once(const AppState& app);

// An address in our LAN: a private IPv4 address in our /24.
bool in_our_lan(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& ours);

// The key of the first device entry whose public or LAN address is `address`
// (IPv6 flow information and scope included), else `fallback`.
std::array<std::uint8_t, 32> device_key_for_addr(std::span<const types::ContactDevice> devices,
                                                 const network::SocketAddr& address,
                                                 const std::array<std::uint8_t, 32>& fallback);

}  // namespace qorvat::app::sync
