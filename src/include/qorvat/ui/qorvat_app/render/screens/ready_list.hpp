#pragma once
// The ready screen's list as the application holds it: its groups, the
// entries a tab and a search show in their order, and the colour a row's name
// takes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"

namespace qorvat::ui {

class QorvatApp;

// Each group with its title and the number of its standing members (more
// than one makes the group a molecule).
std::vector<ListGroup> list_groups(AppState& app);

// The name a group shows: its held title, else empty.
std::string group_display_name(const groups::MoleculeRoster& group);
std::vector<RosterState> list_roster_states(const AppState& app);

// contact_list_entries of the application's contacts and groups, ordered by
// contact_list_order with each conversation's key; the keys, in the entries'
// order, go to `keys` when given.
std::vector<ListEntry> ready_list_items(AppState& app, ListTab tab, std::string_view search,
                                        std::vector<ListSortKey>* keys = nullptr);

// The colour of a contact's name: party_colour of BLAKE3(its party id ‖ ours)
// when it has a participant other than us, else grey (0xff4b4b4b).
std::uint32_t contact_name_colour(AppState& app, const types::Contact& contact);
// A group's: party_colour of BLAKE3(group id ‖ our party id).
std::uint32_t group_name_colour(AppState& app, const types::Id32& group_id);

}  // namespace qorvat::ui
