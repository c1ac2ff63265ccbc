/*
 * Tracks how late audio windows arrive and derives the playback delay from it. Each completed
 * window adds its age to a ring, from which a low floor and a near-maximum are taken; after_frames
 * then adds repair slack to give `l_`, which the next clock-step check uses. Ages are in samples
 * at 48 per millisecond.
 */
#include "qorvat/wave/window_ages.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "qorvat/wave/ladder.hpp"

namespace qorvat::wave {
namespace {

// Under this margin (40 ms) an age below the floor is jitter, not a clock step.
constexpr std::int64_t kClockStepMargin = 1920;

std::size_t ring_capacity(std::uint8_t tier) {
  return std::max<std::size_t>(256, 1024 / FRAMES_PER_DATAGRAM[tier]);
}

std::string budget_ms(std::optional<double> ms) { return ms ? fixed_text(*ms, 1) : std::string("?"); }

}  // namespace

// Rounds down for negative input as well: -1 gives -1, and so does -240, where plain division
// would turn -1 into 0.
std::int64_t floor_frame(std::int64_t samples) { return samples >= 0 ? samples / 240 : -((-samples + 239) / 240); }

// Finds the 64-bit frame nearest `around` with these low 32 bits. With `around` at 2^32 + 2 and
// frame 0xFFFFFFFF the signed offset is -3, giving 2^32 - 1.
std::int64_t widen_frame(std::uint32_t frame, std::int64_t around) {
  const auto offset = static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(static_cast<std::uint64_t>(around)));
  return around + offset;
}

void WindowAges::on_completed(std::uint32_t window_id, std::int64_t arrival, std::uint8_t tier, AudioBridge& bridge,
                              WaveLog& log) {
  const std::int64_t current = floor_frame(arrival);
  const std::int64_t age = arrival - widen_frame(window_id, current) * 240;
  if (l_ && !ring_.empty()) {
    // With a floor of 4800 and `l_` at 5760 the spread is 960, so the margin stays 1920 and only
    // an age below 2880 restarts the ring.
    const std::int64_t margin = std::max(kClockStepMargin, *l_ - floor_);
    if (age < floor_ - margin) {
      ++clock_steps_;
      log.line(
          "WAVE: clock step — this window's age {} ms sits under the floor {} ms by more than the margin; names "
          "jumped ahead, L restarts from this arrival and the cursor re-anchors (#{})",
          {logging::LogValue::of_signed(age / 48), logging::LogValue::of_signed(floor_ / 48),
           logging::LogValue::of_unsigned(clock_steps_)});
      ring_.clear();
      bridge.add_clock_step();
    }
  }
  const std::size_t capacity = ring_capacity(tier);
  while (ring_.size() >= capacity) ring_.pop_front();
  ring_.push_back(age);
  // Sorting works on a copy because the ring must stay in arrival order for the oldest age to
  // leave first.
  std::vector<std::int64_t> sorted(ring_.begin(), ring_.end());
  // The ring holds the age just pushed, so `at` is inside it.
  const std::size_t at = sorted.size() / 256;
  // Skips one outlier per 256 ages: below 256 entries this picks the largest, at 256 the second
  // largest, at 1024 the fifth.
  std::ranges::nth_element(sorted, sorted.begin() + static_cast<std::ptrdiff_t>(at), std::greater<>{});
  high_ = sorted[at];
  floor_ = *std::ranges::min_element(ring_);
}

// Call after on_completed so that `l_` uses the new high. Two frames per datagram add 960 samples,
// or 20 ms.
void WindowAges::after_frames(std::uint8_t tier) {
  slack_ = static_cast<std::int64_t>(FRAMES_PER_DATAGRAM[tier]) * 480;
  l_ = high_ + slack_;
}

std::uint64_t WindowAges::jitter_step(AudioBridge& bridge, bool counted_lost, std::uint8_t send_tier) {
  const RenderQueueStats stats = bridge.render_queue_stats();
  // The underrun count is cumulative, so only a rise since the previous call counts as loss.
  const bool lost = counted_lost || stats.underruns > last_underruns_;
  last_underruns_ = stats.underruns;
  target_ = bridge.update_jitter_target(loss_, loss_cursor_, integrator_, lost, FRAMES_PER_DATAGRAM[send_tier]);
  return target_;
}

void log_latency_budget(const LatencyBudget& b, WaveLog& log) {
  using logging::LogValue;
  const std::optional<double> rx =
      b.min_rtt_us ? std::optional<double>(static_cast<double>(*b.min_rtt_us) / 2000.0) : std::nullopt;
  const std::optional<double> output =
      b.output_latency ? std::optional<double>(*b.output_latency / 48.0) : std::nullopt;
  log.line(
      "WAVE: latency budget — TX capture→send {} ms · RX network ≈ {} ms (min RTT/2) · jitter margin {} ms (L − floor) "
      "· repair slack {} ms · output {} ms (callback→DAC) · l {} ms (with clock offset)",
      {LogValue::of_text(budget_ms(b.capture_to_send_ms)), LogValue::of_text(budget_ms(rx)),
       LogValue::of_text(fixed_text(static_cast<double>(b.high_age - b.floor) / 48.0, 1)),
       LogValue::of_text(fixed_text(static_cast<double>(b.repair_slack) / 48.0, 1)),
       LogValue::of_text(budget_ms(output)), LogValue::of_text("?")});
}

}  // namespace qorvat::wave
