#pragma once
// Moving a group to its next era: a fresh era secret, the next era's lane root
// and history key derived from it and the current ones, the secret sealed to
// every standing member device's bundle but ours (wrap rows of the deferred
// group-row queue), optionally the whole next era sealed to a joiner's
// bundles over the friendship, and the next era installed as pending. The
// sealing runs on the seal worker; take_mint_sealed finishes the mint.

#include <cstddef>
#include <optional>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/app/groups/molecule_jobs.hpp"

namespace qorvat::app {

struct AppState;

// The friend joining with the mint, its bundles (verified_party_bundles) and
// the records document its wraps carry.
struct MintJoiner {
  std::size_t contact = 0;
  std::vector<groups::BundleRecord> bundles;
  std::optional<base::Bytes> records;
};

// "MOLECULE: {} holds no root here — cannot mint" without a group record that
// holds both keys of its era; silent without a held roster or the identity key.
// A group has one era of each number: a pending era this device did not mint,
// or one it sent whole to a joiner, is cut over to first and the mint starts
// from it (only our own pending era that went to members alone is replaced).
// While a mint of the group is on the worker or a wrap of it is being opened,
// or while the wraps of such a pending era still wait in the queue, the mint is held and started by the
// tick once the group has settled.
void mint_molecule_era(AppState& app, const groups::Id32& group, std::optional<MintJoiner> joiner = std::nullopt);

// A from-genesis group's answer to a Join: the current era whole to each of
// the joiner's bundles over the friendship, from the same settled era as a
// mint (a pending era cut over to first; held while the group settles).
// The wraps are sealed on the seal worker and sent when take_mint_sealed takes
// them, from that era only: an era moved on meanwhile holds the answer again.
void serve_molecule_era(AppState& app, const groups::Id32& group, MintJoiner joiner);

// Starts the held mints and answers whose group has settled, in the order
// they were held (the tick's molecule job drain).
void resume_held_mints(AppState& app);

// Queues the wraps inside, sends the joiner's, installs the pending era (unless
// the same root is pending), stores the chains and logs "MOLECULE: minted era
// {} for {} — {} wrap(s) inside, {} to a joiner; pending until the first wrap
// ACKs". A mint whose group moved to another era meanwhile is dropped; when
// it was for a joiner, the joiner's mint is held again to start from the era
// now held. A mint of a group we left (or no longer hold) while it was sealed
// is dropped with "MOLECULE: mint {} era {} — we left the group before its
// wraps were sealed; dropped".
void take_mint_sealed(AppState& app, MintSealed sealed);

// The group cadence: the era owner (the first standing member) mints,
// "MOLECULE: cadence reached in {} — minting the next era"; others do nothing.
void on_group_cadence(AppState& app, const groups::Id32& group);

}  // namespace qorvat::app
