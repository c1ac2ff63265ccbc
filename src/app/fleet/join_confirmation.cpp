/*
 * Waits on a thread for the sponsor to confirm a join that is already bound.
 * start_join_confirmation packs the endpoint, keys, clock and bound result into one wait object,
 * and the waiter looks for our wrapped fleet key at fixed intervals. It ends with one result,
 * confirmed or failed, sent before the UI is woken.
 */
#include "qorvat/app/fleet/join_confirmation.hpp"

#include <algorithm>
#include <utility>

#include "base/event_wake.hpp"
#include "base/fatal.hpp"
#include "base/secret.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/fleet/join_start.hpp"
#include "qorvat/app/fleet/join_worker.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "service_client/service_clients.hpp"
#include "zemk/fanout.hpp"

namespace qorvat::app::sync {
namespace {

constexpr std::uint32_t kJoinConfirmWake = 4;

// Sending comes before waking, so the woken loop finds the result already there.
void post(JoinConfirmWait& wait, JoinResult result) {
  (void)wait.results.send(std::move(result));  // the UI side gone: nothing waits for it
  if (wait.wake) wait.wake();
}

}  // namespace

// Sleeps before each look, the first included, so a full wait lasts at least kJoinConfirmLooks
// times kJoinConfirmEvery. Null keys skip the loop and lead straight to the failure result.
void join_confirmation_waiter(JoinConfirmWait wait) {
  JoinKey seed{};
  // A working copy for the lookups, wiped on both ways out of this function.
  std::copy_n(wait.bound.roots.party_seed.begin(), seed.size(), seed.begin());
  const JoinKey hash = wait.bound.roots.handle_proof;
  for (int look = 0; look < kJoinConfirmLooks && wait.keys; ++look) {
    wait.clock->sleep_for(kJoinConfirmEvery);
    auto recovered =
        ::zemk::recover_fleet_key_from_fanout(wait.endpoint, hash, wait.keys->ed25519(), seed, 0, {}, *wait.clock);
    if (!recovered || !*recovered) continue;  // not wrapped for us yet, or the service away: look again
    base::wipe(seed.data(), seed.size());
    logging::info("JOIN: the sponsor confirmed \u2014 fleet key recovered from fan-out, attesting");
    // The bound result is passed on with its roots, so the receiver gets everything needed to go
    // on from this one message.
    JoinResult confirmed = std::move(wait.bound);
    confirmed.confirmed = true;
    confirmed.fleet_key = **recovered;
    post(wait, std::move(confirmed));
    return;
  }
  base::wipe(seed.data(), seed.size());
  logging::info("JOIN: no confirm from the sponsor after {} looks \u2014 the join ends",
                {logging::LogValue::of_unsigned(static_cast<std::uint64_t>(kJoinConfirmLooks))});
  post(wait, JoinResult{JoinResult::kFailed, std::string(kJoinTimedOut)});
}

void start_join_confirmation(AppState& app, base::Sender<JoinResult> results, JoinResult bound) {
  const auto clients = app.services->service_clients();
  const std::optional<IdentitySnapshot> snapshot = snapshot_identity(app);
  // Without an identity snapshot the keys are null, which makes the waiter give up without a look.
  JoinConfirmWait wait{std::move(results), std::move(bound), snapshot ? snapshot->keys : nullptr, {},
                       &app.services->clock(), {}};
  // Without clients the endpoint stays default-made. It is never used then, because the keys are
  // reset below.
  if (clients) wait.endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  // Copied out so that the wake function does not have to reach into `app` from the other thread.
  const base::EventWake wake = app.event_wake;
  wait.wake = [wake] { base::post_event(wake, kJoinConfirmWake); };
  if (!clients) wait.keys.reset();  // nothing to look at: the join ends at once
  auto body = std::make_shared<JoinConfirmWait>(std::move(wait));
  if (!app.thread_starter("", [body] { join_confirmation_waiter(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace qorvat::app::sync
