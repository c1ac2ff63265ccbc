#pragma once
// How a contact is reached, as the accent colours and the ring tiers show it:
// its link kind and the colour of each kind.

#include <cstdint>
#include <span>

#include "qorvat/types/contact.hpp"

namespace qorvat::ui {

// Best first; the values order the kinds.
enum class LinkKind : std::uint8_t { lan = 0, direct = 1, reachable = 2, relay_only = 3, offline = 4 };

// Offline when not online; relay only while no direct path is validated; over
// a validated path, the Wi-Fi Direct group (IPv4 192.168.49.0/24) when the
// current address lies in it, else the LAN when the path is on the same LAN,
// else a direct path elsewhere.
LinkKind contact_link_kind(const types::Contact& contact);

// The same kinds read from the last known address alone: offline when not
// online, relay only without an address, then the Wi-Fi Direct group, the
// same LAN, or elsewhere.
LinkKind contact_address_kind(const types::Contact& contact);

// The colour of a link kind (canvas form); a value outside the kinds gives the LAN colour.
std::uint32_t link_kind_colour(LinkKind kind) noexcept;

// With `has_remote` (the contact's conversation has someone besides us), the
// colour of the contact's own kind; otherwise of the best kind among the
// sibling devices not locked out, the LAN colour when there is none.
std::uint32_t contact_link_colour(std::span<const types::Contact> contacts, const types::Contact& contact,
                                  bool has_remote);

}  // namespace qorvat::ui
