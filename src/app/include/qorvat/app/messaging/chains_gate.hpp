#pragma once
// The durable gate as the UI thread uses it: a friendship's chains are handed
// to the chains writer with the frames that must not leave before they are
// stored, and the writer's reports of stored snapshots are taken back.

#include <vector>

#include "qorvat/app/persist/chains_writer.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

struct AppState;

// Posts the snapshot with its gated signals to the chains writer, starting it
// on first use, under a durable-write ticket. Without a vault, or with a
// writer that has gone, the snapshot and its signals are dropped unsent.
void persist_chains(AppState& app, types::FriendshipChains snapshot, std::vector<qorvat::app::GatedSignal> gated);

// Takes the writer's reports of stored snapshots (the drain's persist step):
// each friendship's highest stored change counter is kept in
// `chains_durable`.
void take_chains_stored(AppState& app);

}  // namespace qorvat::app
