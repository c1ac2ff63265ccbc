/*
 * Builds the data behind the Ready screen's list: which contacts and groups appear, in what order,
 * and in what name colours. ready_list_items ties it together: it flattens the groups and their
 * local phases into plain lists, filters by tab and search text, then sorts. Entries refer to
 * contacts and groups by index, so app.contacts and app.molecules must not change while the
 * entries are in use.
 */
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"

#include <algorithm>

#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kNoPartnerGrey = 0xFF4B4B4Bu;

}  // namespace

std::string group_display_name(const groups::MoleculeRoster& group) { return groups::held_title(group.records); }

// One item per group in the order of app.molecules, so an index into the result is also an index
// into app.molecules.
std::vector<ListGroup> list_groups(AppState& app) {
  std::vector<ListGroup> out;
  out.reserve(app.molecules.size());
  for (std::size_t i = 0; i < app.molecules.size(); ++i) {
    const groups::MoleculeRoster& group = app.molecules[i];
    out.push_back({group.molecule_id, group_display_name(group), groups::chain_ids_matching(group.records).size()});
  }
  return out;
}

std::vector<RosterState> list_roster_states(const AppState& app) {
  std::vector<RosterState> out;
  out.reserve(app.molecule_locals.size());
  for (const auto& [id, local] : app.molecule_locals) out.push_back({id, local.phase});
  return out;
}

std::vector<ListEntry> ready_list_items(AppState& app, ListTab tab, std::string_view search,
                                        std::vector<ListSortKey>* keys_out) {
  const std::vector<ListGroup> groups = list_groups(app);
  std::vector<ListEntry> entries = contact_list_entries(app.contacts, groups, list_roster_states(app), tab, search);
  // Indexed by contact, not by entry. Contacts that the tab or the search left out keep an empty
  // token.
  std::vector<std::optional<types::Id32>> tokens(app.contacts.size());
  for (const ListEntry& e : entries) {
    if (e.kind == ListKind::contact) tokens[e.index] = contact_token(app, app.contacts[e.index]);
  }
  const std::vector<ListSortKey> keys = contact_sort_keys(entries, tokens, groups, app.conversations);
  const std::vector<std::size_t> order = contact_list_order(entries, keys);
  if (keys_out != nullptr) {
    keys_out->clear();
    keys_out->reserve(order.size());
    // The keys follow the sorted order: with order {2, 0, 1} the caller gets keys[2], keys[0],
    // keys[1].
    for (std::size_t i : order) keys_out->push_back(keys[i]);
  }
  return entries;
}

std::uint32_t contact_name_colour(AppState& app, const types::Contact& contact) {
  const auto own = types::party_id(app.identity, contact.sibling);
  // Grey when we have no party id of our own, or when the contact has no participant besides us.
  if (!own || types::remote_participant_count(contact, *own) == 0) return kNoPartnerGrey;
  return party_colour(party_colour_key(contact.identity_key, *own));
}

std::uint32_t group_name_colour(AppState& app, const types::Id32& group_id) {
  const auto own = types::party_id(app.identity, false);
  const types::Id32 ours = own.value_or(types::Id32{});
  return party_colour(party_colour_key(group_id, ours));
}

}  // namespace qorvat::ui
