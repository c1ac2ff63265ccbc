/*
 * Keeps the app's time base in line with a clock consensus worked out elsewhere. reverify_clock
 * asks for one when the last request is too old or the wall clock has jumped against the monotonic
 * clock, and take_clock_consensus later drains the answers, fits the time base and sets the
 * warning banner. clock_fit_stale links the two: it is set by a request or a failed answer and
 * cleared once a consensus is applied.
 */
#include "qorvat/app/network_events/clock_consensus.hpp"

#include <chrono>
#include <vector>

#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/app_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
constexpr std::int64_t kConsensusTicksPerSecond = 1'420'407'826;

network::TimeBase& time_base_of(AppState& app) {
  return app.clock_time_base != nullptr ? *app.clock_time_base : network::process_time_base();
}

std::int64_t ms(std::int64_t ticks) { return network::ticks_to_ms(ticks); }

void apply_consensus(AppState& app, const ClockConsensus& c) {
  logging::info("Clock: vorsk consensus offset = {} ms (\u00b1{} ms, {}/{} sources)",
                {LogValue::of_signed(ms(c.offset)), LogValue::of_signed(ms(c.uncertainty)),
                 LogValue::of_unsigned(c.sources_used), LogValue::of_unsigned(c.sources_total)});
  network::TimeBase& base = time_base_of(app);
  if (!c.samples.empty()) {
    base.fit_samples(c.samples, app.call.has_value());
  } else {
    const std::int64_t m = base.mono_ticks();
    const std::int64_t w = qxd::OrvenTime::now(app.clock());
    // Moves the wall time of the measurement onto the monotonic scale. With measured_at 1000, w
    // 1200 and m 500 it lies 200 back, at 300; an offset of 40 then gives the sample 1040 - 300 =
    // 740, so that 300 + 740 is the corrected time.
    const std::int64_t local = static_cast<std::int64_t>(c.measured_at) - w + m;
    const network::ClockSample one{local, static_cast<std::int64_t>(c.measured_at) + c.offset - local, 2 * c.uncertainty};
    base.fit_samples(std::vector<network::ClockSample>{one}, false);
  }
  app.clock_verdict = std::pair{c.offset, c.uncertainty};
  app.clock_fit_stale = false;
  // The limit counts in both directions, and an offset exactly on it raises nothing.
  const bool off = c.offset > kClockBannerTicks || c.offset < -kClockBannerTicks;
  if (off) {
    logging::info("Clock: system clock off by {} ms \u2014 raising banner (warn only, not corrected)",
                  {LogValue::of_signed(ms(c.offset))});
  }
  // Assigned on every verdict, so a clock back within the limit also takes the banner down.
  app.clock_banner = off;
  // Integer division cuts towards zero: 1.5 seconds fast is kept as 1, 1.5 slow as -1.
  app.clock_banner_offset = c.offset / kConsensusTicksPerSecond;
}

// Whole seconds from `from` to `to`, negative when `to` is earlier.
template <class T>
std::int64_t whole_seconds(T from, T to) {
  return std::chrono::duration_cast<std::chrono::seconds>(to - from).count();
}

}  // namespace

void take_clock_consensus(AppState& app, StatusCall&) {
  if (!app.worker_channels) return;
  while (auto verdict = app.worker_channels->clock_verdicts.rx.try_recv()) {
    if (!*verdict) {
      logging::info("Clock: consensus unavailable ({}) \u2014 banner unchanged", {LogValue::of_text(verdict->error())});
      // A failed consensus leaves the earlier verdict and banner standing and marks only the fit
      // as stale.
      app.clock_fit_stale = true;
      continue;
    }
    apply_consensus(app, **verdict);
  }
}

void reverify_clock(AppState& app, StatusCall&) {
  base::Clock& clock = app.clock();
  const base::Clock::Monotonic now = clock.monotonic_now();
  const bool due = !app.clock_verified_at || whole_seconds(*app.clock_verified_at, now) >=
                                                 static_cast<std::int64_t>(kClockReverifySeconds);
  // Nothing has been recorded up to here, so a check that falls due offline is still due on the
  // first pass online.
  if (!app.online) return;
  const base::Clock::Wall wall = clock.wall_now();
  if (!app.clock_anchors) app.clock_anchors = ClockAnchors{now, wall};
  const std::int64_t m = now >= app.clock_anchors->mono ? whole_seconds(app.clock_anchors->mono, now) : 0;
  const std::int64_t w = whole_seconds(app.clock_anchors->wall, wall);
  // How far the wall clock ran apart from the monotonic one since the anchors: 60 seconds against
  // 3660 on the wall give 3600, and a clock set back gives a negative gap. The anchors move only
  // on a jump, so slow drift adds up as well.
  const std::int64_t gap = w - m;
  const bool jumped = static_cast<std::uint64_t>(gap < 0 ? -gap : gap) > app.clock_jump_threshold;
  // Anchoring anew makes one jump count once; with the old anchors the next pass would find the
  // same gap again.
  if (jumped) app.clock_anchors = ClockAnchors{now, wall};
  if (!jumped && !due) return;
  // The fit is stale until the consensus asked for here comes back.
  app.clock_fit_stale = true;
  // Stamped on asking, not on answering, so a failed consensus is not asked for again until the
  // interval has passed or the clock jumps.
  app.clock_verified_at = now;
  logging::info("Clock: re-verifying via vorsk consensus (jump edge or hourly refresh)");
  if (app.worker_channels) request_clock_consensus(app.worker_channels->clock_verdicts.tx, app.event_wake);
}

}  // namespace qorvat::app
