/*
 * Handles the messages this user's own devices exchange about chains: resets, synced chain state
 * and pulls. A chain frame whose signer is not a live sibling is dropped before anything else
 * happens. Resets, pulls and pull misses become entries on the StatusCall, while chain syncs go to
 * the seal worker to be opened. Their results return over the worker channel, where
 * take_chain_syncs picks them up and applies them to AppState.
 */
#include "logging/log.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/chain_sync/chain_sync_open.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
namespace ns = network::status;

}  // namespace

void on_chain_reset(AppState& app, StatusCall& call, const ns::ChainResetReceived& u) {
  const std::optional<std::size_t> sender = live_sibling_for(app, u.signer);
  if (!sender) {
    logging::info("CHAIN-RESET: frame from a non-sibling or unknown device \u2014 dropped");
    return;
  }
  const std::optional<::zemk::FleetKey> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) {
    logging::info("CHAIN-RESET: no fleet key in hand \u2014 dropped (will heal on a later frame)");
    return;
  }
  std::optional<base::SecretBytes> nonce = sync::open_under(*fleet_key, u.frame.data);
  // The length is checked before the copy into the fixed-size key below, because std::copy does no
  // bounds check of its own.
  if (!nonce || nonce->size() != 32) {
    logging::info("CHAIN-RESET: sealed nonce failed to open under the fleet key \u2014 dropped");
    return;
  }
  const ::zemk::DeviceSigner* keys = app.services->device_keys();
  // The expected token comes from the sender's contact and our own public key. Without device keys
  // it stays empty, and the frame is dropped as a mismatch.
  const auto token = keys ? sibling_party_id_for(app.contacts, *sender, keys->ed25519_public_key()) : std::nullopt;
  if (!token || *token != u.frame.tok) {
    logging::info("CHAIN-RESET: token mismatch \u2014 dropped");
    return;
  }
  DrainKey n;
  std::copy(nonce->begin(), nonce->end(), n.begin());
  // A nonce already recorded for this sender marks a repeated frame, which must not queue a second
  // reset.
  if (app.contacts[*sender].last_reset_nonce == n) return;
  call.chain_resets.push_back(ChainReset{n, *sender, 1});
}

void on_pong_seal_missing(AppState&, StatusCall& call, const ns::PongSealMissing& u) {
  logging::info("Status: pong-seal reseed requested (tail from {} unopenable)", {LogValue::of_text(short_id(u.device))});
  call.pong_seal_reseed = true;
}

void on_chain_sync(AppState& app, StatusCall&, const ns::ChainSyncReceived& u) {
  if (!live_sibling_for(app, u.signer)) {
    logging::info("CHAIN-SYNC: frame from a non-sibling or unknown device \u2014 dropped");
    return;
  }
  const ::zemk::FleetEpochSeal* epoch = nullptr;
  // Both the current and the previous epoch are accepted, so a frame sealed shortly before an
  // epoch change still opens. With seals for 7 and 6 held, a frame at 6 uses the previous one, and
  // a frame at 5 leads to a state request.
  if (app.fleet_epoch_seal && app.fleet_epoch_seal->epoch == u.ek) {
    epoch = &*app.fleet_epoch_seal;
  } else if (app.fleet_epoch_previous && app.fleet_epoch_previous->epoch == u.ek) {
    epoch = &*app.fleet_epoch_previous;
  }
  if (epoch == nullptr) {
    const std::uint64_t k = app.fleet_epoch_seal ? app.fleet_epoch_seal->epoch : 0;
    logging::info("CKPT: chain_sync sealed at k={} but our spine is at k={} \u2014 requesting state from {}",
                  {LogValue::of_unsigned(u.ek), LogValue::of_unsigned(k), LogValue::of_text(short_id(u.signer))});
    request_spine_state(app, k);
    return;
  }
  if (!app.worker_channels) return;
  // The closure captures the job and not app, so the worker reports through the channel instead of
  // touching AppState.
  sync::ChainSyncOpenJob job{app.worker_channels->chain_sync.tx, u.data, ::zemk::chain_sync_key(epoch->secret.span()),
                             u.tok, u.signer, app.event_wake};
  (void)qorvat::app::post_boxed_job(app.seal_worker, [job = std::move(job)]() mutable { sync::open_chain_sync(std::move(job)); });
}

void take_chain_syncs(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto result = app.worker_channels->chain_sync.rx.try_recv()) {
    if (app.fleet_seams.apply_chain_sync) app.fleet_seams.apply_chain_sync(app, std::move(*result));
  }
}

void on_chain_pull(AppState& app, StatusCall& call, const ns::ChainPullReceived& u) {
  if (!live_sibling_for(app, u.signer)) return;
  ChainPullAsk ask;
  // The two flags keep an absent era or tag apart from a real value of 0.
  ask.era_pull = u.frame.era.has_value();
  ask.era_index = u.frame.era.value_or(0);
  ask.token = u.frame.tok;
  ask.device_key = u.signer;
  ask.has_tag = u.frame.tag.has_value();
  ask.era_tag = u.frame.tag.value_or(0);
  call.chain_pulls.push_back(ask);
}

void on_chain_pull_miss(AppState& app, StatusCall& call, const ns::ChainPullMissReceived& u) {
  if (!live_sibling_for(app, u.signer)) return;
  call.chain_pull_misses.push_back(ChainPullMiss{u.frame.tok, u.signer});
}

}  // namespace qorvat::app
