#pragma once
// How a contact is reached, as the accent colours show it: its link kind and
// the colour of each kind.

#include <cstdint>
#include <span>

#include "qorvat/types/contact.hpp"

namespace qorvat::ui {

// Best first; the values order the kinds.
enum class LinkKind : std::uint8_t { lan = 0, direct = 1, reachable = 2, no_address = 3, offline = 4 };

// Offline when not online; online without a known address; an address in the
// Wi-Fi Direct group range (192.168.49.0/24); a private address or a device
// heard on the LAN; any other address.
LinkKind contact_link_kind(const types::Contact& contact);

// The accent colour of a link kind (canvas form).
std::uint32_t link_kind_colour(LinkKind kind) noexcept;

// The colour of the contact's own link kind when `own` is set; otherwise of the
// best link kind among the sibling contacts (offline when there is none).
std::uint32_t contact_link_colour(std::span<const types::Contact> contacts, const types::Contact& contact, bool own);

}  // namespace qorvat::ui
