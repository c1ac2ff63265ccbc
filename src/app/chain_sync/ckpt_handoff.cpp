/*
 * Sends the root of a newly minted checkpoint to siblings, sealed under a key drawn from the
 * previous epoch's secret. A sibling holding that epoch can open it and derive the next. If a part
 * is missing or fails, the hand-off ends quietly.
 */
#include "qorvat/app/chain_sync/ckpt_handoff.hpp"

#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qorvat/app/fleet/fleet_epoch.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app::sync {

// Empty means this device has no frame signer; an inner error means the frame could not be built.
std::optional<std::expected<base::Bytes, std::string>> build_ckpt_root(const AppState& app, std::uint64_t k,
                                                                       std::uint64_t fe, base::Bytes sealed) {
  const std::optional<network::wire::FrameSigner> signer = sibling_frame_signer(app);
  if (!signer) return std::nullopt;
  return network::wire::build_ckpt_root(k, fe, std::move(sealed), sibling_frame_now(app), *signer);
}

std::optional<base::Bytes> seal_handoff_root(const ::zemk::FleetEpochSeal& previous, const CkptHash& root) {
  const base::Secret<32> key = ::zemk::epoch_seal_key(previous.secret.span(), "ckpt_root");
  return seal_under(key, base::ByteView(root));
}

void hand_off_minted_root(AppState& app, const SpineAdvance& advance) {
  // Epoch 0 marks a bootstrap reservoir, which siblings do not share and so could not open a root
  // with.
  if (!advance.minted || !advance.root || !advance.previous || advance.previous->epoch == 0) return;
  std::optional<base::Bytes> sealed = seal_handoff_root(*advance.previous, *advance.root);
  if (!sealed) return;
  auto doc = build_ckpt_root(app, advance.current.epoch, advance.revision, std::move(*sealed));
  if (doc && *doc) broadcast_to_siblings(app, **doc);
}

}  // namespace qorvat::app::sync
