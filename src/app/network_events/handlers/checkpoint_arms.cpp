/*
 * Keeps this device's fleet epoch in step with its siblings: k names the current epoch, and the
 * one before it is held beside it. A root one step ahead is hashed together with the current
 * secret into the next epoch, while a wider gap or a root that won't open makes the device ask its
 * siblings for their state. A sibling that is further along answers with its epochs sealed under
 * the fleet key, and the asker adopts them if they are newer than its own. All three checkpoint
 * handlers first require the signer to be a live sibling, and all share app.fleet_epoch_seal.
 */
#include <algorithm>
#include <memory>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/jobs/job_worker.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/chain_sync/ckpt_root.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;
namespace ns = network::status;

}  // namespace

// Returns the first match as an index into app.contacts, so the result holds only until that list
// changes. Callers that need a yes or no test just the optional.
std::optional<std::size_t> live_sibling_for(const AppState& app, const DrainKey& device) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.sibling && !c.locked_out && contact_holds_device(c, device)) return i;
  }
  return std::nullopt;
}

// For log lines only. The value must have at least four bytes, since first(4) does not check the
// length.
std::string short_id(std::span<const std::uint8_t> value) { return base::to_hex(value.first(4)); }

namespace {

// Our own root is hashed on the seal worker from a copy of the rows; a root
// that differs is only reported, theirs is adopted either way.
void report_divergence_elsewhere(AppState& app, std::uint64_t ek, std::span<const std::uint8_t, 32> root) {
  // The span points into the caller's opened buffer, which is gone before the worker runs, so the
  // job captures its own copy.
  sync::CkptHash theirs{};
  std::copy(root.begin(), root.end(), theirs.begin());
  // The snapshot is taken here, before the post, so the job never reads app and the rows may
  // change while it hashes.
  auto inputs = std::make_shared<const sync::CkptInputs>(sync::snapshot_ckpt_inputs(app));
  (void)qorvat::app::post_boxed_job(app.seal_worker, [inputs = std::move(inputs), theirs, ek] {
    if (sync::ckpt_root_of_inputs(*inputs) == theirs) return;
    logging::info(
        "CKPT DIVERGENCE: minter's settled root for k={} differs from ours \u2014 adopting theirs, the history sweep "
        "reconciles rows",
        {LogValue::of_unsigned(ek)});
  });
}

}  // namespace

// Tells siblings the epoch we hold; only one that is past k replies, through on_ckpt_req. Passing
// 0 says that we hold none.
void request_spine_state(AppState& app, std::uint64_t k) {
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;
  auto frame = network::wire::build_ckpt_req(k, sync::sibling_frame_now(app), *signer);
  if (frame) sync::broadcast_to_siblings(app, *frame);
}

// With k=7, a root for 8 advances us, one for 9 or more asks for state, and one for 7 or less is
// ignored as already passed.
void on_ckpt_root(AppState& app, StatusCall&, const ns::CkptRootReceived& u) {
  if (!live_sibling_for(app, u.signer)) {
    logging::info("CKPT: root frame from a non-sibling or unknown device \u2014 dropped");
    return;
  }
  // A root is useless without the secret it builds on, so a device with no epoch yet gets its
  // first one through on_ckpt_state.
  if (!app.fleet_epoch_seal) return;
  const std::optional<::zemk::FleetKey> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) return;
  const std::uint64_t k = app.fleet_epoch_seal->epoch;
  if (u.ek == k + 1) {
    // The root of epoch k+1 travels under a key derived from epoch k, so opening it also shows
    // that both sides hold the same secret for k.
    const base::Secret<32> seal = ::zemk::epoch_seal_key(app.fleet_epoch_seal->secret.span(), "ckpt_root");
    std::optional<base::SecretBytes> root = sync::open_under(seal, u.data);
    if (!root) {
      logging::info("CKPT: root for k={} failed to open under our k={} key \u2014 spines diverged, requesting state",
                    {LogValue::of_unsigned(u.ek), LogValue::of_unsigned(k)});
      request_spine_state(app, k);
      return;
    }
    // Must come before the fixed-size span below, whose constructor requires exactly 32 bytes.
    if (root->size() != 32) {
      logging::info("CKPT: root frame carried a malformed root \u2014 dropped");
      return;
    }
    const std::span<const std::uint8_t, 32> theirs(root->data(), 32);
    report_divergence_elsewhere(app, u.ek, theirs);
    // Their root goes into the hash, not ours, so that our next secret equals the minter's even
    // when our rows differ. It reads the current secret and therefore has to run before the epoch
    // is replaced.
    base::Secret<32> next = ::zemk::hash_fleet_epoch(app.fleet_epoch_seal->secret.span(), theirs, fleet_key->span(),
                                                     u.fe, u.ek);
    // Epoch k stays on as the previous one, which lets history pages sealed just before the
    // advance still open.
    sync::set_fleet_epoch(app, sync::EpochState{::zemk::FleetEpochSeal{u.ek, std::move(next)},
                                                ::zemk::FleetEpochSeal{k, app.fleet_epoch_seal->secret}});
    logging::info("CKPT: advanced to k={} from {}'s root hand-off",
                  {LogValue::of_unsigned(u.ek), LogValue::of_text(short_id(u.signer))});
    return;
  }
  // A root bridges a single step: the secret for k+2 can't be derived without the root of k+1.
  if (u.ek > k + 1) request_spine_state(app, k);
}

void on_ckpt_req(AppState& app, StatusCall&, const ns::CkptReqReceived& u) {
  if (!live_sibling_for(app, u.signer)) return;
  const ::zemk::DeviceSigner* keys = app.services->device_keys();
  if (app.peer_port == 0 || keys == nullptr || !app.fleet_epoch_seal || !app.network_requests) return;
  const std::optional<::zemk::FleetKey> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) return;
  const std::uint64_t k = app.fleet_epoch_seal->epoch;
  // Equal or older state would not help the asker: at k=7 we answer a request that says 5 and stay
  // silent for 7 or 8.
  if (k <= u.ek) return;
  const auto state = sync::encode_epoch_state(k, app.fleet_epoch_seal->secret.span(), app.fleet_epoch_previous);
  // Sealed under the fleet key and not an epoch key, because the asker is behind and lacks our
  // current secret.
  auto sealed = sync::seal_epoch_custody(fleet_key->span(), base::ByteView(state.data(), state.size()));
  if (!sealed) return;
  const std::optional<network::wire::FrameSigner> signer = sync::sibling_frame_signer(app);
  if (!signer) return;
  auto frame = network::wire::build_ckpt_state(k, std::move(*sealed), sync::sibling_frame_now(app), *signer);
  if (!frame) return;
  ns::PtSendRequest r;
  r.frame = std::move(*frame);
  r.addr = u.from;
  r.relay_keys = {u.signer};
  r.recipient_key = u.signer;
  (void)app.network_requests->pt.send(std::move(r));
  logging::info("CKPT: served spine state k={} to {} (they were at k={})",
                {LogValue::of_unsigned(k), LogValue::of_text(short_id(u.signer)), LogValue::of_unsigned(u.ek)});
}

void on_ckpt_state(AppState& app, StatusCall&, const ns::CkptStateReceived& u) {
  if (!live_sibling_for(app, u.signer)) return;
  const std::optional<::zemk::FleetKey> fleet_key = sync::load_fleet_key(app);
  if (!fleet_key) return;
  // Without an epoch k counts as 0, so a state for epoch 1 or later is accepted as the first.
  const std::uint64_t k = app.fleet_epoch_seal ? app.fleet_epoch_seal->epoch : 0;
  // Spares the unsealing when the frame itself claims nothing newer.
  if (u.ek <= k) return;
  auto state = sync::open_epoch_custody(fleet_key->span(), u.data);
  if (!state) {
    logging::info(state.error() == sync::CustodyRefusal::unopened
                      ? "CKPT: state frame failed to open under the custody key \u2014 dropped"
                      : "CKPT: state frame malformed \u2014 dropped");
    return;
  }
  // The epoch inside the seal decides, not the one on the frame. With k=6, a frame marked 9 that
  // holds epoch 5 ends here, so the spine never steps back.
  if (state->current.epoch <= k) return;
  // Read before the move below empties the state.
  const std::uint64_t adopted = state->current.epoch;
  sync::set_fleet_epoch(app, std::move(*state));
  logging::info("CKPT: adopted spine state k={} from {}",
                {LogValue::of_unsigned(adopted), LogValue::of_text(short_id(u.signer))});
}

void install_fleet_arms(StatusHandlers& handlers) {
  add_status_arm<ns::CkptRootReceived>(handlers, on_ckpt_root);
  add_status_arm<ns::CkptReqReceived>(handlers, on_ckpt_req);
  add_status_arm<ns::CkptStateReceived>(handlers, on_ckpt_state);
  add_status_arm<ns::ChainResetReceived>(handlers, on_chain_reset);
  add_status_arm<ns::PongSealMissing>(handlers, on_pong_seal_missing);
  add_status_arm<ns::ChainSyncReceived>(handlers, on_chain_sync);
  add_status_arm<ns::ChainPullReceived>(handlers, on_chain_pull);
  add_status_arm<ns::ChainPullMissReceived>(handlers, on_chain_pull_miss);
}

}  // namespace qorvat::app
