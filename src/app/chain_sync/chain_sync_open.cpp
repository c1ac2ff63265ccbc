/*
 * Opens a sealed chain checkpoint, decodes it and passes it on with a wake event; a blob that
 * fails at one of these steps is logged and dropped, and no event is posted.
 */
#include "qorvat/app/chain_sync/chain_sync_open.hpp"

#include "base/secret.hpp"
#include "logging/log.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/types/chains_codec.hpp"

namespace qorvat::app::sync {

void open_chain_sync(ChainSyncOpenJob job) {
  auto plain = primitives::open_sealed_blob(job.key.span(), job.sealed);
  if (!plain) {
    logging::info(
        "CHAIN-SYNC: blob failed to open under the epoch chain_sync key \u2014 dropped (stale epoch?)");
    return;
  }
  auto chains = types::decode_friendship_chains(*plain);
  // Wiped before the decode result is looked at, so the plaintext is cleared on failure too.
  base::wipe(*plain);
  if (!chains) {
    logging::info("CHAIN-SYNC: decode failed: {} \u2014 dropped", {logging::LogValue::of_text(chains.error())});
    return;
  }
  if (chains->token != job.token) {
    logging::info("CHAIN-SYNC: inner token mismatch \u2014 dropped");
    return;
  }
  (void)job.results.send(ChainSyncResult{job.token, job.device, std::move(*chains)});
  base::post_event(job.wake, kChainSyncWake);
}

}  // namespace qorvat::app::sync
