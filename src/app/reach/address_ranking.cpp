#include <algorithm>

#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app::sync {

namespace {

using network::SocketAddr;

bool wfd_group_subnet(const network::Ipv4Octets& a) { return a[0] == 192 && a[1] == 168 && a[2] == 49; }

// Lists the address with its rank, or raises the listed one when the rank is higher.
void merge_ranked(std::vector<RankedAddress>& out, const SocketAddr& addr, std::uint32_t rank, AddressKind kind) {
  const auto listed = std::ranges::find(out, addr, &RankedAddress::addr);
  if (listed == out.end()) {
    out.push_back(RankedAddress{addr, rank, kind});
  } else if (rank > listed->rank) {
    *listed = RankedAddress{addr, rank, kind};
  }
}

void rank_public_side(std::vector<RankedAddress>& out, const SocketAddr& a, const LanFilter& filter) {
  if (a.is_unspecified()) return;
  if (a.is_v6()) {
    merge_ranked(out, a, kRankIpv6, AddressKind::ipv6);
    return;
  }
  if (!network::is_private_ipv4(a.ip)) {
    merge_ranked(out, a, kRankPublicV4, AddressKind::public_v4);
  } else if (filter.admits(a.ip.v4_octets())) {
    merge_ranked(out, a, kRankLan, AddressKind::lan);
  }
}

void rank_lan_side(std::vector<RankedAddress>& out, const SocketAddr& a, const LanFilter& filter) {
  if (a.is_v6() || network::unusable_own_ipv4(a.ip.v4_octets())) return;
  if (filter.admits(a.ip.v4_octets())) merge_ranked(out, a, kRankLan, AddressKind::lan);
}

}  // namespace

LanFilter LanFilter::of_local(const std::optional<network::Ipv4Octets>& ours) {
  return ours ? subnet_of(*ours) : drop_all();
}

bool LanFilter::admits(const network::Ipv4Octets& address) const {
  switch (mode) {
    case Mode::none:
      return false;
    case Mode::our_subnet:
      return std::equal(address.begin(), address.begin() + 3, ours.begin());
    case Mode::any:
      return true;
  }
  return false;
}

bool lan_scope_of(const network::IpAddr& address, const std::optional<network::Ipv4Octets>& ours) {
  if (address.is_v6) return false;
  const network::Ipv4Octets a = address.v4_octets();
  if (wfd_group_subnet(a) || !network::is_private_ipv4(address)) return false;
  return !ours || !std::equal(a.begin(), a.begin() + 3, ours->begin());
}

std::vector<AddressCandidate> contact_address_candidates(const types::Contact& contact) {
  std::vector<AddressCandidate> out;
  out.reserve(contact.devices.size() + 1);
  std::optional<SocketAddr> lan;
  if (contact.lan_ip && contact.lan_port) lan = SocketAddr::v4(*contact.lan_ip, *contact.lan_port);
  out.push_back(AddressCandidate{contact.ip, lan});
  for (const types::ContactDevice& d : contact.devices) out.push_back(AddressCandidate{d.public_addr, d.lan_addr});
  return out;
}

std::vector<RankedAddress> rank_address_candidates(std::span<const AddressCandidate> candidates,
                                                   const std::optional<SocketAddr>& fallback,
                                                   const LanFilter& filter) {
  std::vector<RankedAddress> out;
  out.reserve(candidates.size() * 2 + 1);
  for (const AddressCandidate& c : candidates) {
    if (c.public_addr) rank_public_side(out, *c.public_addr, filter);
    if (c.lan_addr) rank_lan_side(out, *c.lan_addr, filter);
  }
  if (fallback && !fallback->is_unspecified()) merge_ranked(out, *fallback, kRankFallback, AddressKind::fallback);
  return out;
}

std::vector<RankedAddress> sorted_device_entries(std::span<const RankedAddress> ranked) {
  std::vector<RankedAddress> out(ranked.begin(), ranked.end());
  std::ranges::stable_sort(out, std::ranges::greater{}, &RankedAddress::rank);
  return out;
}

std::vector<RankedAddress> contact_ranked_addresses(const types::Contact& contact) {
  const std::vector<AddressCandidate> candidates = contact_address_candidates(contact);
  return sorted_device_entries(rank_address_candidates(candidates, contact.wfd_addr, LanFilter::accept_all()));
}

}  // namespace qorvat::app::sync
