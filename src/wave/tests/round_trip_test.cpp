// The round trip from the echo fields: which samples count, the moving
// average, the extremes, the 100 ms bucket minima and the queue test.

#include <gtest/gtest.h>

#include <chrono>

#include "qorvat/wave/round_trip.hpp"

namespace qorvat::wave {
namespace {

using namespace std::chrono_literals;
using Monotonic = base::Clock::Monotonic;

// The start is away from the clock's zero, so code that used the arrival time alone, without
// subtracting the start, would give wrong trips.
const Monotonic kRttStart = Monotonic{} + 50s;

// A sample of `us` arriving `at` after the start (echo chosen to give it).
std::optional<std::uint32_t> rtt_sample(RoundTrip& rtt, std::chrono::microseconds at, std::uint32_t us,
                                    std::uint16_t hold = 0) {
  // on_tail takes echo and hold away from the time since the start, so this solves for the echo.
  // For 40,000 µs arriving at 1 s with no hold it is 1,000,000 - 40,000 = 960,000.
  const auto since = static_cast<std::uint32_t>(at.count());
  return rtt.on_tail(kRttStart + at, kRttStart, since - us - hold, hold);
}

TEST(RoundTripSamples, WhichTailsCount) {
  struct Case {
    const char* name;
    std::uint32_t echo;
    std::uint16_t hold;
    std::optional<std::uint32_t> ms;
  };
  // Arrival 20 s after the start: 20,000,000 µs.
  const Case cases[] = {
      {"a 30 ms trip held 2 ms", 19'968'000, 2000, 30},
      {"rounded to the nearest ms", 19'969'500, 0, 31},
      {"no echo yet", 0, 0, std::nullopt},
      {"the peer held nothing to echo", 19'000'000, 0xFFFF, std::nullopt},
      {"exactly 10 s is discarded", 10'000'000, 0, std::nullopt},
      {"just under 10 s counts", 10'000'001, 0, 10'000},
      {"an echo from the future wraps and is discarded", 20'000'100, 0, std::nullopt},
  };
  // The first case is 20,000,000 - 19,968,000 - 2,000 = 30,000 µs. An echo 100 µs ahead gives
  // -100, which as an unsigned 32-bit number is about 4295 s and so falls to the 10 s limit. An
  // echo of 0 and a hold of 0xFFFF are marks, not times.
  for (const Case& c : cases) {
    RoundTrip rtt;
    EXPECT_EQ(rtt.on_tail(kRttStart + 20s, kRttStart, c.echo, c.hold), c.ms) << c.name;
    // A discarded sample must change nothing, neither the flag nor the ring.
    EXPECT_EQ(rtt.any(), c.ms.has_value()) << c.name;
    EXPECT_EQ(rtt.ring_us().size(), c.ms ? 1u : 0u) << c.name;
  }
}

TEST(RoundTripSamples, AverageExtremesAndWindow) {
  RoundTrip rtt;
  EXPECT_EQ(rtt.floor(), std::nullopt);
  rtt_sample(rtt, 1s, 40'000);
  EXPECT_EQ(rtt.ema(), 40.0f) << "the first sample sets it";
  rtt_sample(rtt, 2s, 60'000);
  // Each later sample moves the average by a twentieth of the distance: 40 + (60 - 40) x 0.05 =
  // 41.
  EXPECT_FLOAT_EQ(rtt.ema(), 41.0f);
  rtt_sample(rtt, 3s, 20'000);
  EXPECT_FLOAT_EQ(rtt.ema(), 41.0f + (20.0f - 41.0f) * 0.05f);
  EXPECT_EQ(rtt.floor(), 20u);
  EXPECT_EQ(rtt.call_max(), 60u);
  EXPECT_EQ(rtt.window_count(), 3u);
  // The average is now 39.95, and it is shown rounded.
  EXPECT_EQ(rtt.shown_ms(), 40u);
  // Only the window figures start again; the floor and the count belong to the whole call.
  rtt.reset_window();
  EXPECT_EQ(rtt.window_count(), 0u);
  EXPECT_EQ(rtt.window_max(), 0u);
  rtt_sample(rtt, 4s, 35'000);
  EXPECT_EQ(rtt.window_min(), 35u);
  EXPECT_EQ(rtt.floor(), 20u) << "the call's floor stays";
  EXPECT_EQ(rtt.count(), 4u);

  RoundTrip tiny;
  rtt_sample(tiny, 1s, 200);
  EXPECT_EQ(tiny.shown_ms(), 1u) << "a figure shown is at least 1";
  for (int i = 0; i < 300; ++i) rtt_sample(tiny, 2s + i * 1ms, 1000 + i);
  EXPECT_EQ(tiny.ring_us().size(), kRttRingSamples);
  EXPECT_EQ(tiny.ring_us().back(), 1299u);
}

TEST(RoundTripBuckets, CloseEveryHundredMsAndClearAfterASecond) {
  RoundTrip rtt;
  rtt_sample(rtt, 1000ms, 50'000);
  rtt_sample(rtt, 1050ms, 40'000);  // lowers the open bucket
  EXPECT_TRUE(rtt.bucket_minima().empty());
  // The sample that ends a bucket still counts for it, and the next bucket starts empty.
  rtt_sample(rtt, 1100ms, 45'000);  // closes it with min(40, 45)
  ASSERT_EQ(rtt.bucket_minima().size(), 1u);
  EXPECT_EQ(rtt.bucket_minima().back(), 40u);
  rtt_sample(rtt, 1250ms, 70'000);  // the empty bucket closes with this sample
  EXPECT_EQ(rtt.bucket_minima().back(), 70u);
  // With 150 ms between samples each one closes a bucket alone, so the minima end with 80 to 91.
  for (int i = 0; i < 12; ++i) rtt_sample(rtt, 1400ms + i * 150ms, 80'000 + 1000 * i);
  EXPECT_EQ(rtt.bucket_minima().size(), kRttBuckets) << "the oldest go";
  EXPECT_EQ(rtt.bucket_minima().back(), 91u);
  // The kept minima run from 82 to 91. A bucket counts as 100 ms in the slope although these
  // samples came 150 ms apart, so nine steps are 0.9 s.
  EXPECT_NEAR(*rtt.slope(), (91.0 - 82.0) / 0.9, 1e-9);

  // 1.5 s without samples: the next one empties the list and opens a bucket.
  rtt_sample(rtt, 4550ms, 60'000);
  EXPECT_TRUE(rtt.bucket_minima().empty());
  EXPECT_EQ(rtt.slope(), std::nullopt);
  // The bucket opened at 4550 ms closes with min(60, 61) = 60.
  rtt_sample(rtt, 4650ms, 61'000);
  EXPECT_EQ(rtt.bucket_minima(), std::deque<std::uint32_t>{60});
}

TEST(RoundTripQueue, TheEmaOverTheFloorOffTheLanOrARisingSlope) {
  RoundTrip flat;
  EXPECT_FALSE(flat.queue_building(false));
  rtt_sample(flat, 1s, 20'000);
  // These samples span 99 ms, too short to close enough buckets for a slope. The average ends near
  // 179 ms against a floor of 20, so only the test on the average can answer yes.
  for (int i = 0; i < 100; ++i) rtt_sample(flat, 2s + i * 1ms, 180'000);
  ASSERT_GT(flat.ema() - 20.0f, 100.0f);
  EXPECT_TRUE(flat.queue_building(false));
  EXPECT_FALSE(flat.queue_building(true)) << "a LAN path reads only the slope";

  RoundTrip rising;
  // The minima become 50, 54, 56, 58 and 60 ms. A rise of 10 ms in 0.4 s is over the slope limit,
  // while the average stays close to the floor.
  for (int i = 0; i < 6; ++i) rtt_sample(rising, 1s + i * 100ms, 50'000 + 2000 * i);
  ASSERT_EQ(rising.bucket_minima().size(), 5u);
  EXPECT_GT(*rising.slope(), 10.0);
  EXPECT_TRUE(rising.queue_building(true));
}

}  // namespace
}  // namespace qorvat::wave
