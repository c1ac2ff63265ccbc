/*
 * Measures sample power per frame into a ring and publishes link figures for the call screen.
 * Levels are mean squares, for the whole signal and three bands.
 */
#include "qorvat/wave/live.hpp"

#include <bit>
#include <cmath>

#include "qorvat/wave/window_ages.hpp"

namespace qorvat::wave {

void trace_record(LevelRing& trace, std::int64_t position, std::span<const std::int16_t> samples) {
  const std::int64_t frame = floor_frame(position);
  std::array<std::int64_t, 4> sums{};
  for (const std::int16_t s : samples) {
    const std::int64_t x = s;
    // The split carries its state in trace.bands, so samples should come in stream order.
    const Bands b = wave_band_split(trace.bands, x);
    sums[0] += x * x;
    sums[1] += b.low * b.low;
    sums[2] += b.mid * b.mid;
    sums[3] += b.high * b.high;
  }
  // An empty span divides by 1 and gives zero levels.
  const double n = static_cast<double>(std::max<std::size_t>(samples.size(), 1));
  LevelEntry& cell = trace.slots[static_cast<std::uint64_t>(frame) & 0xFFu];
  // 2^30 is the square of -32768, so a full-scale signal gives 1.0.
  for (std::size_t i = 0; i < 4; ++i) cell.levels[i] = static_cast<float>(std::ldexp(static_cast<double>(sums[i]) / n, -30));
  cell.seq = static_cast<std::uint64_t>(frame);
  // A late frame fills its own slot without moving `newest` back.
  if (!trace.any || static_cast<std::int64_t>(trace.newest) < frame) trace.newest = static_cast<std::uint64_t>(frame);
  trace.any = true;
}

std::uint32_t loss_ring_count(const LossRing& ring) {
  std::uint32_t n = 0;
  for (const std::uint64_t word : ring) n += static_cast<std::uint32_t>(std::popcount(word));
  return n;
}

void publish_link_values(CallScreenSlots& screen, const RoundTrip& rtt, const LossRing& losses,
                         std::uint64_t jitter_target, std::uint8_t send_tier) {
  // Without a sample the screen keeps its earlier value.
  if (rtt.any()) screen.rtt_ms.store(rtt.shown_ms(), std::memory_order_relaxed);
  screen.loss_ring.store(loss_ring_count(losses), std::memory_order_relaxed);
  // Clamped, since a plain cast would wrap 2^32 to 0.
  screen.jitter_target.store(static_cast<std::uint32_t>(std::min<std::uint64_t>(jitter_target, UINT32_MAX)),
                             std::memory_order_relaxed);
  screen.own_tier.put(send_tier);
}

}  // namespace qorvat::wave
