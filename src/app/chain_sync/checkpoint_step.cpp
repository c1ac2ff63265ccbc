/*
 * Moves fleet checkpoints forward one step at a time: restore a stored epoch, take the reply of a
 * finished run, then decide whether to start another. The slow work happens on a spawned thread,
 * which gets a job filled from the app state and answers over the channel kept in
 * checkpoint_replies. While checkpoint_in_flight is set no second run starts, and checkpoint_for
 * remembers whose identity the run belongs to. A reply may advance the epoch held by the app, make
 * it ask siblings for their state, or leave it as it was.
 */
#include "qorvat/app/chain_sync/checkpoint_step.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/id32_hash.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/chain_sync/ckpt_handoff.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app::sync {

namespace {

using logging::LogValue;

// Clearing the hold count here means supersession has to be earned again, by a fresh series of
// holds, after an epoch has been adopted.
void adopt_spine(AppState& app, const SpineAdvance& advance) {
  app.spineless_holds = 0;
  const std::uint64_t k = advance.current.epoch;
  std::optional<::zemk::FleetEpochSeal> previous = advance.previous;
  // A first bootstrap arrives as current epoch 1 with a previous of epoch 0, so just epoch 1 is
  // stored.
  if (previous && previous->epoch == 0) previous.reset();  // a bootstrap's reservoir is no epoch of ours
  set_fleet_epoch(app, EpochState{advance.current, std::move(previous)});
  logging::info("CKPT: epoch spine at k={} ({})",
                {LogValue::of_unsigned(k), LogValue::of_text(advance.minted ? "minted here" : "adopted")});
  hand_off_minted_root(app, advance);
}

// The count carries over from run to run until adopt_spine clears it. Once it reaches
// kSupersedeAfterHolds, the next run may replace the spine instead of waiting for a sibling to
// answer.
void hold_spine(AppState& app) {
  ++app.spineless_holds;
  logging::info("CKPT: spineless hold #{} \u2014 requesting ckpt_state from siblings{}",
                {LogValue::of_unsigned(app.spineless_holds),
                 LogValue::of_text(app.spineless_holds >= kSupersedeAfterHolds
                                       ? " (supersession armed: nobody alive can read the old spine)"
                                       : "")});
  request_spine_state(app, 0);
}

// The rows of every friend's conversation (siblings' left out): the
// conversations indexed by token once, then one look-up for each contact.
std::uint64_t friend_row_count(AppState& app) {
  // Without an own id no conversation token can be derived, so the count is 0.
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  if (!own || app.conversations.empty()) return 0;
  std::unordered_map<types::Id32, std::size_t, types::Id32Hash> rows_by_token;
  rows_by_token.reserve(app.conversations.size());
  // Should two conversations share a token, try_emplace keeps the row count of the first.
  for (const conversation::Conversation& c : app.conversations) rows_by_token.try_emplace(c.token, c.rows.size());
  std::uint64_t sum = 0;
  for (const types::Contact& contact : app.contacts) {
    if (contact.sibling) continue;
    const auto found = rows_by_token.find(session::contact_conversation_token(contact, *own));
    if (found != rows_by_token.end()) sum += found->second;
  }
  return sum;
}

// Missing inputs end the start before any run state changes, so mint_wanted survives and a later
// step tries again.
void start_checkpoint_run(AppState& app) {
  std::shared_ptr<const ::zemk::DeviceSigner> keys = app.services->device_keys_handle();
  const std::optional<network::Key32> hp = identity_handle_proof(app);
  const std::optional<::zemk::FleetKey> fleet_key = load_fleet_key(app);
  auto clients = app.services->service_clients();
  if (!keys || !hp || !fleet_key || !app.live_session || !clients) return;
  app.mint_wanted = false;
  app.checkpoint_in_flight = true;
  app.checkpoint_for = *hp;
  auto [tx, rx] = base::channel<CheckpointResult>();
  app.checkpoint_replies.emplace(std::move(rx));
  auto job = std::make_shared<CheckpointJob>();
  // With a seal in hand the run extends it by one epoch; without one it has to find or create a
  // spine.
  job->mode = app.fleet_epoch_seal ? CheckpointMode::mint : CheckpointMode::establish;
  job->current = app.fleet_epoch_seal;
  // The rows are copied here and hashed on the worker, which therefore reads no conversation while
  // the app changes it.
  job->root_inputs = std::make_shared<const CkptInputs>(snapshot_ckpt_inputs(app));
  job->fleet_key = *fleet_key;
  job->endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  job->hp = *hp;
  job->keys = std::move(keys);
  if (app.identity.user_identity_seed) {
    std::copy_n(app.identity.user_identity_seed->span().begin(), 32, job->handle_seed.begin());
  }
  // Read when the job is built: if the threshold were 3, the run after the third hold would be the
  // first allowed to supersede.
  job->supersede = app.spineless_holds >= kSupersedeAfterHolds;
  job->result = std::move(tx);
  // The wake handle is copied so that the closure holds no reference to app.
  const base::EventWake wake = app.event_wake;
  job->wake = [wake](std::uint32_t code) { base::post_event(wake, code); };
  // A bare pointer, so the clock must outlive the thread.
  job->clock = &app.services->clock();
  // The closure moves the job out of the shared pointer and so must run just once.
  if (!app.thread_starter("", [job] { run_checkpoint_job(std::move(*job)); })) base::fatal("failed to spawn thread");
}

}  // namespace

// A missing store or session returns without a load attempt, so a later step can still restore the
// epoch.
void load_fleet_epoch_once(AppState& app) {
  if (app.fleet_epoch_seal || app.fleet_epoch_load_tried || !app.storage || !app.live_session) return;
  if (restore_fleet_epoch(app)) refresh_pong_seal_keys(app);
}

// Returns true just when an epoch was adopted; a hold, an unchanged spine and a dropped result
// give false.
bool take_checkpoint_reply(AppState& app) {
  if (!app.checkpoint_replies) return false;
  auto got = app.checkpoint_replies->try_recv();
  if (!got) {
    // A closed channel means the run ended without an answer, so its state is cleared to let
    // another start. Other errors mean the reply is still to come.
    if (got.error() != base::RecvError::closed) return false;
    app.checkpoint_replies.reset();
    app.checkpoint_in_flight = false;
    app.checkpoint_for.reset();
    return false;
  }
  // Run state is released before the identity check, so a dropped result does not block later
  // runs.
  app.checkpoint_replies.reset();
  app.checkpoint_in_flight = false;
  const std::optional<::zemk::Key32> subject = std::exchange(app.checkpoint_for, std::nullopt);
  // This also catches a different identity having signed in while the run was under way.
  if (!app.live_session || !subject || identity_handle_proof(app) != subject) {
    logging::info("CKPT: a checkpoint run ended after its identity signed out \u2014 its result is dropped");
    return false;
  }
  if (auto* advance = std::get_if<SpineAdvance>(&*got)) {
    adopt_spine(app, *advance);
    return true;
  }
  if (std::holds_alternative<SpineHold>(*got)) hold_spine(app);
  return false;
}

void checkpoint_cadence(AppState& app, base::Clock::Monotonic now) {
  if (app.checkpoint_in_flight) return;
  const std::uint64_t rows = friend_row_count(app);
  // The first count is just a starting point, so rows already there cause no mint. From a baseline
  // of 40, the edge lies at 40 + kCheckpointCadenceRows; if rows disappear, the baseline stays
  // where it was.
  if (!app.cadence_baseline) {
    app.cadence_baseline = rows;
  } else if (rows >= *app.cadence_baseline + kCheckpointCadenceRows) {
    logging::info("CKPT: {} fresh row(s) since the last cadence edge \u2014 minting",
                  {LogValue::of_unsigned(rows - *app.cadence_baseline)});
    app.mint_wanted = true;
    app.cadence_baseline = rows;
  }
  // Without a seal the runs go on, spaced by the gap, until an epoch is found or made.
  if (app.fleet_epoch_seal && !app.mint_wanted) return;
  if (app.checkpoint_started && now - *app.checkpoint_started < kCheckpointStartGap) return;
  // Stamped before the start, so attempts that stop for missing inputs are spaced out too.
  app.checkpoint_started = now;
  start_checkpoint_run(app);
}

// The order matters: a restored seal makes the cadence mint rather than establish, and taking the
// reply first frees the run slot within the same step.
bool checkpoint_step(AppState& app, base::Clock::Monotonic now) {
  load_fleet_epoch_once(app);
  const bool changed = take_checkpoint_reply(app);
  checkpoint_cadence(app, now);
  return changed;
}

}  // namespace qorvat::app::sync
