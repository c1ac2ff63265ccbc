/*
 * Retries the fan-out lookup of the fleet key at a fixed pace, then sends the first key found to
 * the job's results and wakes the receiver if the send succeeds.
 */
#include "qorvat/storage/fleet_key_wait.hpp"

#include <algorithm>

namespace qorvat::storage {

void wait_for_fleet_key(FleetKeyWaitJob job) {
  if (!job.enabled) return;
  zemk::Key32 handle_seed;
  std::copy_n(job.identity.data(), 32, handle_seed.begin());
  for (int attempt = 0; attempt < kFleetKeyWaitAttempts; ++attempt) {
    job.clock->sleep_for(kFleetKeyWaitPace);
    auto key = zemk::recover_fleet_key_from_fanout(job.endpoint, job.hp, job.own, handle_seed, 0, {}, *job.clock);
    if (!key || !*key) continue;
    // Both ways out after the copy wipe the local seed.
    base::wipe(handle_seed);
    if (job.results.send(FleetKeyArrived{job.identity, std::move(**key)}) && job.wake) job.wake(4);
    return;
  }
  base::wipe(handle_seed);
}

}  // namespace qorvat::storage
