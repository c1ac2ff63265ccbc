#pragma once
// The ready screen's contact list: which friends and groups a tab and a
// search show, in what order, a contact's status line, its avatar with the
// coloured ring, and the named parties of the reaction bar.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qorvat/conversation/conversation.hpp"
#include "qorvat/types/contact.hpp"
#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

enum class ListKind : std::uint8_t { contact = 0, group = 1 };
struct ListEntry {
  ListKind kind = ListKind::contact;
  std::size_t index = 0;
  friend bool operator==(const ListEntry&, const ListEntry&) = default;
};

enum class ListTab : std::uint8_t { all = 0, friends = 1, atoms = 2, molecules = 3 };

// What the list reads of a group: its id, its title and how many friendship
// chains its members have (more than one makes it a molecule).
struct ListGroup {
  types::Id32 id{};
  std::string title;
  std::size_t member_chains = 0;
};
// A group's roster state; state 3 (left) hides it.
struct RosterState {
  types::Id32 group_id{};
  std::uint8_t state = 0;
};
inline constexpr std::uint8_t kRosterLeft = 3;

// The name a contact shows: its published name, else the two pseudonym words
// of its party id.
std::string contact_display_name(const types::Contact& contact);

// Whether a contact has neither a published name nor a party id yet: the
// screens show it as "Pending…".
bool contact_name_pending(const types::Contact& contact);

// What the screens call a contact: its display name, or "Pending…" while its
// name is pending.
std::string shown_contact_name(const types::Contact& contact);

// Contacts first (on All and Friends: each that is not a sibling device and,
// with a search text, whose lower-cased display name contains the lower-cased
// text), then groups (not left; All takes every one, Friends none, Atoms those
// with at most one member chain, Molecules the rest; with a search text the
// lower-cased title must contain it), each in stored order.
std::vector<ListEntry> contact_list_entries(std::span<const types::Contact> contacts,
                                            std::span<const ListGroup> groups, std::span<const RosterState> rosters,
                                            ListTab tab, std::string_view search);

// The key the list sorts by: whether the item's conversation has no unread
// rows, and its newest row's time (rows without a control payload and not
// deleted; the smallest i64 when none).
struct ListSortKey {
  bool quiet = true;
  std::int64_t newest = INT64_MIN;
  friend bool operator==(const ListSortKey&, const ListSortKey&) = default;
};
ListSortKey conversation_sort_key(const conversation::Conversation* conversation);

// Orders entries stably with unread items first, then newest first; `keys`
// holds one key per entry, in the same order. Returns the order taken: the
// former index of each entry now in place (empty when the sizes differ and
// nothing moved).
std::vector<std::size_t> contact_list_order(std::vector<ListEntry>& entries, std::span<const ListSortKey> keys);

// The keys of `entries` from the conversations: a contact's is the
// conversation whose token is `contact_tokens[index]` (none when that is
// absent), a group's the one whose token is the group id.
std::vector<ListSortKey> contact_sort_keys(std::span<const ListEntry> entries,
                                           std::span<const std::optional<types::Id32>> contact_tokens,
                                           std::span<const ListGroup> groups,
                                           std::span<const conversation::Conversation> conversations);

// What a contact's friendship is doing on another of the user's devices.
struct SiblingSecuring {
  std::optional<std::string> device_name;  // the device, when it is known (its fleet name or none)
  bool device_known = false;
  bool secured = false;
};

// The status line under a contact: the different-identity warning; with the
// sibling state shown, securing or secured on another device; else the fleet
// row's status once the friendship is settled (or has no remote participant),
// else "waiting for them to add you".
std::string contact_status_line(const types::Contact& contact, const types::Id32& own_party_id,
                                const std::optional<SiblingSecuring>& sibling_state);

// The contact's fleet-row status text: "online" or "offline".
std::string fleet_row_status_text(const types::Contact& contact);

// The radius of the ring drawn around an avatar of radius r: r + 1 + max(0.1·r, 2).
float avatar_ring_radius(float r) noexcept;

struct ScaledPicture;

// The contact's avatar (or the seeded noise picture of its party id) as a
// disc of radius r at the centre, its scaled picture kept in `kept` between
// frames, then a disc of the ring radius in the ring colour under it, showing
// as a ring.
void avatar_with_ring(const vimra::paint::Canvas& canvas, const types::Contact& contact, ScaledPicture& kept, float cx,
                      float cy, float r, std::uint32_t ring_colour);

// Each named party with its name, or "Pending…" for an empty one.
std::vector<std::pair<types::Id32, std::string>> named_parties(
    std::span<const std::pair<types::Id32, std::string>> names);

}  // namespace qorvat::ui
