/*
 * Turns contacts and groups into the rows of the contact list: which rows a tab and a search let
 * through, in what order, and with what name, status text and avatar. contact_list_entries picks
 * rows as kind-plus-index pairs, contact_sort_keys finds the conversation behind each row and
 * derives a key, and contact_list_order sorts the rows by those keys. The pairs hold positions,
 * not copies, so the contacts and groups must keep the same order from one step to the next.
 */
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "vimra/paint/shape.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;

// ASCII letters lowered; every other byte kept.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A group with no matching roster state counts as not left, so it stays in the list.
bool group_left(const ListGroup& g, std::span<const RosterState> rosters) {
  return std::ranges::any_of(rosters, [&](const RosterState& r) { return r.group_id == g.id && r.state == kRosterLeft; });
}

bool tab_takes_group(ListTab tab, const ListGroup& g) {
  switch (tab) {
    case ListTab::all: return true;
    case ListTab::friends: return false;
    // A count of 1 or less belongs here and 2 or more to molecules, so a group falls under exactly
    // one of these two tabs.
    case ListTab::atoms: return g.member_chains <= 1;
    case ListTab::molecules: return g.member_chains > 1;
  }
  return false;
}

}  // namespace

std::string contact_display_name(const types::Contact& contact) {
  if (!contact.published_name.empty()) return contact.published_name;
  // The fallback words come from the identity key, so the contact keeps the same words for as long
  // as its key is unchanged.
  return zemk::pseudonym_words(contact.identity_key);
}

bool contact_name_pending(const types::Contact& contact) {
  // Both conditions must hold. A contact with a key but no published name is not pending and is
  // shown by its pseudonym words.
  return contact.published_name.empty() && contact.identity_key == types::Id32{};
}

std::string shown_contact_name(const types::Contact& contact) {
  if (contact_name_pending(contact)) return ui_text(ui_key<260>()).to_string();
  return contact_display_name(contact);
}

std::vector<ListEntry> contact_list_entries(std::span<const types::Contact> contacts,
                                            std::span<const ListGroup> groups, std::span<const RosterState> rosters,
                                            ListTab tab, std::string_view search) {
  std::vector<ListEntry> out;
  // An empty search gives an empty needle, which turns the name filters off. Needle and names are
  // lowered by the same ASCII rule, so "ANNA" finds "Hanna", while an accented capital matches
  // only itself.
  const std::string needle = lowered(search);
  if (tab == ListTab::all || tab == ListTab::friends) {
    for (std::size_t i = 0; i < contacts.size(); ++i) {
      if (contacts[i].sibling) continue;
      if (!needle.empty() && lowered(contact_display_name(contacts[i])).find(needle) == std::string::npos) continue;
      out.push_back({ListKind::contact, i});
    }
  }
  // Groups are added after all contacts. That order survives in contact_list_order between rows
  // whose keys are equal.
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (group_left(groups[i], rosters) || !tab_takes_group(tab, groups[i])) continue;
    if (!needle.empty() && lowered(groups[i].title).find(needle) == std::string::npos) continue;
    out.push_back({ListKind::group, i});
  }
  return out;
}

ListSortKey conversation_sort_key(const conversation::Conversation* conversation) {
  ListSortKey key;
  // A row without a conversation still needs a key, because contact_list_order expects one key for
  // each entry.
  if (conversation == nullptr) return key;
  key.quiet = conversation->unread == 0;
  for (const conversation::MessageRow& row : conversation->rows) {
    // Control and deleted rows do not move a conversation up the list. Taking the maximum means
    // the rows need not be in time order.
    if (!row.control && !row.deleted) key.newest = std::max(key.newest, row.timestamp);
  }
  return key;
}

// Sorts entries in place and returns the permutation: the entry now at position k was at order[k]
// before, so a caller can rearrange parallel data the same way. If the counts differ, entries stay
// untouched and the result is empty.
std::vector<std::size_t> contact_list_order(std::vector<ListEntry>& entries, std::span<const ListSortKey> keys) {
  if (keys.size() != entries.size()) return {};
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Unread conversations come first, then the newest message. For example, keys of quiet/50,
  // unread/10 and quiet/90 give the order 1, 2, 0.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    if (keys[a].quiet != keys[b].quiet) return !keys[a].quiet;
    return keys[a].newest > keys[b].newest;
  });
  std::vector<ListEntry> sorted;
  sorted.reserve(entries.size());
  // The sorted copy goes into a second vector, since writing into entries directly would overwrite
  // rows still to be read.
  for (std::size_t i : order) sorted.push_back(entries[i]);
  entries = std::move(sorted);
  return order;
}

std::vector<ListSortKey> contact_sort_keys(std::span<const ListEntry> entries,
                                           std::span<const std::optional<types::Id32>> contact_tokens,
                                           std::span<const ListGroup> groups,
                                           std::span<const conversation::Conversation> conversations) {
  std::unordered_map<types::Id32, const conversation::Conversation*, types::Id32Hash> by_token;
  by_token.reserve(conversations.size());
  // try_emplace keeps the first conversation if a token occurs twice. The map holds pointers into
  // the span and is used only within this call.
  for (const conversation::Conversation& c : conversations) by_token.try_emplace(c.token, &c);
  const auto find = [&](const types::Id32& token) -> const conversation::Conversation* {
    const auto it = by_token.find(token);
    return it == by_token.end() ? nullptr : it->second;
  };
  std::vector<ListSortKey> keys;
  keys.reserve(entries.size());
  for (const ListEntry& e : entries) {
    const conversation::Conversation* c = nullptr;
    if (e.kind == ListKind::contact) {
      // contact_tokens runs parallel to the contacts, not to entries, hence e.index. An index past
      // its end or an empty token leaves c null, which yields the default key.
      if (e.index < contact_tokens.size() && contact_tokens[e.index]) c = find(*contact_tokens[e.index]);
    } else if (e.index < groups.size()) {
      c = find(groups[e.index].id);
    }
    keys.push_back(conversation_sort_key(c));
  }
  return keys;
}

std::string fleet_row_status_text(const types::Contact& contact) {
  return contact.online ? ui_text(ui_key<325>()).to_string() : ui_text(ui_key<331>()).to_string();
}

std::string contact_status_line(const types::Contact& contact, const types::Id32& own_party_id,
                                const std::optional<SiblingSecuring>& sibling_state) {
  // The order sets the priority: a superseded identity hides everything else, then the sibling's
  // securing state, then the ceremony or online state.
  if (contact.identity_superseded) return ui_text(ui_key<573>()).to_string();
  if (sibling_state) {
    if (sibling_state->device_known) {
      const std::string name = sibling_state->device_name.value_or(ui_text(ui_key<574>()).to_string());
      return sibling_state->secured ? ui_text(ui_key<575>(name)).to_string() : ui_text(ui_key<576>(name)).to_string();
    }
    // A sibling state with neither a known device nor a finished securing says nothing here and
    // falls through to the ordinary status below.
    if (sibling_state->secured) return ui_text(ui_key<577>()).to_string();
  }
  const bool settled = contact.clutch_state == types::ClutchState::Complete;
  // Online or offline is shown once the ceremony is complete, or when there is no remote
  // participant to hold one with.
  if (settled || types::remote_participant_count(contact, own_party_id) == 0) return fleet_row_status_text(contact);
  return ui_text(ui_key<242>()).to_string();
}

// The margin is a tenth of the radius but at least 2, plus 1. A radius of 30 gives 34, and a
// radius of 10 gives 13.
float avatar_ring_radius(float r) noexcept { return r + 1.0f + std::max(0.1f * r, 2.0f); }

void avatar_with_ring(const vimra::paint::Canvas& canvas, const types::Contact& contact, ScaledPicture& kept, float cx,
                      float cy, float r, std::uint32_t ring_colour) {
  // Only a stored avatar's exact size is drawn; anything else shows the noise.
  const auto n = static_cast<std::size_t>(std::max(2.0f * r, 1.0f));
  // n is the disc's diameter cut to a whole number, at least 1, so a radius of 10.6 asks for a
  // picture 21 wide.
  const base::Bytes& picture =
      picture_for(kept, contact.avatar ? &*contact.avatar : nullptr, noise_seed(contact.identity_key), n);
  draw_avatar_disc(canvas, picture, n, cx, cy, r);
  vimra::paint::fill_circle(canvas, ring_colour, std::nullopt, cx, cy, avatar_ring_radius(r));
}

std::vector<std::pair<types::Id32, std::string>> named_parties(
    std::span<const std::pair<types::Id32, std::string>> names) {
  std::vector<std::pair<types::Id32, std::string>> out;
  out.reserve(names.size());
  // Each id is kept in its place, duplicates included; only an empty name is replaced, by the
  // placeholder shown_contact_name also uses.
  for (const auto& [id, name] : names) out.emplace_back(id, name.empty() ? ui_text(ui_key<260>()).to_string() : name);
  return out;
}

}  // namespace qorvat::ui
