// The engine's link lines: the ten-second link and lock lines and the end line.

#include <gtest/gtest.h>

#include <chrono>

#include "captured_log.hpp"
#include "qorvat/wave/link_report.hpp"

namespace qorvat::wave {
namespace {

using namespace std::chrono_literals;
using testing::CapturedLog;

TEST(LinkLine, FiguresOrQuestionMarksWithoutSamples) {
  CapturedLog log;
  RoundTrip rtt;
  // No sample yet: the round-trip figures print as "?" while the loss and jitter figures still
  // appear.
  log_link_line(log, rtt, {3, 2, 4, 5, 1});
  const auto start = base::Clock::Monotonic{} + 1s;
  // Each arrival is 5 s after `start` and the reported time is `ms` short of that, which gives
  // samples of 30, 50 and 40 ms. The first sets the average, and the later ones move it only as
  // far as 31.
  for (std::uint32_t ms : {30u, 50u, 40u}) rtt.on_tail(start + 5s, start, 5'000'000 - 1000 * ms, 0);
  log_link_line(log, rtt, {0, 0, 2, 3, 0});
  log_link_end(log, rtt, 3);
  log_link_end(log, RoundTrip{}, 3);  // nothing without a sample
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "WAVE: link — rtt ? ms (min ? max 0, 0 samples this window), loss 3/256 ring (2 lost this window), "
                "jitter target 4 depth 5 underruns 1",
                "WAVE: link — rtt 31 ms (min 30 max 50, 3 samples this window), loss 0/256 ring (0 lost this "
                "window), jitter target 2 depth 3 underruns 0",
                "WAVE: link — rtt 31 ms over the wave (min 30 max 50 ema 31, 3 samples); final jitter target 3"}));
}

TEST(LockLine, TheClockSourceAndWhenItIsDegraded) {
  struct Case {
    ClockReading clock;
    const char* tail;
  };
  // The error bound is in nanoseconds and printed in microseconds: 1'200'000 becomes ±1200. Its
  // size alone does not decide DEGRADED: a free clock is marked at 0, GNSS at 5000 µs is not.
  const Case cases[] = {
      {{ClockSource::ntp, 1'200'000}, "clock NTP ±1200 µs"},
      {{ClockSource::holdover, 6'000'000}, "clock holdover ±6000 µs (DEGRADED — grid alignment not guaranteed)"},
      {{ClockSource::free, 0}, "clock free ±0 µs (DEGRADED — grid alignment not guaranteed)"},
      {{ClockSource::gnss, 5'000'000}, "clock GNSS ±5000 µs"},
  };
  for (const Case& c : cases) {
    CapturedLog log;
    // A default ClockLock has no rate estimate, hence "adc ?" in each case; only the tail differs.
    log_lock_line(log, ClockLock{}, c.clock);
    EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("WAVE: lock — adc ? ppm (fit residual 0 µs), phase "
                                                                "+0.00 samples held (+0.00 raw), slips +0 −0, "
                                                                "re-anchors 0, re-aligns 0, ") +
                                                    c.tail});
  }
}

}  // namespace
}  // namespace qorvat::wave
