#include "qorvat/ui/qorvat_app/sync/history_pages.hpp"

#include <algorithm>
#include <cstdio>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/conversation/conversation.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_epoch.hpp"

namespace qorvat::ui::sync {

namespace {

constexpr std::uint32_t kHistoryWake = 4;  // any code wakes the loop

}  // namespace

std::uint32_t key_fingerprint(const base::Secret<32>& key) {
  return storage::seal_key_fingerprint(key.span());
}

std::string fingerprint_text(std::uint32_t fingerprint) {
  char out[9];
  std::snprintf(out, sizeof out, "%08x", fingerprint);
  return out;
}

void run_chain_sync_decode_job(ChainSyncDecodeJob job) {
  ChainSyncResult result{job.token, job.device, std::unexpected(std::string("chain sync did not open"))};
  if (std::optional<base::SecretBytes> plain = open_under(job.key, job.data)) {
    result.chains = types::decode_friendship_chains(*plain);
  }
  (void)job.results.send(std::move(result));
  base::post_event(job.wake, kHistoryWake);
}

}  // namespace qorvat::ui::sync
