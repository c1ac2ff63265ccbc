/*
 * Decides how a contact is reached: at which addresses, through which device keys, and whether the
 * relay is still needed beside a direct path. A validated path that still has its time goes before
 * the ranked addresses and can make the relay list empty. Our local address comes through a
 * callable, so it is looked up only when a path has to be judged.
 */
#include "qorvat/app/reach/contact_reach.hpp"

#include <algorithm>
#include <memory>

#include "qorvat/app/app_state.hpp"

namespace qorvat::app::sync {

namespace {

using network::SocketAddr;

void add_unique_key(std::vector<Id32>& keys, const Id32& key) {
  if (std::ranges::find(keys, key) == keys.end()) keys.push_back(key);
}

}  // namespace

// A path whose time was reset keeps its address but no longer counts.
bool has_validated_path(const types::Contact& contact) {
  return contact.validated_path && contact.validated_path->at.has_value();
}

std::optional<BestAddrs> contact_best_addrs(const types::Contact& contact) {
  const std::vector<RankedAddress> ranked = contact_ranked_addresses(contact);
  std::optional<SocketAddr> primary;
  if (has_validated_path(contact)) {
    primary = contact.validated_path->addr;
  } else if (!ranked.empty()) {
    primary = ranked.front().addr;
  }
  if (!primary) return std::nullopt;
  BestAddrs best{*primary, std::nullopt};
  // The alternate is the first ranked address that differs from the primary, so a validated path
  // that is also ranked is not given twice.
  const auto other = std::ranges::find_if(ranked, [&](const RankedAddress& r) { return r.addr != *primary; });
  if (other != ranked.end()) best.alternate = other->addr;
  return best;
}

std::vector<std::array<std::uint8_t, 32>> contact_device_keys(const types::Contact& contact) {
  std::vector<Id32> keys;
  keys.reserve(1 + contact.fleet_members.size() + contact.devices.size());
  if (contact.pubkey) keys.push_back(*contact.pubkey);
  for (const Id32& k : contact.fleet_members) add_unique_key(keys, k);
  for (const types::ContactDevice& d : contact.devices) add_unique_key(keys, d.device_key);
  // Refusal is applied last, so it also takes out the pubkey or a fleet member, and the list can
  // end up empty.
  std::erase_if(keys, [&](const Id32& k) { return std::ranges::find(contact.refused_devices, k) != contact.refused_devices.end(); });
  return keys;
}

bool path_needs_relay(const types::Contact& contact, const std::optional<network::Ipv4Octets>& ours) {
  return !has_validated_path(contact) || lan_scope_of(contact.validated_path->addr.ip, ours);
}

std::vector<std::array<std::uint8_t, 32>> contact_relay_keys(const types::Contact& contact, const LocalIpSource& ours) {
  // The path is tested first so that `ours()` is not called when its answer cannot matter.
  if (!has_validated_path(contact) || path_needs_relay(contact, ours())) return contact_device_keys(contact);
  return {};
}

std::vector<std::array<std::uint8_t, 32>> contact_relay_keys(const AppState& app, const types::Contact& contact) {
  return contact_relay_keys(contact, [&app] { return our_local_ip(app); });
}

bool in_our_lan(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& ours) {
  const std::optional<network::Ipv4Octets> v4 =
      address.is_v6() ? address.ip.mapped_v4() : std::optional<network::Ipv4Octets>(address.ip.v4_octets());
  if (!v4 || !ours || !network::is_private_ipv4(network::IpAddr::v4(*v4))) return false;
  // The 192.168.49 subnet does not count as our LAN, even when our own address lies in it.
  if ((*v4)[0] == 192 && (*v4)[1] == 168 && (*v4)[2] == 49) return false;
  return std::equal(v4->begin(), v4->begin() + 3, ours->begin());
}

std::optional<network::Ipv4Octets> our_local_ip(const AppState& app) {
  return app.lookup.local_ip ? app.lookup.local_ip->local_ip() : network::local_ip();
}

LocalIpSource our_local_ip_once(const AppState& app) {
  // The outer optional tells whether the lookup has run and the inner one holds its answer, so a
  // missing address is remembered too. Copies of the callable share this cell, and `app` must
  // outlive them all.
  auto asked = std::make_shared<std::optional<std::optional<network::Ipv4Octets>>>();
  return [&app, asked] {
    if (!*asked) *asked = our_local_ip(app);
    return **asked;
  };
}

std::array<std::uint8_t, 32> device_key_for_addr(std::span<const types::ContactDevice> devices,
                                                 const network::SocketAddr& address,
                                                 const std::array<std::uint8_t, 32>& fallback) {
  for (const types::ContactDevice& d : devices) {
    if (d.public_addr == address || d.lan_addr == address) return d.device_key;
  }
  return fallback;
}

}  // namespace qorvat::app::sync
