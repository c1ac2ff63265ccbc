#pragma once
// Two eras of one number in a group (a join answered by one member while the
// era owner mints for a departure): every device keeps the era whose minting
// device is lower, bytewise; the other is dropped, and our rows sent under it
// go out again under the kept one. The minting device of an era is the device
// that signed its wraps (ours for our own mints), known for this run.

#include <cstdint>
#include <optional>

#include "qorvat/groups/records.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

// Notes `device` as the minter of era `index` (tag `tag`) of `group`; entries
// of eras older than the one before it are forgotten.
void note_era_minter(AppState& app, const groups::Id32& group, std::uint64_t index, std::uint32_t tag,
                     const groups::Id32& device);

// The device that minted era `index` with tag `tag` of `group`, when known.
std::optional<groups::Id32> era_minter(const AppState& app, const groups::Id32& group, std::uint64_t index,
                                       std::uint32_t tag);

// Whether an era minted by `incoming` takes the place of the held era of the
// same number minted by `held` (each none when not known). The lower device
// wins; a second era from the same device replaces a pending one (a second
// mint before the cut-over) but never one already in force. Without both
// minters known, a pending era gives way as a second mint's does and an era
// in force stays.
bool incoming_era_kept(const std::optional<groups::Id32>& held, const std::optional<groups::Id32>& incoming,
                       bool held_in_force);

// Our own pending era of `group` with lane root `root`, dropped for another
// of its number: no longer ours, and its wraps still in the queue leave it.
// A joiner it went to whole is served the era kept, once that settles here
// (a held answer). The same when our era in force gives way below.
void drop_own_pending_era(AppState& app, const groups::Id32& group, const types::Key32& root, std::uint64_t index);

// The group leaves the era in force for `kept`, another era of the same
// number that came from the retired one: the dropped era's lanes go, the
// group cuts over to `kept` from the retired era (which stays retired), and
// our rows not yet delivered are queued again under it (save_molecule_state).
// False, changing nothing, without the retired era's keys or when the eras'
// numbers do not fit.
bool replace_era_in_force(AppState& app, const groups::Id32& group, types::PendingEra kept);

}  // namespace qorvat::app
