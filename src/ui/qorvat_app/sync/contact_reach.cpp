/*
 * Decides where a contact can be reached and under which device keys, and turns that into sync
 * targets for sibling contacts. Addresses are ranked by source, device keys are filtered against
 * the contact's refused list, and an address counts as local only when it is private and shares
 * our first three octets. sibling_targets combines these, so a change to the ranking or the LAN
 * test changes what it hands out.
 */
#include "qorvat/ui/qorvat_app/sync/contact_reach.hpp"

#include <algorithm>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui::sync {

namespace {

using network::SocketAddr;

bool usable(const std::optional<SocketAddr>& a) { return a && !a->is_unspecified(); }

}  // namespace

std::optional<BestAddrs> contact_best_addrs(const types::Contact& contact) {
  std::vector<SocketAddr> heard;
  if (usable(contact.ip)) heard.push_back(*contact.ip);
  for (const types::ContactDevice& d : contact.devices) {
    if (usable(d.public_addr)) heard.push_back(*d.public_addr);
  }
  for (const types::ContactDevice& d : contact.devices) {
    if (usable(d.lan_addr)) heard.push_back(*d.lan_addr);
  }
  if (heard.empty()) return std::nullopt;
  // The list's order is the preference: the contact's own address, then public device addresses,
  // then LAN ones. The alternate is the first entry of the other IP family, so [v4 A, v4 B, v6 C]
  // gives A with C.
  BestAddrs best{heard.front(), std::nullopt};
  const auto other = std::find_if(heard.begin(), heard.end(),
                                  [&](const SocketAddr& a) { return a.is_v6() != best.primary.is_v6(); });
  if (other != heard.end()) best.alternate = *other;
  return best;
}

std::vector<std::array<std::uint8_t, 32>> contact_device_keys(const types::Contact& contact) {
  std::vector<std::array<std::uint8_t, 32>> keys;
  for (const types::ContactDevice& d : contact.devices) {
    const auto& refused = contact.refused_devices;
    if (std::find(refused.begin(), refused.end(), d.device_key) != refused.end()) continue;
    if (std::find(keys.begin(), keys.end(), d.device_key) == keys.end()) keys.push_back(d.device_key);
  }
  return keys;
}

LanScope lan_scope_of(const network::Ipv4Octets& address, const std::optional<network::Ipv4Octets>& ours) {
  const bool wfd_group = address[0] == 192 && address[1] == 168 && address[2] == 49;
  LanScope scope;
  scope.private_lan = network::is_private_ipv4(network::IpAddr::v4(address)) && !wfd_group;
  scope.same_subnet = ours && std::equal(address.begin(), address.begin() + 3, ours->begin());
  return scope;
}

bool in_our_lan(const network::SocketAddr& address, const std::optional<network::Ipv4Octets>& ours) {
  const std::optional<network::Ipv4Octets> v4 =
      address.is_v6() ? address.ip.mapped_v4() : std::optional<network::Ipv4Octets>(address.ip.v4_octets());
  if (!v4) return false;
  const LanScope scope = lan_scope_of(*v4, ours);
  return scope.private_lan && scope.same_subnet;
}

std::optional<network::Ipv4Octets> our_local_ip(const QorvatApp& app) {
  return app.lookup.local_ip ? app.lookup.local_ip->local_ip() : network::local_ip();
}

std::vector<ChainSyncTarget> sibling_targets(QorvatApp& app) {
  std::vector<ChainSyncTarget> targets;
  // The outer optional says whether we have asked, the inner one holds the answer, so "no local
  // address" is remembered too.
  std::optional<std::optional<network::Ipv4Octets>> ours;  // asked for once, when needed
  auto our_address = [&] {
    if (!ours) ours = our_local_ip(app);
    return *ours;
  };
  for (const types::Contact& c : app.contacts) {
    if (!c.sibling || c.locked_out || !c.pubkey) continue;
    const std::optional<BestAddrs> best = contact_best_addrs(c);
    std::vector<Id32> keys;
    if (best) {
      // Keys go along if the contact has no address of its own or that address is in our LAN;
      // otherwise the target carries the address alone. A contact with no usable address needs at
      // least one key, or it is skipped.
      if (!c.ip || in_our_lan(*c.ip, our_address())) keys = contact_device_keys(c);
    } else {
      keys = contact_device_keys(c);
      if (keys.empty()) continue;
    }
    targets.push_back(ChainSyncTarget{*c.pubkey, best ? std::optional(best->primary) : std::nullopt, std::move(keys)});
  }
  return targets;
}

}  // namespace qorvat::ui::sync
