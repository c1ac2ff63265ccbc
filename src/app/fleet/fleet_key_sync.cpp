/*
 * Runs the fleet key sync on its own thread and notices when it ends. start_fleet_key_sync gathers
 * the roster, settings and keys on the caller's thread and hands them to the job, while the
 * receiver in app.fleet_key_sync_done marks a run in flight. A start asked for during a run is
 * only remembered. take_fleet_key_sync_done has to be called again and again: it frees the slot
 * and launches the remembered run.
 */
#include "qorvat/app/fleet/fleet_key_sync.hpp"

#include <algorithm>
#include <memory>

#include "base/fatal.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"

namespace qorvat::app::sync {

// With `ours` empty, a contact that is not a sibling is enough; otherwise it must also differ from
// our own identity hash.
bool holds_a_friend(const AppState& app, const std::optional<std::array<std::uint8_t, 32>>& ours) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && !(ours && c.identity_hash == *ours);
  });
}

void start_fleet_key_sync(AppState& app) {
  const std::optional<network::Key32> hp = identity_handle_proof(app);
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  auto clients = app.services->service_clients();
  const auto& seed = app.identity.user_identity_seed;
  // A missing prerequisite leaves nothing remembered, so the caller has to ask again later.
  if (!app.storage || !app.live_session || !hp || !keys || !clients || !seed) return;
  // Two shrink heals side by side could each mint a fleet key.
  if (app.fleet_key_sync_done) {
    // However many requests arrive during a run, they collapse into one further run.
    app.fleet_key_sync_again = true;
    return;
  }

  ::zemk::FleetStateDocument local;
  local.roster = collect_fleet_roster(app);
  if (app.settings) {
    local.globals = app.settings->globals;
    local.devices = app.settings->devices;
  }
  ::zemk::Key32 handle_seed{};
  std::copy_n(seed->span().begin(), handle_seed.size(), handle_seed.begin());
  const base::EventWake wake = app.event_wake;
  auto job = std::make_shared<::zemk::KeySyncJob>(::zemk::KeySyncJob{
      ::zemk::FleetJobContext{clients->endpoint([] { return network::process_time_base().now_ticks(); }), *hp,
                              keys->ed25519(), handle_seed, locked_device_keys(app),
                              app.services->fleet_key_in_flight(), &app.services->clock()},
      app.storage, "fleet_key", std::move(local), holds_a_friend(app, hp), app.services->fleet_key_holder(),
      app.pin_rotations.tx, [wake](std::uint32_t code) { base::post_event(wake, code); }});
  // The job received its own copy above, so this local one can be cleared.
  handle_seed.fill(0);
  auto [done_tx, done_rx] = base::channel<bool>();
  app.fleet_key_sync_done = std::move(done_rx);
  if (!app.thread_starter("fleet-key-sync", [job, done = std::move(done_tx), wake]() mutable {
        ::zemk::fleet_key_sync_job(std::move(*job));
        // The thread lets go of the job before it reports done, and the wake follows the send so
        // that the woken loop finds the result.
        job.reset();
        (void)done.send(true);
        base::post_event(wake, ::zemk::kFleetWakeCode);
      })) {
    base::fatal("failed to spawn thread");
  }
}

bool take_fleet_key_sync_done(AppState& app) {
  if (!app.fleet_key_sync_done) return false;
  // Only an empty channel means still running. A closed one also frees the slot, so a thread that
  // ended without sending cannot block later syncs.
  if (auto got = app.fleet_key_sync_done->try_recv(); !got && got.error() == base::RecvError::empty) return false;
  app.fleet_key_sync_done.reset();
  // The slot is already empty here; otherwise the start would just set the flag again.
  if (std::exchange(app.fleet_key_sync_again, false)) start_fleet_key_sync(app);
  return true;
}

}  // namespace qorvat::app::sync
