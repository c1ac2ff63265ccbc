#include "qorvat/ui/qorvat_app/render/ready_list.hpp"

#include <algorithm>

#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"

namespace qorvat::ui {
namespace {

constexpr std::uint32_t kNoPartnerGrey = 0xFF4B4B4Bu;

bool friend_with_chain(const QorvatApp& app, const types::Id32& party) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && c.identity_key == party && c.friendship_id &&
           std::ranges::find(app.friendships, *c.friendship_id, &types::FriendshipList::value_type::first) !=
               app.friendships.end();
  });
}

}  // namespace

std::string group_display_name(const groups::Molecule& group) {
  if (group.title && !group.title->empty()) return *group.title;
  return group.fallback_name.value_or(std::string());
}

std::vector<types::Id32> chain_ids_matching(QorvatApp& app, std::size_t index) {
  std::vector<types::Id32> out;
  if (index >= app.molecules.size()) return out;
  const types::Id32& group_id = app.molecules[index].group_id;
  const auto conv = std::ranges::find(app.conversations, group_id, &conversation::Conversation::token);
  if (conv == app.conversations.end()) return out;
  const auto own = types::party_id(app.identity, false);
  for (const types::Id32& p : conv->participants) {
    if ((!own || p != *own) && friend_with_chain(app, p)) out.push_back(p);
  }
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<ListGroup> list_groups(QorvatApp& app) {
  std::vector<ListGroup> out;
  out.reserve(app.molecules.size());
  for (std::size_t i = 0; i < app.molecules.size(); ++i) {
    out.push_back({app.molecules[i].group_id, group_display_name(app.molecules[i]), chain_ids_matching(app, i).size()});
  }
  return out;
}

std::vector<RosterState> list_roster_states(const QorvatApp& app) {
  std::vector<RosterState> out;
  out.reserve(app.molecule_locals.size());
  for (const auto& [id, local] : app.molecule_locals) out.push_back({id, local.phase});
  return out;
}

std::vector<ListEntry> ready_list_items(QorvatApp& app, ListTab tab, std::string_view search,
                                        std::vector<ListSortKey>* keys_out) {
  const std::vector<ListGroup> groups = list_groups(app);
  std::vector<ListEntry> entries = contact_list_entries(app.contacts, groups, list_roster_states(app), tab, search);
  std::vector<std::optional<types::Id32>> tokens(app.contacts.size());
  for (const ListEntry& e : entries) {
    if (e.kind == ListKind::contact) tokens[e.index] = contact_token(app, app.contacts[e.index]);
  }
  const std::vector<ListSortKey> keys = contact_sort_keys(entries, tokens, groups, app.conversations);
  const std::vector<std::size_t> order = contact_list_order(entries, keys);
  if (keys_out != nullptr) {
    keys_out->clear();
    keys_out->reserve(order.size());
    for (std::size_t i : order) keys_out->push_back(keys[i]);
  }
  return entries;
}

std::uint32_t contact_name_colour(QorvatApp& app, const types::Contact& contact) {
  const auto own = types::party_id(app.identity, contact.sibling);
  if (!own || types::remote_participant_count(contact, *own) == 0) return kNoPartnerGrey;
  return party_colour(party_colour_key(contact.identity_key, *own));
}

std::uint32_t group_name_colour(QorvatApp& app, const types::Id32& group_id) {
  const auto own = types::party_id(app.identity, false);
  const types::Id32 ours = own.value_or(types::Id32{});
  return party_colour(party_colour_key(group_id, ours));
}

}  // namespace qorvat::ui
