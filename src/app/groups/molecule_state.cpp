/*
 * Keeps a group's local state, key bundles and outgoing records in step with the era of its
 * chains. save_molecule_state stores the local state and, where no bundle covers the current era,
 * posts a job to make one; take_bundle_material later stores the secrets and queues the public
 * record for the members. Rows to be sent gather in app.queued_group_sends, and both requeue
 * functions look there first so that no row is queued twice. delete_molecule_chains takes the keys
 * out of memory and storage when the group is left.
 */
#include "qorvat/app/groups/molecule_state.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/member_tokens.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

LogValue state_hex(const types::Id32& group) { return LogValue::of_text(base::to_hex(base::ByteView(group).first(4))); }

// Whether the group record holds the secrets of a bundle for `era` or a later one.
bool holds_bundle_for(const types::FriendshipChains& chains, std::uint64_t era) {
  // A set published for era 5 answers for eras 4 and 5 but not for 6. With no sets held the answer
  // is false.
  return std::ranges::any_of(chains.kem_sets, [era](const types::KemSet& s) { return s.published_era >= era; });
}

// A bundle needs both the identity seed and the device keys. take_bundle_material tests them
// again, as either may be gone by the time the job comes back.
bool signing_keys_held(AppState& app) {
  return app.identity.user_identity_seed.has_value() && app.services->device_keys() != nullptr;
}

// Appends `s` to the deferred group-row queue for `group`, stamped with this tick.
void push_group_send(AppState& app, const types::Id32& group, QueuedGroupSend s) {
  s.group_token = group;
  s.control_kind = static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Records);
  s.queued_tick = app.tick_count;
  app.queued_group_sends.push_back(std::move(s));
}

// Queues the conversation's unsent rows that are neither queued nor pending on the chains. Calling
// it again adds nothing, since the rows queued the first time are then found in the queue.
void requeue_unsent_rows(AppState& app, const types::Id32& group) {
  const auto conv = std::ranges::find(app.conversations, group, &conversation::Conversation::token);
  if (conv == app.conversations.end()) return;
  // Timestamps stand for the rows here. Entries with create_row are passed over, because
  // queue_molecule_records gives them no timestamp to match. With unsent rows at 10, 20 and 30,
  // where 20 is queued and 30 is pending, 10 alone is queued.
  std::vector<std::int64_t> skip;
  for (const QueuedGroupSend& s : app.queued_group_sends) {
    if (s.group_token == group && !s.create_row) skip.push_back(s.message.timestamp);
  }
  if (const types::FriendshipChains* chains = chains_of_friendship(app, group)) {
    for (const types::PendingRow& row : chains->pending_rows) skip.push_back(row.orven_time);
  }
  std::size_t count = 0;
  for (const conversation::MessageRow& row : conv->rows) {
    if (!groups::is_unsent_row(row) || std::ranges::find(skip, row.timestamp) != skip.end()) continue;
    QueuedGroupSend s;
    s.message = ChatMessage{.body = row.content, .timestamp = row.timestamp, .ref_kind = row.ref_kind, .ref_ts = row.ref_ts};
    push_group_send(app, group, std::move(s));
    ++count;
  }
  if (count > 0) {
    logging::info("MOLECULE: {} held row(s) re-queued for {}", {LogValue::of_unsigned(count), state_hex(group)});
  }
}

}  // namespace

// Without a payload the row is still queued, with its records left empty; take_bundle_material
// relies on this when encoding fails.
void queue_molecule_records(AppState& app, const types::Id32& group, std::optional<base::Bytes> payload) {
  QueuedGroupSend s;
  s.message.group.emplace();
  s.message.group->records = std::move(payload);
  s.create_row = true;
  push_group_send(app, group, std::move(s));
}

void requeue_dropped_records(AppState& app, const types::Id32& group, std::span<const types::PendingRow> dropped) {
  std::size_t count = 0;
  for (const types::PendingRow& row : dropped) {
    // A dropped row whose ident carries no records payload is passed over here.
    std::optional<base::Bytes> payload = groups::sent_records_payload(row.ident);
    if (!payload) continue;
    const bool queued = std::ranges::any_of(app.queued_group_sends, [&](const QueuedGroupSend& s) {
      return s.group_token == group && !s.create_row && s.message.timestamp == row.orven_time;
    });
    if (queued) continue;
    QueuedGroupSend s;
    // Keeps the row's first timestamp, which is what the queue check above matches on, so a second
    // call with the same dropped rows queues nothing more.
    s.message.timestamp = row.orven_time;
    s.message.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Records);
    s.message.group.emplace();
    s.message.group->records = std::move(*payload);
    push_group_send(app, group, std::move(s));
    ++count;
  }
  if (count > 0) {
    logging::info("MOLECULE: {} records row(s) of {} dropped with the era cut over from \u2014 queued again for the fresh era",
                  {LogValue::of_unsigned(count), state_hex(group)});
  }
}

// Adds a default entry the first time a group is asked for, so it never fails. The reference
// points into app.molecule_locals; fetch it afresh rather than hold it over a call that may add
// another group.
groups::MoleculeLocal& molecule_local_of(AppState& app, const types::Id32& group) {
  auto& locals = app.molecule_locals;
  auto at = std::ranges::find(locals, group, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  if (at == locals.end()) {
    locals.emplace_back(group, groups::MoleculeLocal{});
    return locals.back().second;
  }
  return at->second;
}

void store_molecule_local(AppState& app, const types::Id32& group) {
  if (!app.storage) return;
  if (auto put = groups::write_molecule_local(group, molecule_local_of(app, group), *app.storage, app.clock()); !put) {
    logging::info("MOLECULE: local state write failed for {}: {}",
                  {state_hex(group), LogValue::of_text(yelb::yelb_error_fmt(put.error()))});
  }
}

void persist_molecule_chains(AppState& app, const types::Id32& group) {
  if (!app.storage) return;
  if (const types::FriendshipChains* chains = chains_of_friendship(app, group)) persist_chains(app, *chains, {});
}

// Safe to call repeatedly: the bundle job is posted at most once while one is under way, and the
// requeue skips rows already waiting. The new bundle is not there yet when this returns, as it
// arrives through take_molecule_jobs.
void save_molecule_state(AppState& app, const types::Id32& group) {
  groups::MoleculeLocal& local = molecule_local_of(app, group);
  // Phase 2 is turned back into 1 before the write, so this call leaves 1 both in memory and in
  // storage.
  if (local.phase == 2) local.phase = 1;
  store_molecule_local(app, group);
  // An entry in bundle_jobs means a job for this group is still out. take_bundle_material removes
  // it.
  if (signing_keys_held(app) && std::ranges::find(app.bundle_jobs, group) == app.bundle_jobs.end()) {
    const types::FriendshipChains* chains = chains_of_friendship(app, group);
    // A group without chains counts as era 0 and still gets a job, since there are no sets to
    // check.
    const std::uint64_t era = chains != nullptr ? chains->era_index : 0;
    // One bundle per era: the record keeps only the two newest secrets, and a
    // wrap sealed to an older bundle would no longer open here.
    if (chains == nullptr || !holds_bundle_for(*chains, era)) {
      app.bundle_jobs.push_back(group);
      post_molecule_job(app, [group, era]() -> MoleculeJobResult {
        return BundleMaterial{group, era, crypto::clutch::generate_era_ephemerals(era, 0)};
      });
    }
  }
  persist_molecule_chains(app, group);
  requeue_unsent_rows(app, group);
}

void take_bundle_material(AppState& app, BundleMaterial made) {
  const types::Id32 group = made.group;
  // Cleared before any early return; otherwise a result that is dropped below would keep
  // save_molecule_state from ever posting another job for this group.
  std::erase(app.bundle_jobs, group);
  const zemk::DeviceSigner* device = app.services->device_keys();
  const std::optional<types::Id32> party = types::party_id(app.identity, false);
  if (device == nullptr || !party || !app.identity.user_identity_seed) return;
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  // The era may have moved while the job ran, and the chains' present one wins: a job posted in
  // era 3 that returns in era 4 is recorded under 4. The job's own era serves when there are no
  // chains.
  const std::uint64_t era = chains != nullptr ? chains->era_index : made.era;
  // A bundle that covers this era may have been stored in the meantime. A second one would push an
  // older set out of the few that are kept.
  if (chains != nullptr && holds_bundle_for(*chains, era)) return;
  groups::BundleRecord bundle = groups::make_bundle_record(*party, era, made.material, device->ed25519(),
                                                           network::process_time_base().now_ticks());
  // The secrets go into the chains before the record is queued, because a wrap sealed to the
  // published bundle can be opened only with them.
  if (chains != nullptr) {
    types::push_kem_set(*chains, groups::make_bundle_secrets(made.material, era));
    types::mark_changed(*chains, app.clock());
  }
  if (groups::MoleculeRoster* roster = groups::find_roster(std::span<groups::MoleculeRoster>(app.molecules), group)) {
    roster->records.insert_bundle(bundle);
    write_molecule_index(app, group);
  }
  // The message carries just the new bundle, not the whole roster, which was updated and written
  // above.
  groups::RosterRecords only;
  only.insert_bundle(std::move(bundle));
  auto payload = groups::encode_molecule_roster(group, only, app.clock());
  queue_molecule_records(app, group, payload ? std::optional<base::Bytes>(std::move(*payload)) : std::nullopt);
  persist_molecule_chains(app, group);
}

// Empties the keys held in memory first, then removes the group, and last deletes the stored
// chains. Without storage the in-memory part still happens.
void delete_molecule_chains(AppState& app, const types::Id32& group) {
  for (auto& [id, chains] : app.friendships) {
    if (id != group) continue;
    types::drop_prior_era_lanes(chains, app.clock());
    chains.lane_root.reset();
    chains.pending.reset();
    chains.history_key.reset();
    chains.lanes.clear();
    // Wiped in place before the clear, since afterwards the sets can no longer be reached.
    for (types::KemSet& set : chains.kem_sets) types::wipe_kem_set(set);
    chains.kem_sets.clear();
  }
  // Has to come before the tokens are derived again, so that they are worked out from friendships
  // without this group.
  groups::remove_molecule(app.friendships, group);
  // A group we left admits its members' frames no longer.
  sync::derive_member_device_tokens(app);
  if (!app.storage) return;
  if (auto gone = app.storage->delete_entry(storage::entry_key(storage::entry_names::chains, group)); !gone) {
    logging::info("MOLECULE: chains delete failed for {}: {}",
                  {state_hex(group), LogValue::of_text(yelb::yelb_error_fmt(gone.error()))});
  }
}

}  // namespace qorvat::app
