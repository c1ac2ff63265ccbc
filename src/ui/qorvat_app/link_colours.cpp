#include "qorvat/ui/qorvat_app/link_colours.hpp"

#include <algorithm>

#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

bool in_direct_group(const network::IpAddr& ip) {
  const network::IpAddr v4 = ip.normalized();
  if (v4.is_v6) return false;
  const auto o = v4.v4_octets();
  return o[0] == 192 && o[1] == 168 && o[2] == 49;
}

bool heard_on_lan(const types::Contact& contact) {
  return std::ranges::any_of(contact.devices, [](const types::ContactDevice& d) { return d.lan_addr.has_value(); });
}

}  // namespace

LinkKind contact_link_kind(const types::Contact& contact) {
  if (!contact.online) return LinkKind::offline;
  if (!contact.ip) return LinkKind::no_address;
  if (in_direct_group(contact.ip->ip)) return LinkKind::direct;
  if (network::is_private_ip(contact.ip->ip) || heard_on_lan(contact)) return LinkKind::lan;
  return LinkKind::reachable;
}

std::uint32_t link_kind_colour(LinkKind kind) noexcept {
  switch (kind) {
    case LinkKind::lan: return theme::kLinkLan;
    case LinkKind::direct: return theme::kLinkDirect;
    case LinkKind::reachable: return theme::kLinkReachable;
    case LinkKind::no_address: return theme::kLinkNoAddress;
    case LinkKind::offline: break;
  }
  return theme::kLinkOffline;
}

std::uint32_t contact_link_colour(std::span<const types::Contact> contacts, const types::Contact& contact, bool own) {
  if (own) return link_kind_colour(contact_link_kind(contact));
  LinkKind best = LinkKind::offline;
  for (const types::Contact& c : contacts) {
    if (c.sibling) best = std::min(best, contact_link_kind(c));
  }
  return link_kind_colour(best);
}

}  // namespace qorvat::ui
