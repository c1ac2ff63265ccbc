/*
 * Moves the sending tier up and down the bitrate ladder. Each good window may raise it one rung;
 * our own losses, the peer's loss reports and a rising round trip lower it. All rules share one
 * TierAdapt, whose streak and time stamps keep them from acting too soon after each other. Loss
 * bytes gather between calls of tier_one_second, which judges and then clears them.
 */
#include "qorvat/wave/tier_adapt.hpp"

#include <chrono>

#include "qorvat/wave/ladder.hpp"

namespace qorvat::wave {
namespace {

using logging::LogValue;
using Monotonic = base::Clock::Monotonic;
using std::chrono::seconds;

constexpr std::uint32_t kUpStreak = 25;
constexpr std::uint32_t kPlaidStreak = 100;

LogValue kbps_of(std::uint8_t tier) { return LogValue::of_unsigned(TIER_BPS[tier] / 1000); }

// Downward steps for loss or slope are at least two seconds apart, and climbing waits just as long
// after one.
bool loss_wait_over(const TierAdapt& t, Monotonic now) { return !t.last_loss_down || now - *t.last_loss_down >= seconds(2); }

void step_down(TierAdapt& t, std::uint8_t to, Monotonic now) {
  ++t.downs;
  t.tier = to;
  t.streak = 0;
  t.last_loss_down = now;
  t.last_change = now;
}

bool peer_report_rule(TierAdapt& t, Monotonic now, bool lan_class, const RoundTrip& rtt, WaveLog& log) {
  // A single lost window in a report is ignored, and the bottom tier has nowhere to go.
  if (t.report_max < 2 || t.tier == 0 || !loss_wait_over(t, now)) return false;
  // Loss lowers the tier only with signs of a queue or at 20 or more; otherwise a lower bitrate is
  // not expected to help.
  if (rtt.queue_building(lan_class) || t.report_max >= 20) {
    step_down(t, static_cast<std::uint8_t>(t.tier - 1), now);
    log.line(
        "WAVE: tier down → {} kbps (the peer reported {} lost in their last second — their receive governs our "
        "tier)",
        {kbps_of(t.tier), LogValue::of_unsigned(t.report_max)});
    return true;
  }
  log.line("WAVE: peer reported {} lost with a flat queue (ema {} over floor {}) — radio loss, holding {} kbps",
           {LogValue::of_unsigned(t.report_max), LogValue::of_text(fixed_text(rtt.ema(), 0)),
            LogValue::of_unsigned(rtt.floor().value_or(0)), kbps_of(t.tier)});
  return false;
}

bool slope_rule(TierAdapt& t, Monotonic now, RoundTrip& rtt, WaveLog& log) {
  const std::optional<double> slope = rtt.slope();
  if (!slope || now - t.last_slope_down < seconds(2) || !loss_wait_over(t, now) || t.tier == 0 || *slope <= 50.0) {
    return false;
  }
  const SlopeCapacity c = slope_capacity(t.tier, *slope);
  const std::uint8_t to = c.rung;
  if (to >= t.tier) return false;
  // The old rise led to this step, so it is dropped; another slope needs five new buckets.
  rtt.clear_buckets();
  step_down(t, to, now);
  t.last_slope_down = now;
  log.line(
      "WAVE: tier down → {} kbps (rtt slope {} ms/s: the queue is building — capacity ≈ {} kbps, one jump to the "
      "rung under it)",
      {kbps_of(t.tier), LogValue::of_text(fixed_text(*slope, 0)), LogValue::of_text(fixed_text(c.capacity / 1000, 0))});
  return true;
}

}  // namespace

SlopeCapacity slope_capacity(std::uint8_t tier, double slope) {
  SlopeCapacity c;
  // A queue growing by slope ms each second means data is sent at 1 + slope/1000 times the rate it
  // drains. At 128000 bps and 1000 ms/s the capacity is 64000, the target 54400 and the rung 1.
  c.capacity = static_cast<double>(TIER_BPS[tier]) / (slope / 1000.0 + 1.0);
  c.target = 0.85 * c.capacity;
  c.rung = c.target >= 128000 ? 3 : c.target >= 64000 ? 2 : c.target >= 32000 ? 1 : 0;
  return c;
}

TierAdapt tier_adapt_start(Monotonic start) {
  TierAdapt t;
  t.last_change = start;
  // Set far enough back that the slope rule's two-second wait is already over at the start.
  t.last_slope_down = start - seconds(10);
  return t;
}

void tier_peer_loss_byte(TierAdapt& t, std::uint8_t lost, Monotonic now) {
  // Even a report of zero counts: from here on tier_on_lost leaves the tier to the peer's reports.
  t.peer_reported = true;
  if (lost == 0) return;
  t.report_max = std::max(t.report_max, lost);
  t.last_nonzero_report = now;
}

bool tier_on_window(TierAdapt& t, Monotonic now, bool plaid_armed, const RoundTrip& rtt, WaveLog& log) {
  const bool to_plaid = t.tier + 1 == kPlaidTier;
  // The current window counts towards the streak, hence the + 1. The step to plaid asks for more:
  // 100 windows instead of 25, ten seconds without a reported loss instead of one, and plaid
  // armed. An unknown slope counts as flat and does not block the climb.
  const bool climbs = t.tier < kPlaidTier && t.streak + 1 >= (to_plaid ? kPlaidStreak : kUpStreak) &&
                      now - t.last_change >= seconds(1) && loss_wait_over(t, now) &&
                      !(t.peer_reported && t.last_nonzero_report &&
                        now - *t.last_nonzero_report < seconds(to_plaid ? 10 : 1)) &&
                      (!to_plaid || plaid_armed) && rtt.slope().value_or(0.0) <= 10.0;
  if (!climbs) {
    ++t.streak;
    return false;
  }
  ++t.ups;
  ++t.tier;
  t.streak = 0;
  t.last_change = now;
  if (t.tier == kPlaidTier) {
    log.line("WAVE: tier up → plaid (raw 48 kHz PCM, 768 kbps, one 5 ms frame per datagram)");
  } else {
    log.line("WAVE: tier up → {} kbps", {kbps_of(t.tier)});
  }
  return true;
}

bool tier_on_lost(TierAdapt& t, Monotonic now, WaveLog& log) {
  t.lost_times.push_back(now);
  while (now - t.lost_times.front() > seconds(2)) t.lost_times.pop_front();
  // Any loss restarts the climb, even when the peer's reports govern the downward steps.
  t.streak = 0;
  if (t.peer_reported) return false;
  const std::uint32_t threshold = t.tier == kPlaidTier ? 20 : 2;
  if (t.lost_times.size() < threshold || t.tier == 0 || !loss_wait_over(t, now)) return false;
  step_down(t, static_cast<std::uint8_t>(t.tier - 1), now);
  // Losses that caused this step must not count towards the next.
  t.lost_times.clear();
  log.line("WAVE: tier down → {} kbps ({} windows lost within {}s)",
           {kbps_of(t.tier), LogValue::of_unsigned(threshold), LogValue::of_unsigned(2)});
  return true;
}

bool tier_one_second(TierAdapt& t, Monotonic now, bool lan_class, RoundTrip& rtt, WaveLog& log) {
  const bool by_report = peer_report_rule(t, now, lan_class, rtt, log);
  // If the peer rule stepped down, it set last_loss_down to now, so this rule cannot step again in
  // the same call.
  const bool by_slope = slope_rule(t, now, rtt, log);
  t.report_max = 0;
  return by_report || by_slope;
}

bool tier_disarm_plaid(TierAdapt& t, Monotonic now) {
  if (t.tier != kPlaidTier) return false;
  t.tier = 3;
  // This is not a loss: the streak and last_loss_down stay as they are, and only the one-second
  // wait before a climb restarts.
  t.last_change = now;
  return true;
}

}  // namespace qorvat::wave
