/*
 * Repeats a bootstrap step on a schedule of delays until one step returns an observed address,
 * then stores that address and wakes the event loop. The thread works only on its context, whose
 * slot pointer may be null; the process-wide slot is handed out separately.
 */
#include "qorvat/network/traverse/reannounce.hpp"

#include <string>

#include "base/thread.hpp"
#include "deadline_sleep.hpp"
#include "logging/log.hpp"
#include "primitives/ed25519.hpp"

namespace qorvat::network::traverse {

std::shared_ptr<ReseedObservedAddr> reseed_observed_slot() {
  static const std::shared_ptr<ReseedObservedAddr> slot = std::make_shared<ReseedObservedAddr>();
  return slot;
}

void traverse_reannounce_thread(ReannounceContext& ctx) {
  base::Clock& clock = *ctx.clock;
  {
    const auto identity = primitives::Ed25519KeyPair::from_seed(ctx.identity_secret.span());
    std::uint64_t attempt = 0;
    for (const auto delay : kReannounceSchedule) {
      // Each delay starts when the previous step has ended, so slow steps push later attempts
      // back. The empty stop token means nothing cuts the wait short.
      sleep_until(clock, clock.monotonic_now() + delay, std::stop_token{});
      ++attempt;
      const http::BootstrapOutcome outcome = ctx.bootstrap->bootstrap_step(identity, ctx.udp_port);
      if (outcome.observed) {
        logging::log_record(logging::Level::info,
                            "TRAVERSE: ZEMK re-observed us at {} after the interface change (attempt {})",
                            {logging::LogValue::of_addr(outcome.observed->to_log()),
                             logging::LogValue::of_unsigned(attempt)});
        // Stored before the event is posted, so a loop woken by it already finds the address.
        if (ctx.observed) ctx.observed->store(*outcome.observed);
        base::post_event(ctx.event_proxy, kReobservedEvent);
        break;
      }
      logging::log_record(logging::Level::info, "TRAVERSE: ZEMK re-announce attempt {} gave no observation{}",
                          {logging::LogValue::of_unsigned(attempt),
                           logging::LogValue::of_text(outcome.error ? " (" + *outcome.error + ")" : std::string())});
    }
  }
  // Reached after success and after the last failure alike; the key pair made from the seed went
  // with the block above.
  base::wipe(ctx.identity_secret.span());
  ctx.event_proxy.reset();
}

std::thread spawn_reflexive_reseed(ReannounceContext ctx) {
  return base::spawn_named(kReannounceThreadName,
                           [ctx = std::move(ctx)]() mutable { traverse_reannounce_thread(ctx); });
}

}  // namespace qorvat::network::traverse
