/*
 * Derives the new sibling chains away from the application state, then hands them over through a
 * channel and wakes the application.
 */
#include "qorvat/app/chain_sync/chain_reset_job.hpp"

#include <algorithm>
#include <vector>

#include "base/secret.hpp"
#include "qorvat/crypto/clutch/completion.hpp"
#include "qorvat/app/jobs/detached_workers.hpp"

namespace qorvat::app::sync {

namespace {

constexpr std::uint8_t kResetBraid = 1;

}  // namespace

void run_chain_reset_job(ChainResetJob job) {
  std::vector<types::Id32> secrets(kChainResetMaterialBytes / 32);
  // Cuts the material into 32-byte secrets: for i = 2, bytes 64 to 95.
  for (std::size_t i = 0; i < secrets.size(); ++i) std::copy_n(job.material.data() + 32 * i, 32, secrets[i].begin());
  ChainResetDerived derived{job.sibling, job.nonce,
                            crypto::clutch::derive_clutch_chains(job.ours, job.sibling, secrets, nullptr, kResetBraid,
                                                                 job.created_osc)};
  for (types::Id32& s : secrets) base::wipe(s);
  // Abandoned workers neither send nor wake. The check comes after the wipe, so the secrets are
  // cleared on this path too.
  if (job.workers && job.workers->abandoned()) return;
  // A receiver that is gone drops the chains.
  if (job.result) (void)job.result->send(std::move(derived));
  base::post_event(job.wake, kChainResetWake);
}

}  // namespace qorvat::app::sync
