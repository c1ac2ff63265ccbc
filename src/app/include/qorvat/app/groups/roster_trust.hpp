#pragma once
// The application's side of a group's roster: which devices it trusts for a
// party, who stands in a held group, taking a batch of records into a held
// roster, and the roster's way to the vault and the group's chains.

#include <cstdint>
#include <optional>
#include <vector>

#include "qorvat/groups/record_verify.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/app/protocol/fleet_fold_state.hpp"

namespace qorvat::app {

struct AppState;

// For the held roster of `group`: our own party's devices are this device and
// our siblings not locked out; a friend's, the devices its contact holds; a
// member's folded fleet is the one last fetched under its member record's
// handle proof; a waiting record asks for that fleet.
groups::DeviceTrust roster_device_trust(AppState& app, const groups::Id32& group);

// Whether `party` stands in the held roster of `group` (no roster: no).
bool standing_member(const AppState& app, const groups::Id32& group, const groups::Id32& party);

// The standing member of `group` that `device` is trusted for, if any.
std::optional<groups::Id32> standing_member_of_device(AppState& app, const groups::Id32& group,
                                                      const groups::Id32& device);

// The standing members of `records` who are neither us nor a friend of ours:
// those reached only through the fleets the pump folds.
std::vector<groups::Id32> standing_members_not_friends(AppState& app, const groups::RosterRecords& records);

// The standing member of `group` who is no friend of ours, whose fleet as the
// pump last folded it lists `device`, and for whom the group's trust check
// holds the device: the one a group frame signed by `device` comes from. Our
// own party and friends (whose contacts hold their devices) are never it.
const FoldedPeer* folded_member_of_device(AppState& app, const groups::Id32& group, const groups::Id32& device);

// Verifies and merges the batch into the held roster of `group` (made empty
// first when none is held). When it changed: the group conversation's
// participants become the standing members and the roster is written
// (write_molecule_index). True when it changed. Who stopped standing is the
// caller's to handle.
bool merge_molecule_records(AppState& app, const groups::Id32& group, groups::RosterRecords batch,
                            groups::BatchSource source = groups::BatchSource::peer);

// merge_molecule_records, then the members it made stop standing
// (after_molecule_departures: the era owner mints), whoever made the records:
// a peer, a sibling, or this device.
bool take_molecule_records(AppState& app, const groups::Id32& group, groups::RosterRecords batch,
                           groups::BatchSource source = groups::BatchSource::peer);

// Tries every group's waiting records again (a fleet they wait on was folded),
// with the departures they cause as take_molecule_records.
void recheck_waiting_molecule_records(AppState& app);

// The group-peer rule for a fold report of an identity that is not a friend:
// the first group holding a member record under that handle proof keeps the
// member's folded fleet (a report older than the one held is ignored; a chain
// gone withholds its devices). Its devices count for the member only under the
// group's trust check, where they include a device already trusted for it.
// True when the member's devices changed (the caller tries the waiting records).
bool fold_group_peer(AppState& app, const FoldReport& report);

// With the device vault open: enters the group into the index, stores its held
// roster, and gives the group's chains the new roster document when its
// sections differ from the one they carry (which stamps their change time).
// Failures are logged ("MOLECULE: index write failed for {}: {}", "MOLECULE:
// roster write failed for {}: {}") and never stop the later steps.
void write_molecule_index(AppState& app, const groups::Id32& group);

}  // namespace qorvat::app
