/*
 * Sorts a contact's connection into a LinkKind and maps that to a theme colour. One classification
 * goes by the known address, the other first demands a validated path, and contact_link_colour
 * uses the latter for a single contact or for the best link among the siblings.
 */
#include "qorvat/ui/qorvat_app/link_colours.hpp"

#include <algorithm>

#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

// Matches 192.168.49.x; an address that is still IPv6 after normalising never matches.
bool in_direct_group(const network::IpAddr& ip) {
  const network::IpAddr v4 = ip.normalized();
  if (v4.is_v6) return false;
  const auto o = v4.v4_octets();
  return o[0] == 192 && o[1] == 168 && o[2] == 49;
}

}  // namespace

LinkKind contact_address_kind(const types::Contact& contact) {
  if (!contact.online) return LinkKind::offline;
  if (!contact.ip) return LinkKind::relay_only;
  if (in_direct_group(contact.ip->ip)) return LinkKind::direct;
  return contact.same_lan ? LinkKind::lan : LinkKind::reachable;
}

LinkKind contact_link_kind(const types::Contact& contact) {
  if (!contact.online) return LinkKind::offline;
  if (!contact.validated_path || !contact.validated_path->at) return LinkKind::relay_only;
  if (contact.ip && in_direct_group(contact.ip->ip)) return LinkKind::direct;
  return contact.same_lan ? LinkKind::lan : LinkKind::reachable;
}

std::uint32_t link_kind_colour(LinkKind kind) noexcept {
  switch (kind) {
    case LinkKind::direct: return theme::kLinkDirect;
    case LinkKind::reachable: return theme::kLinkReachable;
    case LinkKind::relay_only: return theme::kLinkNoAddress;
    case LinkKind::offline: return theme::kLinkOffline;
    case LinkKind::lan: break;
  }
  // Also the colour for a value outside the enumerators.
  return theme::kLinkLan;
}

std::uint32_t contact_link_colour(std::span<const types::Contact> contacts, const types::Contact& contact,
                                  bool has_remote) {
  if (has_remote) return link_kind_colour(contact_link_kind(contact));
  bool any = false;
  LinkKind best = LinkKind::offline;
  for (const types::Contact& c : contacts) {
    if (!c.sibling || c.locked_out) continue;
    // The smaller enumerator wins, so the order of LinkKind is its ranking from best to worst.
    // Locked-out siblings do not count, and with none left the colour is that of lan.
    best = any ? std::min(best, contact_link_kind(c)) : contact_link_kind(c);
    any = true;
  }
  return link_kind_colour(any ? best : LinkKind::lan);
}

}  // namespace qorvat::ui
