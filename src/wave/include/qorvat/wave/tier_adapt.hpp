#pragma once
// How the send tier follows the path: one rule climbs a rung while the peer's
// stream arrives cleanly, three go down — lost windows of the peer's stream
// (only until the peer's own loss report is heard), the peer's report of what
// it lost in its last second, and a round trip that keeps rising (a queue
// building). Each decision is a log line; the engine applies the tier at the
// next window boundary.

#include <cstdint>
#include <deque>
#include <optional>

#include "base/clock.hpp"
#include "qorvat/wave/round_trip.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

struct TierAdapt {
  using Monotonic = base::Clock::Monotonic;

  std::uint8_t tier = 0;
  Monotonic last_change{};
  std::optional<Monotonic> last_loss_down;
  Monotonic last_slope_down{};
  std::uint32_t streak = 0;
  std::uint32_t ups = 0, downs = 0;
  bool peer_reported = false;
  std::optional<Monotonic> last_nonzero_report;
  std::uint8_t report_max = 0;
  std::deque<Monotonic> lost_times;
};

// What a rising round trip leaves of the path: the capacity of the tier's
// rate under a slope of `slope` ms/s, 85 % of it as the target, and the
// highest Opus rung under the target.
struct SlopeCapacity {
  double capacity = 0;
  double target = 0;
  std::uint8_t rung = 0;
};
SlopeCapacity slope_capacity(std::uint8_t tier, double slope);

// The state of a call starting at `start` (tier 0).
TierAdapt tier_adapt_start(base::Clock::Monotonic start);

// The loss byte of a media datagram the peer sent.
void tier_peer_loss_byte(TierAdapt& t, std::uint8_t lost, base::Clock::Monotonic now);

// A window of the peer's stream arrived: the up rule. True when the tier rose.
bool tier_on_window(TierAdapt& t, base::Clock::Monotonic now, bool plaid_armed, const RoundTrip& rtt, WaveLog& log);

// A window of the peer's stream was declared lost (the first down). True when
// the tier fell.
bool tier_on_lost(TierAdapt& t, base::Clock::Monotonic now, WaveLog& log);

// The one-second report: the peer's report, then the round-trip slope; the
// period's report maximum starts again. True when the tier fell.
bool tier_one_second(TierAdapt& t, base::Clock::Monotonic now, bool lan_class, RoundTrip& rtt, WaveLog& log);

// The path stopped being LAN-class: plaid falls to 3. True when it did.
bool tier_disarm_plaid(TierAdapt& t, base::Clock::Monotonic now);

}  // namespace qorvat::wave
