/*
 * Checks how a clock estimate is built, read and replaced. Samples of monotonic count, offset and
 * delay go through time_base_fit_select, which thins them and returns a fit: an anchor pair, a
 * rate and their uncertainties. TimeBase takes on a fit from fit_samples, or from a server's time
 * in on_stamp_refused, and now() then reads from it. Tests that use a TimeBase run it on a
 * ManualClock, so readings can be compared tick for tick.
 */
#include <gtest/gtest.h>

#include <limits>

#include "qorvat/network/time_base/time_base.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network {
namespace {

constexpr std::int64_t kSecond = qxd::OrvenTime::ticks_per_second;

// The digits after the first server_now= are read up to the first other character, so 5 wins over
// 6 and the trailing x is ignored. A minus sign, no digits at all or a value too large for 64 bits
// gives no result rather than a clamped one.
TEST(TimeBase, ServerNowStamp) {
  struct Case {
    std::string_view detail;
    std::optional<std::int64_t> want;
  } cases[] = {
      {"server_now=12345", 12345},
      {"stale stamp; server_now=987 skew=4", 987},
      {"server_now=5 server_now=6", 5},
      {"server_now=", std::nullopt},
      {"server_now=-3", std::nullopt},
      {"server_now=99999999999999999999", std::nullopt},
      {"server_now=9223372036854775807x", 9223372036854775807},
      {"no stamp here", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(time_base_server_now(c.detail), c.want) << c.detail;
}

TEST(TimeBase, WithoutAFitReadsTheSystemClock) {
  base::ManualClock clock;
  TimeBase tb(clock);
  const auto r = tb.now(tb.mono_ticks());
  EXPECT_EQ(r.time, qxd::OrvenTime::now(clock));
  EXPECT_EQ(r.lock, ClockLock::free);
  EXPECT_EQ(r.uncertainty_ns, 4'294'967'295u);
  // A reading for a later monotonic count moves with it.
  EXPECT_EQ(tb.now(tb.mono_ticks() + kSecond).time, qxd::OrvenTime::now(clock) + kSecond);
}

TEST(TimeBase, RefusalReanchorsAFreeClockOnTheServersTime) {
  base::ManualClock clock;
  TimeBase tb(clock);
  clock.advance(std::chrono::seconds(3));
  const std::int64_t server = qxd::OrvenTime::now(clock) + 100 * kSecond;
  const std::int64_t rtt = 2 * kSecond;
  tb.on_stamp_refused(server, rtt);
  const auto fit = tb.fit();
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->anchor_mono, tb.mono_ticks());
  // The server is 100 s ahead and half of the 2 s round trip is added to its time, so the anchor
  // lies 101 s ahead of the system clock. The same half is the uncertainty, as the delay may have
  // fallen on either leg.
  EXPECT_EQ(fit->anchor_time, server + rtt / 2);
  EXPECT_EQ(fit->rate_ppb, 0);
  EXPECT_EQ(fit->rate_uncertainty_ppb, 2'000u);
  EXPECT_EQ(fit->uncertainty_ns, static_cast<std::uint64_t>(ticks_to_ns(rtt)) / 2);
  const auto r = tb.now(tb.mono_ticks());
  EXPECT_EQ(r.time, server + rtt / 2);
  EXPECT_EQ(r.lock, ClockLock::ntp);
  clock.advance(std::chrono::seconds(10));
  EXPECT_EQ(tb.now_ticks(), server + rtt / 2 + tb.mono_ticks() - fit->anchor_mono);
}

TEST(TimeBase, SmallGapOnAFitIsASlowRequestNotAWrongClock) {
  base::ManualClock clock;
  TimeBase tb(clock);
  const std::int64_t base_time = qxd::OrvenTime::now(clock) + 50 * kSecond;
  // There is no fit yet, so the 50 s gap re-anchors at once. With a round trip of 0, only the
  // least tolerance decides the two later calls.
  tb.on_stamp_refused(base_time, 0);
  const auto first = tb.fit();
  // Half a second is the least tolerance: 0.4 s leaves the fit, 0.6 s re-anchors.
  tb.on_stamp_refused(tb.now_ticks() + kSecond * 4 / 10, 0);
  EXPECT_EQ(tb.fit()->anchor_time, first->anchor_time);
  const std::int64_t moved = tb.now_ticks() + kSecond * 6 / 10;
  tb.on_stamp_refused(moved, 0);
  EXPECT_EQ(tb.fit()->anchor_time, moved);
}

TEST(TimeBase, OldFitsReadAsHoldover) {
  base::ManualClock clock;
  TimeBase tb(clock);
  tb.on_stamp_refused(qxd::OrvenTime::now(clock), 0);
  const auto fit = tb.fit();
  // Two hours: a fit exactly that old still reads as ntp, and one tick more makes it holdover. A
  // rate uncertainty of 2,000 ppb amounts to 14.4 ms over that time.
  const std::int64_t limit = 7'200 * kSecond;
  EXPECT_EQ(tb.now(fit->fit_mono + limit).lock, ClockLock::ntp);
  EXPECT_EQ(tb.now(fit->fit_mono + limit + 1).lock, ClockLock::holdover);
  // The uncertainty grows with the fit's age by its rate uncertainty.
  EXPECT_GT(tb.now(fit->fit_mono + limit).uncertainty_ns, tb.now(fit->fit_mono).uncertainty_ns);
}

constexpr std::int64_t kBucket = 426'122'347'800;
constexpr std::int64_t kMinute = 85'224'469'559;

TEST(TimeBase, FitOfOneSample) {
  // The fields are monotonic count, offset and delay: 1,000 + 5 gives the anchor time and half the
  // delay the uncertainty. A single sample has no slope, so the rate stays 0.
  const ClockSample s{1'000, 5, 100};
  const auto r = time_base_fit_select(std::span(&s, 1));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->fit.anchor_mono, 1'000);
  EXPECT_EQ(r->fit.anchor_time, 1'005);
  EXPECT_EQ(r->fit.rate_ppb, 0);
  EXPECT_EQ(r->fit.rate_uncertainty_ppb, 2'000u);
  EXPECT_EQ(r->fit.uncertainty_ns, static_cast<std::uint64_t>(ticks_to_ns(100)) / 2);
  EXPECT_EQ(r->fit.lock, ClockLock::ntp);
  EXPECT_FALSE(time_base_fit_select({}));
}

TEST(TimeBase, RateNeedsMoreThanAMinuteOfSpan) {
  for (std::int64_t extra : {0, 1}) {
    // a is the last tick of bucket 0 and b lies in bucket 1, so thinning drops neither. The offset
    // gains 1 tick in 1,000, which is the 1e6 ppb expected once the span is long enough.
    const std::int64_t a = kBucket - 1, b = a + kMinute + extra;  // two buckets, one sample each
    const std::vector<ClockSample> s = {{a, 0, 10}, {b, (b - a) / 1'000, 10}};
    const auto r = time_base_fit_select(s);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->kept, 2u);
    if (extra == 0) {
      EXPECT_EQ(r->fit.rate_ppb, 0);
      EXPECT_EQ(r->fit.rate_uncertainty_ppb, 2'000u);
    } else {
      EXPECT_NEAR(static_cast<double>(r->fit.rate_ppb), 1e6, 20);
      EXPECT_LT(r->fit.rate_uncertainty_ppb, 100u);
    }
  }
}

TEST(TimeBase, KeepsTheLowestDelayQuarterOfEveryFiveMinutes) {
  std::vector<ClockSample> five;
  // All five counts are below kBucket, so they compete in one bucket. A quarter of five keeps one
  // sample, and a quarter of the eight below keeps two.
  for (std::int64_t d : {50, 10, 40, 30, 20}) five.push_back({d * 1'000, d, d});
  auto r = time_base_fit_select(five);
  EXPECT_EQ(r->kept, 1u);
  EXPECT_EQ(r->fit.anchor_mono, 10'000);  // the lowest-delay sample alone
  EXPECT_EQ(r->fit.anchor_time, 10'000 + 10);
  std::vector<ClockSample> eight;
  for (std::int64_t i = 0; i < 8; ++i) eight.push_back({i, 0, 10 + i});
  EXPECT_EQ(time_base_fit_select(eight)->kept, 2u);
  EXPECT_EQ(time_base_fit_select(eight)->window, 8u);
}

TEST(TimeBase, WindowKeepsSixHoursAndSixtyFourSamples) {
  base::ManualClock clock;
  TimeBase tb(clock);
  clock.advance(std::chrono::seconds(21'600));
  // Six hours on, the sample at 0 is exactly at the age limit and stays, while the one at -1 is a
  // tick too old.
  const std::vector<ClockSample> old = {{-1, 0, 10}, {0, 0, 10}};
  tb.fit_samples(old, false);
  EXPECT_EQ(tb.window(), (std::vector<ClockSample>{{0, 0, 10}}));

  std::vector<ClockSample> many;
  // Together with the sample at 0 these make 65, one more than the window holds.
  for (std::int64_t i = 1; i <= 64; ++i) many.push_back({tb.mono_ticks() - i, 0, 10});
  tb.fit_samples(many, false);
  const auto w = tb.window();
  ASSERT_EQ(w.size(), 64u);
  EXPECT_EQ(w.front().mono, tb.mono_ticks() - 64);  // the oldest by mono went
  EXPECT_EQ(std::count(w.begin(), w.end(), ClockSample{0, 0, 10}), 0);
}

// Offsets at both ends of the 64-bit range: every conversion of the fit between
// doubles and integers stays in range (the sanitized build checks each one).
TEST(TimeBase, FitsOffsetsAtBothEndsOfTheRange) {
  constexpr std::int64_t lo = std::numeric_limits<std::int64_t>::min() + 5;
  constexpr std::int64_t hi = std::numeric_limits<std::int64_t>::max() - 5;
  // b is the first tick of a bucket, so b - span falls in the bucket before and b + span shares
  // the one b opens. A span of 61 s clears the minute a rate needs.
  const std::int64_t b = 7 * kBucket;
  const std::int64_t span = 61 * kSecond;
  // Two buckets: the first keeps its sample, the second its lower-delay one.
  const std::vector<ClockSample> three = {{b - span, lo, 10}, {b, hi, 10}, {b + span, lo, 1'000}};
  const auto r = time_base_fit_select(three);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->kept, 2u);
  const double slope = (static_cast<double>(hi) - static_cast<double>(lo)) / static_cast<double>(span);
  EXPECT_NEAR(static_cast<double>(r->fit.rate_ppb), slope * 1e9, slope * 1e9 * 1e-9);
  EXPECT_LT(r->fit.rate_uncertainty_ppb, 100u);  // two samples lie on their line, up to rounding
  EXPECT_EQ(r->fit.anchor_mono, b - span / 2);
  // The fit dates from the newest sample kept, not the newest given: b + span lost its place to b
  // on delay.
  EXPECT_EQ(r->fit.fit_mono, b);

  // Three buckets, alternating ends: a residual near the range itself.
  const std::vector<ClockSample> spread = {{0, hi, 10}, {kBucket, lo, 10}, {2 * kBucket, hi, 10}};
  const auto s = time_base_fit_select(spread);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kept, 3u);
  EXPECT_EQ(s->fit.rate_ppb, 0);  // the ends balance
  EXPECT_GT(s->fit.rate_uncertainty_ppb, 1'000'000'000u);
  EXPECT_LT(s->fit.rate_uncertainty_ppb, std::uint64_t{1} << 62);
  EXPECT_GT(s->residual_ns, std::uint64_t{1} << 60);

  // Installed, the fits read without overflow at their anchors and far from them.
  base::ManualClock clock;
  TimeBase tb(clock);
  tb.fit_samples(three, false);
  EXPECT_EQ(tb.now(b).lock, ClockLock::ntp);
  EXPECT_EQ(tb.now(std::numeric_limits<std::int64_t>::max()).lock, ClockLock::holdover);
  // So far from the anchor the uncertainty stops at the 32-bit maximum instead of wrapping round.
  EXPECT_EQ(tb.now(std::numeric_limits<std::int64_t>::min()).uncertainty_ns, 4'294'967'295u);
}

TEST(TimeBase, SlewsTowardANewFitWhileAWaveIsLive) {
  base::ManualClock clock;
  TimeBase tb(clock);
  const std::int64_t n0 = tb.mono_ticks();
  const ClockSample first{n0, 1'000'000'000, 10};
  tb.fit_samples(std::span(&first, 1), false);
  const std::int64_t before = tb.now_ticks();
  // A new sample a second ahead, replacing the window's view.
  const ClockSample jump{n0, 1'000'000'000 + kSecond, 5};
  tb.fit_samples(std::span(&jump, 1), true);
  const auto fit = tb.fit();
  ASSERT_TRUE(fit);
  EXPECT_EQ(tb.now_ticks(), before);  // no jump at once
  clock.advance(std::chrono::seconds(100));
  const std::int64_t m = tb.mono_ticks();
  // While slewing, the reading gains one part in 20,000 on the monotonic clock: 5 ms over these
  // 100 s.
  const std::int64_t allowance = (m - n0) / 20'000;
  const auto r = tb.now(m);
  EXPECT_EQ(r.time, before + (m - n0) + allowance);
  EXPECT_GT(r.uncertainty_ns, fit->uncertainty_ns);
  // Once the old reading has caught up it follows the new fit.
  const std::int64_t late = n0 + 20'001 * kSecond;
  EXPECT_EQ(tb.now(late).time, fit->anchor_time + (late - fit->anchor_mono));
}

}  // namespace
}  // namespace qorvat::network
