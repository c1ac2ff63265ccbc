/*
 * Looks up, saves and deletes what this device keeps for a group: a small local state and the
 * friendship chains, both held in lists keyed by the group id. Saving writes the local state first
 * and then the chains, if there are any. Deleting removes the chains from memory and from storage
 * but leaves the local state alone.
 */
#include "qorvat/ui/qorvat_app/molecule_state.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/ui/qorvat_app/messaging/chains_gate.hpp"
#include "qorvat/ui/qorvat_app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::ui {

// Never fails: an unknown group gets a default entry, so even a lookup can grow the list.
groups::MoleculeLocal& molecule_local_of(QorvatApp& app, const types::Id32& group) {
  auto& locals = app.molecule_locals;
  auto at = std::ranges::find(locals, group, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  if (at == locals.end()) {
    locals.emplace_back(group, groups::MoleculeLocal{});
    return locals.back().second;
  }
  return at->second;
}

// Without storage the state lives in memory only. A failed write is logged and not reported to the
// caller, and the state in memory stays as it is. A group with no entry yet is written with
// default values.
void store_molecule_local(QorvatApp& app, const types::Id32& group) {
  if (!app.storage) return;
  if (auto put = groups::write_molecule_local(group, molecule_local_of(app, group), *app.storage, app.clock()); !put) {
    logging::info("MOLECULE: local state write failed for {}: {}",
                  {logging::LogValue::of_text(base::to_hex(base::ByteView(group).first(4))),
                   logging::LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
  }
}

void save_molecule_state(QorvatApp& app, const types::Id32& group) {
  store_molecule_local(app, group);
  if (const types::FriendshipChains* chains = chains_of_friendship(app, group)) persist_chains(app, *chains, {});
}

void delete_molecule_chains(QorvatApp& app, const types::Id32& group) {
  auto& list = app.friendships;
  const auto at = std::ranges::find(list, group, &std::pair<types::Id32, types::FriendshipChains>::first);
  if (at == list.end()) return;
  types::FriendshipChains& chains = at->second;
  // Runs first, while the chains are still whole; the current era's keys and lanes are cleared
  // next, and only then does the entry leave the list, since `chains` refers into it.
  types::drop_prior_era_lanes(chains, app.clock());
  chains.lane_root.reset();
  chains.pending.reset();
  chains.history_key.reset();
  chains.lanes.clear();
  chains.kem_sets.clear();
  list.erase(at);
  // Reached only if the group was in the list. `group` is read here after the erase, so callers
  // must not pass a reference to the key of the erased entry.
  if (app.storage) (void)app.storage->delete_entry(storage::entry_key(storage::entry_names::chains, group));
}

}  // namespace qorvat::ui
