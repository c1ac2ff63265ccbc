// The traces of a running call (cells by frame, band energies) and the link
// figures the call screen reads.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "qorvat/wave/live.hpp"

namespace qorvat::wave {
namespace {

using namespace std::chrono_literals;

TEST(TraceRecord, CellsFollowTheFrameNumber) {
  struct Case {
    std::int64_t position;
    std::int64_t frame;
    std::size_t cell;
  };
  // The frame is the position divided by 240 rounded down, and the cell is the frame modulo 256.
  // Position −1 is in frame −1, cell 255; truncating division would put it in frame 0. Position
  // 72017 is in frame 300, and 300 − 256 = 44.
  const Case cases[] = {{0, 0, 0}, {239, 0, 0}, {240, 1, 1}, {-1, -1, 255}, {-240, -1, 255}, {-241, -2, 254},
                        {300 * 240 + 17, 300, 44}};
  for (const Case& c : cases) {
    // A new trace for each case, since `newest` only rises and would hide the negative frames
    // after a positive one.
    LevelRing trace;
    const std::vector<std::int16_t> samples(240, 1000);
    trace_record(trace, c.position, samples);
    // The seq is unsigned, so frame −1 is stored wrapped and must be cast for the comparison.
    EXPECT_EQ(trace.slots[c.cell].seq, static_cast<std::uint64_t>(c.frame)) << c.position;
    EXPECT_EQ(static_cast<std::int64_t>(trace.newest), c.frame) << c.position;
    EXPECT_TRUE(trace.any);
  }
}

TEST(TraceRecord, ALaterFrameOverwritesItsCellAndNewestOnlyRises) {
  LevelRing trace;
  // An unwritten cell carries a marker of its own, because seq 0 is a real frame.
  EXPECT_EQ(trace.slots[44].seq, kEmptyLevelSeq);
  const std::vector<std::int16_t> quiet(240, 100), loud(240, 20000);
  trace_record(trace, 44 * 240, quiet);
  // Frame 300 falls on cell 44 as well, so it replaces the quiet frame.
  trace_record(trace, 300 * 240, loud);
  EXPECT_EQ(trace.slots[44].seq, 300u) << "the cell tells which frame it holds";
  // Energy is scaled by 2^30, the square of 32768: 20000² / 2^30 is about 0.37.
  EXPECT_NEAR(trace.slots[44].levels[0], 20000.0 * 20000.0 / (1 << 30), 1e-6);
  // An earlier frame arriving late still fills its own cell, 200, but must not pull `newest` back.
  trace_record(trace, 200 * 240, quiet);
  EXPECT_EQ(trace.newest, 300u);
  // Without samples: zero energies, and newest still advances.
  trace_record(trace, 301 * 240, {});
  EXPECT_EQ(trace.slots[45].levels, (std::array<float, 4>{}));
  EXPECT_EQ(trace.newest, 301u);
}

TEST(TraceRecord, EnergiesAreMeanSquaresOfTheSampleAndItsBandsOverTwoToThirty) {
  // A full-scale square wave gives about 1.0 for the whole signal.
  LevelRing trace;
  std::vector<std::int16_t> square(240);
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = (i / 24) % 2 == 0 ? 32767 : -32767;
  trace_record(trace, 0, square);
  // The peak is 32767 and not 32768, so the energy is about 0.99994, inside the tolerance.
  EXPECT_NEAR(trace.slots[0].levels[0], 1.0, 1e-4);

  // The bands are the split's outputs, with its state carried across frames.
  WaveBandFilter split;
  std::array<double, 4> sums{};
  // The sums are cleared for each frame but `split` is not, so what remains describes the second
  // frame with the filter state left by the first. A trace that reset its filter for each frame
  // would not match it.
  for (int frame = 0; frame < 2; ++frame) {
    sums = {};
    for (const std::int16_t x : square) {
      const Bands b = wave_band_split(split, x);
      sums[0] += double(x) * x;
      sums[1] += double(b.low) * double(b.low);
      sums[2] += double(b.mid) * double(b.mid);
      sums[3] += double(b.high) * double(b.high);
    }
  }
  // Position 240 is frame 1, following the frame 0 recorded above; the trace's filter has then
  // seen the same 480 samples as `split`.
  trace_record(trace, 240, square);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(trace.slots[1].levels[k], static_cast<float>(sums[k] / 240 / (1 << 30))) << k;
  }
  EXPECT_GT(trace.slots[1].levels[1], 0.0f);
  EXPECT_GT(trace.slots[1].levels[3], 0.0f);
}

TEST(LiveState, ASecondStartKeepsTheTracesAndStopFreesThem) {
  LevelRings rings;
  const std::vector<std::int16_t> samples(240, 5000);
  rings.record(0, 0, samples);  // outside a call: nothing
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
  rings.start();
  rings.record(0, 240 * 7, samples);
  rings.record(1, 240 * 9, samples);
  // A start during a call must not clear the rings: the frames recorded before it, 7 and 9, are
  // read back below.
  rings.start();
  rings.read([](const std::optional<LevelRingPair>& p) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p->sides[0]->newest, 7u);
    EXPECT_EQ(p->sides[1]->slots[9].seq, 9u);
  });
  rings.stop();
  EXPECT_FALSE(rings.read([](const std::optional<LevelRingPair>& p) { return p.has_value(); }));
}

TEST(LinkValues, TheRoundTripWaitsForASampleAndTheRestIsWritten) {
  CallScreenSlots screen;
  RoundTrip rtt;
  LossRing losses{};
  // The loss figure is the number of set bits over the whole ring: three here and one in the top
  // bit of the last word make 4.
  losses[0] = 0b1011;
  losses[3] = std::uint64_t{1} << 63;
  publish_link_values(screen, rtt, losses, 6, 2);
  EXPECT_EQ(screen.rtt_ms.load(), 0u);
  EXPECT_EQ(screen.loss_ring.load(), 4u);
  EXPECT_EQ(screen.jitter_target.load(), 6u);
  EXPECT_EQ(screen.own_tier.get(), std::uint8_t{2});
  const auto start = base::Clock::Monotonic{} + 1s;
  // The sample is 42.4 ms, published as whole milliseconds: 42.
  rtt.on_tail(start + 2s, start, 2'000'000 - 42'400, 0);
  publish_link_values(screen, rtt, LossRing{}, 7, 3);
  EXPECT_EQ(screen.rtt_ms.load(), 42u);
  EXPECT_EQ(screen.loss_ring.load(), 0u);
  publish_link_values(screen, RoundTrip{}, LossRing{}, 7, 3);
  EXPECT_EQ(screen.rtt_ms.load(), 42u) << "a call without a sample leaves the last figure";
}

}  // namespace
}  // namespace qorvat::wave
