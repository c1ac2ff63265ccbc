/*
 * Checks a time type that counts ticks from 1969-07-20 20:17:40 UTC, with integer backings holding
 * ticks and float backings holding seconds. The tests go from ticks to calendar dates, between
 * backings, from generic values, and from a wall clock to ticks. Much of the table data sits at
 * rounding points or at the ends of the 64-bit range, where a small change in the arithmetic shows
 * first.
 */
#include "qxd/orven_time.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "qxd/value.hpp"

namespace qxd {
namespace {

constexpr std::int64_t tps = OrvenTime::ticks_per_second;

std::string iso(const DateTime& d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02u:%02u:%02u.%09u", static_cast<long long>(d.year),
                d.month, d.day, d.hour, d.minute, d.second, d.nanosecond);
  return buf;
}

TEST(OrvenTime, CalendarConversion) {
  struct Case { std::int64_t ticks; const char* text; };
  // A tick is about 0.704 ns and is rounded to the nearest nanosecond, so 1 tick shows as 1 ns.
  // Tick -1 has to borrow from the second before and gives .999999999. The 64-bit limits reach
  // roughly 206 years either side of the epoch.
  const Case cases[] = {
      {0, "1969-07-20 20:17:40.000000000"},
      {tps, "1969-07-20 20:17:41.000000000"},
      {1, "1969-07-20 20:17:40.000000001"},
      {-1, "1969-07-20 20:17:39.999999999"},
      {OrvenTime::unix_epoch_ticks, "1970-01-01 00:00:00.000000000"},
      {std::numeric_limits<std::int64_t>::max(), "2175-04-27 17:15:47.312179739"},
      {std::numeric_limits<std::int64_t>::min(), "1763-10-12 23:19:32.687820260"},
  };
  for (const auto& c : cases) EXPECT_EQ(iso(ticks_to_datetime(c.ticks)), c.text) << c.ticks;
  EXPECT_EQ(ticks_to_datetime(OrvenTime::unix_epoch_ticks).unix_seconds, 0);
}

TEST(OrvenTime, BackingsConvertToTicks) {
  EXPECT_EQ(OrvenTime::f6(1.0).ticks64(), tps);
  EXPECT_EQ(OrvenTime::f5(1.0f).ticks64(), tps);
  EXPECT_EQ(OrvenTime::e5(-7).ticks64(), -7);
  // Seconds too large for 64-bit ticks are held at the nearest limit and NaN becomes 0. Integer
  // ticks that do not fit give nullopt instead, as the 2^64 checks below show.
  EXPECT_EQ(OrvenTime::f6(1e300).ticks64(), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(OrvenTime::f6(-1e300).ticks64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(OrvenTime::f6(std::numeric_limits<double>::quiet_NaN()).ticks64(), 0);
  // Halves round away from zero: 0.5 / tps seconds is half a tick.
  EXPECT_EQ(OrvenTime::f6(-1.5 / static_cast<double>(tps)).ticks64(), -2);
  EXPECT_EQ(OrvenTime::e7(static_cast<i128>(1) << 64).ticks64(), std::nullopt);
  EXPECT_EQ(OrvenTime::e7(static_cast<i128>(1) << 64).to_datetime_opt(), std::nullopt);
  auto err = OrvenTime::e7(static_cast<i128>(1) << 64).to_datetime();
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error(), "OrvenTime e7(18446744073709551616) has no calendar date");
  EXPECT_TRUE(OrvenTime::e7(5).to_datetime());
}

TEST(OrvenTime, FromValueTakesNumericKindsAndRefusesOthers) {
  // The bits are kept and not range-checked: 2^63 as an unsigned value becomes the smallest signed
  // 64-bit number.
  EXPECT_EQ(OrvenTime::from_value(QxdType::u6(1ull << 63))->as_e6(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(OrvenTime::from_value(QxdType::u3(200))->as_e6(), 200);
  EXPECT_EQ(OrvenTime::from_value(QxdType::i3(-3))->as_e6(), -3);
  EXPECT_EQ(OrvenTime::from_value(QxdType::u(9))->as_e6(), 9);
  // A float value keeps its float backing, so it is not turned into ticks at this point.
  EXPECT_EQ(OrvenTime::from_value(QxdType::f5(0.5f))->backing(), OrvenTime::Backing::f5);
  EXPECT_EQ(OrvenTime::from_value(QxdType::e(OrvenTime::e7(3)))->as_e7(), 3);
  for (const QxdType& bad : {QxdType::u0(true), QxdType::u7(1), QxdType::i7(1), QxdType::u(1, true),
                             QxdType::a("1"), QxdType::j5({1, 2})}) {
    auto r = OrvenTime::from_value(bad);
    ASSERT_FALSE(r) << bad.debug_string();
    // Only part of the message is matched, so text around it may vary.
    EXPECT_NE(r.error().find("OrvenTime must be created with a valid numeric QxdType variant"),
              std::string::npos);
  }
}

TEST(OrvenTime, NamedTickReadings) {
  struct Case {
    const char* name;
    OrvenTime t;
    std::optional<std::int64_t> e6, integer, integer_or_zero;
    std::int64_t truncated;
  };
  // 2^64 + 5 does not fit in 64 bits, and its low 64 bits are 5, which is what truncated_ticks
  // returns in the table.
  const i128 wide = (static_cast<i128>(1) << 64) + 5;
  // e6_ticks answers for the e6 backing alone, and integer_ticks for any integer backing that
  // fits. Float backings are not converted by these readings: 1.0 second gives 0 from the last
  // two, not a second of ticks.
  const Case cases[] = {
      {"e6", OrvenTime::e6(-7), -7, -7, -7, -7},
      {"e5", OrvenTime::e5(12), std::nullopt, 12, 12, 12},
      {"e7 that fits", OrvenTime::e7(-9), std::nullopt, -9, -9, -9},
      {"e7 past 64 bits", OrvenTime::e7(wide), std::nullopt, std::nullopt, std::nullopt, 5},
      {"f6", OrvenTime::f6(1.0), std::nullopt, std::nullopt, 0, 0},
      {"f5", OrvenTime::f5(-2.5f), std::nullopt, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.t.e6_ticks(), c.e6) << c.name;
    EXPECT_EQ(c.t.integer_ticks(), c.integer) << c.name;
    EXPECT_EQ(c.t.integer_ticks_or_zero(), c.integer_or_zero) << c.name;
    EXPECT_EQ(c.t.truncated_ticks(), c.truncated) << c.name;
  }
}

TEST(OrvenTime, NowRoundsToTheNearestTickHalfUp) {
  // 0.25 s after the epoch is exactly 355101956.5 ticks.
  const std::int64_t epoch_ns = -14'182'940'000'000'000;
  EXPECT_EQ(OrvenTime::ticks_from_unix_nanos(epoch_ns), 0);
  EXPECT_EQ(OrvenTime::ticks_from_unix_nanos(epoch_ns + 250'000'000), 355101957);
  // One nanosecond is about 1.42 ticks, so the exact value drops from 355101956.5 to about
  // 355101955.08 and rounds down.
  EXPECT_EQ(OrvenTime::ticks_from_unix_nanos(epoch_ns + 249'999'999), 355101955);
  EXPECT_EQ(OrvenTime::ticks_from_unix_nanos(0), OrvenTime::unix_epoch_ticks);

  base::ManualClock clock;
  // A default Wall is the Unix epoch, so one second later must read as exactly tps ticks more.
  clock.set_wall(base::Clock::Wall{} + std::chrono::seconds(1));
  EXPECT_EQ(OrvenTime::now(clock), OrvenTime::unix_epoch_ticks + tps);
}

TEST(OrvenTime, NowFromAnInjectedWallClock) {
  struct Case {
    std::int64_t after_epoch_ns;
    std::int64_t ticks;
  };
  // One nanosecond is 1.42 ticks and gives 1, three are 4.26 and give 4.
  const Case cases[] = {
      {0, 20'145'558'971'688'440},
      {1, 20'145'558'971'688'441},
      {2, 20'145'558'971'688'443},  // 2.84 ticks past: up
      {3, 20'145'558'971'688'444},
      {1'000'000'000, 20'145'560'392'096'266},
  };
  base::ManualClock clock;
  for (const Case& c : cases) {
    clock.set_wall(base::Clock::Wall{} + std::chrono::nanoseconds(c.after_epoch_ns));
    EXPECT_EQ(OrvenTime::now(clock), c.ticks) << c.after_epoch_ns;
  }
  // Readings a nanosecond apart never share a tick.
  for (std::int64_t ns = 0; ns < 2'000; ++ns) {
    const std::int64_t step = OrvenTime::ticks_from_unix_nanos(ns + 1) - OrvenTime::ticks_from_unix_nanos(ns);
    // With 1.42 ticks to a nanosecond, rounding can make a step of 1 or 2 but never 0, so distinct
    // nanosecond readings keep their order.
    ASSERT_TRUE(step == 1 || step == 2) << ns;
  }
}

TEST(OrvenTime, ClockText) {
  EXPECT_EQ(orven_clock_text(0), "07-20 20:17:40.000");
  EXPECT_EQ(orven_clock_text(tps * 86'400), "07-21 20:17:40.000");
  // Milliseconds are cut, not rounded: 0.9999 s.
  EXPECT_EQ(orven_clock_text(tps - 1), "07-20 20:17:40.999");
  // Times before the epoch go down to the earlier second; cutting toward zero would show 40.000
  // here.
  EXPECT_EQ(orven_clock_text(-1), "07-20 20:17:39.999");
}

}  // namespace
}  // namespace qxd
