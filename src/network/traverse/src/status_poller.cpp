/*
 * Polls the service in a loop, compares each answer with the last one reported and passes a change
 * to the log, the channel and the event loop, in that order. The client is made once, on the
 * polling thread. A stop request takes effect between polls or between sleep slices, not during a
 * request.
 */
#include "qorvat/network/traverse/status_poller.hpp"

#include <array>

#include "base/thread.hpp"
#include "deadline_sleep.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"

namespace qorvat::network::traverse {
namespace {

std::uint64_t system_draw() {
  std::array<std::uint8_t, 8> b{};
  primitives::random_bytes(b);
  std::uint64_t v = 0;
  for (std::uint8_t x : b) v = (v << 8) | x;
  return v;
}

void report(PollerContext& ctx, bool online) {
  logging::log_record(logging::Level::info, "Connectivity: ZEMK {} (GET /status)",
                      {logging::LogValue::of_text(online ? "ONLINE" : "offline")});
  (void)ctx.online_tx.send(online);  // the UI thread may be gone
  base::post_event(ctx.event_proxy, online ? kOnlineEvent : kOfflineEvent);
}

}  // namespace

std::chrono::nanoseconds status_poll_wait(std::uint64_t draw) {
  // Exactly in integers: 15 s + 15 s x (draw >> 11) / 2^53. In doubles the
  // largest draw would round up to a full 30 s.
  constexpr unsigned __int128 kHalfNs = 15'000'000'000;
  // The product can need 87 bits, hence the 128-bit type. The largest draw shifts to 2^53 - 1,
  // which gives 14,999,999,999 ns here and a wait one nanosecond short of 30 s.
  const unsigned __int128 extra = kHalfNs * (draw >> 11) >> 53;
  return std::chrono::nanoseconds(static_cast<std::int64_t>(kHalfNs + extra));
}

void status_poll_thread(PollerContext ctx, std::stop_token stop) {
  std::unique_ptr<service_client::ZemkTransport> client;
  if (ctx.make_client) {
    if (auto made = ctx.make_client()) client = std::move(*made);
  }
  if (!ctx.draw) ctx.draw = system_draw;
  base::Clock& clock = *ctx.clock;
  bool last_reported = false;
  // Without this flag an offline first poll would equal the initial `last_reported` and go
  // unreported.
  bool first = true;
  while (!stop.stop_requested()) {
    bool online = false;
    if (client) {
      const auto reply = client->get("/status", kStatusPollTimeout);
      online = reply && service_client::zemk_status_ok(reply->status);
    }
    if (first || online != last_reported) {
      report(ctx, online);
      last_reported = online;
      first = false;
    }
    if (!sleep_until(clock, clock.monotonic_now() + status_poll_wait(ctx.draw()), stop)) break;
  }
}

StatusPoller start_status_poller(base::Sender<bool> online_tx, base::EventWake event_proxy,
                                 service_client::TransportMaker make_client) {
  PollerContext ctx{std::move(online_tx), std::move(event_proxy), std::move(make_client)};
  // The jthread supplies the token that StatusPoller::stop triggers. Moving the context on means
  // the sender is destroyed when the body returns, which closes the channel.
  return StatusPoller(std::jthread([ctx = std::move(ctx)](std::stop_token stop) mutable {
    base::set_thread_name(kStatusPollThreadName);
    status_poll_thread(std::move(ctx), std::move(stop));
  }));
}

}  // namespace qorvat::network::traverse
