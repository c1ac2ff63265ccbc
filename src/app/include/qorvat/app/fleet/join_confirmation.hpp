#pragma once
// A bound join whose fleet key has not come with the bind: the sponsor's
// device confirms it by wrapping the fleet key for us, so a waiter on a thread
// of its own looks for that fan-out until it comes or the wait ends.

#include <chrono>
#include <functional>
#include <memory>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/app/launch/launch_state.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::app::sync {

// How often the waiter looks, and how many times.
inline constexpr std::chrono::seconds kJoinConfirmEvery{2};
inline constexpr int kJoinConfirmLooks = 450;

struct JoinConfirmWait {
  base::Sender<JoinResult> results;
  JoinResult bound;  // as the join worker reported it, unconfirmed
  std::shared_ptr<const ::zemk::DeviceSigner> keys;
  service_client::ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
  std::function<void()> wake;  // tells the UI thread a result waits
};

// Sleeps, then looks for the fleet key wrapped for this device, up to
// kJoinConfirmLooks times. Found: posts the bound join confirmed, with the key.
// Never found: posts the join failed with kJoinTimedOut. Either way it wakes
// the UI thread once.
void join_confirmation_waiter(JoinConfirmWait wait);

}  // namespace qorvat::app::sync
