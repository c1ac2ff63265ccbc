/*
 * Carries what workers, the hub and the avatar picker deliver into the app state. The join flow
 * runs through app.join_results: take_join_results empties it, and a bound but unconfirmed join
 * swaps it for a second channel that brings the sponsor's answer. Both avatar paths write a fresh
 * pin to the settings, publish it and then hand the picture work to a spawner. roster_pull_starter
 * and take_service_notices start fleet work, the first once the fleet key can be read, the second
 * on hub notices.
 */
#include "qorvat/app/protocol/identity_flows.hpp"

#include <algorithm>
#include <vector>

#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/launch/launch_actions.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/app/fleet/fleet_key_sync.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/fleet/roster_pull.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using text::ui_key;
using text::ui_text;

// Why a join whose channel closed unanswered ended.
constexpr std::string_view kJoinWentSilent = "the join ended without an answer";

// Emptying join_results is what lets another join start; why is copied, as it may point into the
// caller's batch.
void join_failed(AppState& app, std::string_view why) {
  app.join_results.reset();
  app.joining = false;
  app.pairing_words.reset();
  app.join_status = ui_text(ui_key<315>(std::string(why))).to_string();
}

void bound_confirmed(AppState& app, const JoinResult& bound) {
  app.joining = false;
  app.join_results.reset();
  app.pairing_words.reset();
  app.join_status.reset();
  app.joined_identity = bound.identity;
  // Stored once the attestation opened the vault.
  if (bound.fleet_key) app.pending_fleet_key = bound.fleet_key;
  if (app.lookup.query) request_attestation(app, bound.roots);
}

// The bind holds until the sponsor confirms: the waiter reports on a channel
// of its own.
void bound_waiting(AppState& app, JoinResult bound) {
  info("JOIN: bound \u2014 GREEN (Selected!), holding for the sponsor's confirm");
  app.pairing_words.reset();
  app.join_status.reset();
  app.joining = true;
  app.needs_redraw = true;
  auto [tx, rx] = base::channel<JoinResult>();
  // Replaces the channel the bound result came on. With no starter set, tx ends with this call and
  // the next pass finds the channel closed, which ends the join as failed.
  app.join_results.emplace(std::move(rx));
  if (app.launch_starters.join_confirmation) app.launch_starters.join_confirmation(std::move(tx), std::move(bound));
}

}  // namespace

bool take_join_results(AppState& app) {
  if (!app.join_results) return false;
  // Drained in full before handling, because handling a result can reset or replace
  // app.join_results while it would still be read.
  std::vector<JoinResult> batch;
  bool closed = false;
  for (;;) {
    auto got = app.join_results->try_recv();
    if (!got) {
      closed = got.error() == base::RecvError::closed;
      break;
    }
    batch.push_back(std::move(*got));
  }
  bool changed = false;
  bool replaced = false;
  for (JoinResult& r : batch) {
    if (r.kind == JoinResult::kWords) {
      app.pairing_words = std::move(r.text);
      app.join_status = ui_text(ui_key<314>()).to_string();
      note_redraw_request(app, redraw_code::kJoinResults);
    } else if (r.kind == JoinResult::kFailed) {
      join_failed(app, r.text);
      note_redraw_request(app, redraw_code::kJoinResults);
    } else if (r.kind == JoinResult::kBound && r.confirmed) {
      bound_confirmed(app, r);
      note_redraw_request(app, redraw_code::kJoinResults);
    } else if (r.kind == JoinResult::kBound) {
      bound_waiting(app, std::move(r));
      // closed was read from the old channel. If the worker sent its bound result and quit, closed
      // is true, and without this flag the waiter's new channel would be dropped at once.
      replaced = true;
      note_redraw_request(app, redraw_code::kJoinWaiter);
    } else {
      break;
    }
    changed = true;
  }
  // A worker or waiter that gave up left its channel closed and empty; kept,
  // it would stop every later join from starting.
  if (closed && !replaced && app.join_results) {
    // A failed or confirmed result in the batch has already emptied join_results, so its outcome
    // is not overwritten here.
    join_failed(app, kJoinWentSilent);
    note_redraw_request(app, redraw_code::kJoinResults);
    changed = true;
  }
  return changed;
}

void roster_pull_starter(AppState& app) {
  if (!app.roster_pull_due || app.roster_pull_rx) return;
  // While the pull waits, every pass looks in the vault again.
  app.fleet_key_read_from_vault = false;
  if (!sync::load_fleet_key(app)) return;
  // Lowered only once the key is loaded; until then the pull stays due and is tried on the next
  // pass.
  app.roster_pull_due = false;
  info("FLEET: initial roster pull (wake-up catch-up)");
  sync::start_roster_pull(app);
}

// However many signals wait, one call makes one new pin. True means a pin was rotated; false can
// also follow a signal, when the session, vault, keys, old pin or stored picture is missing.
bool rotate_avatar_pin(AppState& app) {
  std::size_t signals = 0;
  while (app.pin_rotations.rx.try_recv()) ++signals;
  if (signals == 0) return false;
  // A new fleet key means a new checkpoint epoch, rotation or not.
  app.mint_wanted = true;
  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  if (!app.live_session || !app.storage || !keys) return false;
  const std::optional<AvatarPin> old_pin = profile_avatar_pin(app);
  if (!old_pin) return false;
  const base::Secret<32>& seed = app.live_session->parts[kIdentitySeedPart];
  // Looked up before a new pin is written, since without a stored picture there is nothing to
  // upload under it.
  auto stored = app.storage->get(storage::entry_key(storage::entry_names::avatar, seed.span()));
  if (!stored || !*stored) {
    info("AVATAR: pin rotate skipped \u2014 no vault copy to re-upload yet (next avatar set/sync closes it)");
    return false;
  }
  AvatarPin fresh{};
  primitives::random_bytes(fresh);
  namespace key = settings_key;
  (void)set_setting(app, key::avatar_pin, qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(fresh.begin(), fresh.end())));
  // Read back rather than taken from fresh, so what is published is what the settings hold.
  if (const std::optional<AvatarPin> pin = profile_avatar_pin(app)) publish_avatar_pin(app, *pin);
  (void)set_setting(app, key::avatar_ts, qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(app.clock()))));
  if (app.spawners.avatar_reupload) {
    // The job gets its own copy of the seed and a share in the key handle, so it still has both if
    // the session ends while it runs.
    app.spawners.avatar_reupload(AvatarPinRotation{old_pin, fresh, setting_text(loaded_settings(app), key::profile_name),
                                                   base::Secret<32>(seed.span()), std::move(keys), app.storage});
  }
  return true;
}

void on_avatar_picked(AppState& app, base::Bytes picked) {
  if (!app.live_session) {
    info("avatar picker: ignored \u2014 not attested yet");
    return;
  }
  info("avatar picker: processing {} bytes", {logging::LogValue::of_unsigned(picked.size())});
  if (!app.storage || !app.identity.user_identity_seed) {
    info("avatar picker: ignored \u2014 storage not initialized yet");
    return;
  }
  attachments::PickedAvatarJob job;
  job.file = std::move(picked);
  job.handle_proof = identity_handle_proof(app);
  // Must be read before the new pin is written below, or the job would get the new pin as the old
  // one.
  job.old_pin = profile_avatar_pin(app);
  // The pin and its time are written before any processing: a picture that
  // fails later still leaves the new pin.
  AvatarPin fresh{};
  primitives::random_bytes(fresh);
  namespace key = settings_key;
  (void)set_setting(app, key::avatar_pin, qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(fresh.begin(), fresh.end())));
  job.new_pin = profile_avatar_pin(app);
  if (job.new_pin) publish_avatar_pin(app, *job.new_pin);
  (void)set_setting(app, key::avatar_ts, qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(app.clock()))));
  if (const zemk::DeviceSigner* device = app.services->device_keys(); device != nullptr && app.live_session) {
    job.device = *device;
  }
  std::ranges::copy(app.identity.user_identity_seed->span(), job.identity_seed.begin());
  auto [tx, rx] = base::channel<base::Bytes>();
  // A second pick replaces this receiver, so an earlier job still running can no longer deliver
  // its result.
  app.avatar_picker_rx.emplace(std::move(rx));
  job.name = setting_text(loaded_settings(app), key::profile_name);
  if (app.spawners.avatar_pick) app.spawners.avatar_pick(app, std::move(job), std::move(tx));
}

bool take_service_notices(AppState& app) {
  if (!app.fleet_events) return false;
  std::vector<FleetEvent> notices;
  while (auto got = app.fleet_events->try_recv()) notices.push_back(std::move(*got));
  if (notices.empty()) return false;
  const std::optional<network::Key32> ours = identity_handle_proof(app);
  std::vector<network::Key32> refresh;
  // Three fleet notices for one identity ask for one refresh.
  const auto add = [&refresh](const network::Key32& k) {
    if (std::ranges::find(refresh, k) == refresh.end()) refresh.push_back(k);
  };
  for (const FleetEvent& n : notices) {
    if (n.notice == "release") {
      info("UPDATE: release notice from the hub \u2014 manifest poll due now");
      app.manifest_poll_due = 1;
    } else if (ours && *ours == n.identity) {
      // Our own fleet notice also syncs the fleet key; fstate and friendship pull the roster
      // instead, and other notices in this branch start nothing.
      if (n.notice == "fleet") {
        spawn_fleet_key_sync(app);
        add(*ours);
      } else if (n.notice == "fstate" || n.notice == "friendship") {
        sync::start_roster_pull(app);
      }
    } else if (n.notice == "fleet" && std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
                 return c.identity_hash == n.identity;
               })) {
      // A fleet notice for an identity that is no contact is dropped.
      add(n.identity);
    }
  }
  if (!refresh.empty() && app.fleet_refresh) app.fleet_refresh(std::move(refresh));
  note_redraw_request(app, redraw_code::kServiceNotices);
  return true;
}

}  // namespace qorvat::app
