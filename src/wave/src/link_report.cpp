/*
 * Formats the state of the link and the clock lock as log lines. Two functions report the current
 * state, and log_link_end sums up the round trips at the end. Values not yet known are mostly
 * shown as a question mark instead of a misleading number.
 */
#include "qorvat/wave/link_report.hpp"

#include <cmath>
#include <string>

namespace qorvat::wave {
namespace {

using logging::LogValue;

LogValue link_text(std::string v) { return LogValue::of_text(std::move(v)); }
LogValue link_count(std::uint64_t v) { return LogValue::of_unsigned(v); }

// Negative numbers bring their own minus, so only the plus is added; zero prints as +0.0 at one
// decimal.
std::string signed_text(double v, int decimals) { return (v >= 0 ? "+" : "") + fixed_text(v, decimals); }

}  // namespace

std::string_view clock_source_name(ClockSource source) {
  switch (source) {
    case ClockSource::gnss: return "GNSS";
    case ClockSource::ptp: return "PTP";
    case ClockSource::ntp: return "NTP";
    case ClockSource::peer: return "peer";
    case ClockSource::holdover: return "holdover";
    // Leaves the switch for the final return, which also covers a value outside the listed ones.
    case ClockSource::free: break;
  }
  return "free";
}

void log_link_line(WaveLog& log, const RoundTrip& rtt, const LinkWindow& w) {
  // Judged by this window alone: with no sample in it, the average and minimum print as "?" even
  // if earlier windows had some.
  const bool sampled = rtt.window_count() != 0;
  log.line(
      "WAVE: link — rtt {} ms (min {} max {}, {} samples this window), loss {}/256 ring ({} lost this window), "
      "jitter target {} depth {} underruns {}",
      {link_text(sampled ? std::to_string(std::lround(rtt.ema())) : "?"),
       link_text(sampled ? std::to_string(rtt.window_min()) : "?"), link_count(rtt.window_max()),
       link_count(rtt.window_count()), link_count(w.loss_ring), link_count(w.lost_this_window),
       link_count(w.jitter_target), link_count(w.depth), link_count(w.underruns)});
}

void log_lock_line(WaveLog& log, const ClockLock& lock, ClockReading clock) {
  const std::optional<double> ppm = lock.adc_ppm();
  // Uncertainty must exceed 5 ms; exactly 5,000,000 ns does not count as degraded. A free-running
  // clock counts at any uncertainty.
  const bool degraded = clock.uncertainty_ns > 5'000'000 || clock.source == ClockSource::free;
  log.line(
      "WAVE: lock — adc {} ppm (fit residual {} µs), phase {} samples held ({} raw), slips +{} −{}, re-anchors {}, "
      "re-aligns {}, clock {} ±{} µs{}",
      {link_text(ppm ? signed_text(*ppm, 1) : "?"),
       link_count(static_cast<std::uint64_t>(std::llround(lock.residual_ns() / 1000.0))),
       link_text(signed_text(lock.phase_held(), 2)), link_text(signed_text(lock.phase_raw(), 2)),
       link_count(lock.slips_inserted()), link_count(lock.slips_deleted()), link_count(lock.re_anchors()),
       link_count(lock.re_aligns()), link_text(std::string(clock_source_name(clock.source))),
       link_count(clock.uncertainty_ns / 1000),
       link_text(degraded ? " (DEGRADED — grid alignment not guaranteed)" : "")});
}

void log_link_end(WaveLog& log, const RoundTrip& rtt, std::uint64_t jitter_target) {
  // Also protects the dereference of floor() below, which is relied on to hold a value once there
  // is a sample.
  if (!rtt.any()) return;
  log.line("WAVE: link — rtt {} ms over the wave (min {} max {} ema {}, {} samples); final jitter target {}",
           {link_count(static_cast<std::uint64_t>(std::lround(rtt.ema()))), link_count(*rtt.floor()),
            link_count(rtt.call_max()), link_text(fixed_text(rtt.ema(), 0)), link_count(rtt.count()),
            link_count(jitter_target)});
}

}  // namespace qorvat::wave
