#pragma once
// The application's side of the small group operations: the group
// conversation's participants following who stands, a member's bundles from
// devices its friend still has, marking a group live, and the profile name a
// group record takes.

#include <cstddef>
#include <string>
#include <vector>

#include "qorvat/groups/records.hpp"

namespace qorvat::storage {
class FleetSettings;
}

namespace qorvat::app {

struct AppState;

// The group conversation (token = group id) lists the standing parties; true
// when its list was replaced. The member device tokens are derived again
// either way, and standing members' handle proofs that no contact holds and
// no folded peer stands for (ours excepted) go to the fleet refresh.
bool sync_molecule_participants(AppState& app, const groups::Id32& group);

// Copies of the bundles of `party` whose device the contact at `contact` still
// has and whose signature checks under that device, in the set's order.
std::vector<groups::BundleRecord> verified_party_bundles(const groups::RosterRecords& records,
                                                         const groups::Id32& party, const AppState& app,
                                                         std::size_t contact);

// The group's local record in phase 1 (appended when it has none), stored when
// the vault is open (a failure is logged, the phase stays).
void mark_molecule_joined(AppState& app, const groups::Id32& group);

// The text setting "profile.name", else the empty text.
std::string profile_name_setting(const storage::FleetSettings* settings);

}  // namespace qorvat::app
