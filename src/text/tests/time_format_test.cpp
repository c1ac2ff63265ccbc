/*
 * Checks how seconds, durations, ages, sizes, instants and clock times are written in bases 10, 12
 * and 16, and how calendars turn Unix seconds into local dates. Ticks link the time tests:
 * kSecondTicks of them make a second, and tick 0 is Unix second -14182940. Where a formatter
 * depends on the base, a BaseScope has to be alive at the call. The platform calendar depends on
 * TZ instead, which its fixture saves and puts back.
 */
#include "qorvat/text/time_format.hpp"

#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "text_testing.hpp"

namespace qorvat::text {
namespace {

using testing::BaseScope;
using testing::glyphs;

// One tick lasts about 0.704 ns. This must stay a constant expression: rows such as 90 *
// kSecondTicks + 7 turn a signed value into std::uint64_t inside braces, which is a narrowing
// error unless the value is known at compile time.
constexpr std::int64_t kSecondTicks = 1'420'407'826;
using testing::kU64Max;

// The unit of n depends on the table: ticks, milliseconds or bytes.
struct Case {
  std::uint8_t base;
  std::uint64_t n;
  std::string want;
};

TEST(TimeFormat, SecondsAndDurations) {
  const std::pair<std::uint8_t, std::string> negative[] = {{16, "0"}, {10, "0 s"}, {12, "now"}};
  for (const auto& [base, want] : negative) {
    BaseScope scope(base);
    EXPECT_EQ(format_seconds_in_base(-5), want);
    EXPECT_EQ(format_seconds_in_base(0), want);
  }
  // Bases 16 and 10 drop the 7 spare ticks and show 90 whole seconds, 5A in hex. Base 12 shows the
  // base-2 logarithm of the ticks: for one second it is about 30.404, which is 26·4X with X as
  // ten.
  const Case seconds[] = {
      {16, 90 * kSecondTicks + 7, "5A"}, {10, 90 * kSecondTicks + 7, "90 s"},
      {12, kSecondTicks, glyphs("26·4X")}, {12, 1, glyphs("0·00")},
  };
  for (const auto& c : seconds) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_seconds_in_base(static_cast<std::int64_t>(c.n)), c.want);
  }
  const Case durations[] = {
      {16, 1500, "1.800"},          {10, 250, "250 ms"},
      {12, 1000, glyphs("26·4")},   {12, 0, "↓" + glyphs("4EE2308X8")},
  };
  for (const auto& c : durations) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_duration_ms(static_cast<std::uint32_t>(c.n)), c.want);
  }
  // The fraction is in 4096ths, rounded to nearest: 999 ms is 4091.9 of them, so 4092 or FFC.
  // Multiplying the largest input by 4096 would overflow, so only the remainder can be scaled.
  const std::pair<std::uint64_t, std::string> hex_ms[] = {
      {0, "0.000"}, {999, "0.FFC"}, {1500, "1.800"}, {61'234, "3D.3BE"}, {500, "0.800"},
      {kU64Max, "4189374BC6A7EF.9D7"}};
  BaseScope scope(10);  // format_ms_hex ignores the base
  for (const auto& [ms, want] : hex_ms) EXPECT_EQ(format_ms_hex(ms), want) << ms;
}

TEST(TimeFormat, AgesAreDoublingCountsOfTicks) {
  // Base 16 shows whole seconds, 3600 as E10. Bases 10 and 12 show the logarithm rounded down: a
  // minute is about 2^36.3 ticks, so 36. Zero has no logarithm and reads now.
  const Case cases[] = {
      {16, 1, "0"},
      {16, 0, "0"},
      {16, 3600 * kSecondTicks, "E10"},
      {10, 1, "0"},
      {10, 0, "now"},
      {10, kSecondTicks, "30"},
      {12, kSecondTicks, glyphs("26")},
      {10, 60 * kSecondTicks, "36"},
      {10, 365ull * 86'400 * kSecondTicks, "55"},
      {12, 0, "now"},
      {10, kU64Max, "63"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_age(c.n), c.want) << int(c.base) << " " << c.n;
  }
}

TEST(TimeFormat, SizesAreDoublingCountsOfBits) {
  // Bytes become bits first, so 1024 bytes are 8192 bits: 2000 in hex, or 13 doublings. From 2^61
  // bytes on the bit count no longer fits 64 bits and is held at the maximum.
  const Case sizes[] = {
      {16, (1ull << 61) - 1, "FFFFFFFFFFFFFFF8"},
      {16, 1ull << 61, "FFFFFFFFFFFFFFFF"},
      {16, 0, "0"},
      {16, 1024, "2000"},
      {10, 1, "3"},
      {10, 1024, "13"},
      {10, 1 << 20, "23"},
      {10, 0, "empty"},
      {12, 0, "empty"},
      {10, 1ull << 61, "63"},
      {10, kU64Max, "63"},
      {12, 1 << 20, glyphs("1E")},
  };
  for (const auto& c : sizes) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_byte_size(c.n), c.want) << int(c.base) << " " << c.n;
  }
  const Case kib[] = {
      {10, 0, "0 KiB"},
      {10, 1023, "1 KiB"},
      {10, 1024, "1 KiB"},
      {10, 1025, "2 KiB"},
      {12, 1 << 20, glyphs("714") + " KiB"},
      {10, kU64Max, "18014398509481984 KiB"},  // rounds up without wrapping
      {16, 1024, "2000"},
  };
  for (const auto& c : kib) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_size_kib(c.n), c.want) << int(c.base) << " " << c.n;
  }
}

TEST(TimeFormat, TicksBecomeUnixInstantsToTheNearestNanosecond) {
  // Seconds round down, so the nanosecond part is never negative: tick -1 belongs to the second
  // before, at 999999999.
  const std::pair<std::int64_t, UnixInstant> cases[] = {
      {0, {-14'182'940, 0}},
      {kSecondTicks / 2, {-14'182'940, 500'000'000}},
      {-1, {-14'182'941, 999'999'999}},  // -0.704 ns rounds to -1 ns
      {1, {-14'182'940, 1}},             // 0.704 ns rounds up
      {-kSecondTicks, {-14'182'941, 0}},
      {14'182'940 * kSecondTicks, {0, 0}},
  };
  for (const auto& [ticks, want] : cases) EXPECT_EQ(orven_ticks_to_unix(ticks), want) << ticks;
  // The extremes stay in range.
  auto low = orven_ticks_to_unix(std::numeric_limits<std::int64_t>::min());
  EXPECT_LT(low.nanosecond, 1'000'000'000u);
}

TEST(TimeFormat, OrvenTimestamps) {
  FixedOffsetCalendar utc;
  const std::int64_t new_year_2025 = (1'735'689'600 + 14'182'940) * kSecondTicks;
  struct TsCase {
    std::uint8_t base;
    std::int64_t ticks;
    std::string want;
  };
  // Base 16 shows raw ticks, with negative ones as 0. In base 12 the month counts from 0 and the
  // day from 1, so 20 July 1969 is 1181 6 18. The last part is the fraction of the day: 73060 of
  // 86400 seconds gives X192.
  const TsCase cases[] = {
      {10, 0, "Sun 1969-07-20 20:17:40"},
      {10, -1, "Sun 1969-07-20 20:17:39"},
      {16, -1, "0"},
      {16, 255, "FF"},
      {12, 0, glyphs("1181 6 18 Sunday ·X192")},
      {12, new_year_2025, glyphs("1209 0 1 Wednesday ·0000")},
      {10, new_year_2025, "Wed 2025-01-01 00:00:00"},
  };
  for (const auto& c : cases) {
    BaseScope scope(c.base);
    EXPECT_EQ(format_orven_timestamp(c.ticks, utc), c.want) << int(c.base) << " " << c.ticks;
  }
  BaseScope scope(10);
  EXPECT_EQ(format_orven_timestamp(0, FixedOffsetCalendar(-3600)), "Sun 1969-07-20 19:17:40");
}

TEST(TimeFormat, TimeOfDay) {
  // Weekdays count from Monday as 0, so 5 is Saturday; months count from 1.
  LocalDateTime noon{.year = 2024, .month = 6, .day = 1, .weekday = 5, .hour = 12};
  LocalDateTime evening{.year = 2024, .month = 6, .day = 1, .weekday = 5, .hour = 18, .minute = 5,
                        .second = 9, .nanosecond = 500'000'000};
  // Noon is second 43200, A8C0 in hex and half a day, 6 twelfths, in base 12. Base 10 drops the
  // half second of the evening, but six dozenal places are fine enough to show it.
  const std::tuple<std::uint8_t, LocalDateTime, std::string> cases[] = {
      {16, noon, "A8C0"},
      {10, noon, "12:00:00"},
      {12, noon, glyphs("·600000")},
      {10, evening, "18:05:09"},
      {12, evening, glyphs("·906234")},
  };
  for (const auto& [base, t, want] : cases) {
    BaseScope scope(base);
    EXPECT_EQ(format_time_of_day(t), want) << int(base);
  }
}

// The platform calendar reads the TZ rules of the process.
class SystemCalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The value is copied because a later setenv may invalidate the pointer from getenv. An unset
    // TZ leaves saved_ empty, which is not the same as TZ set to an empty string.
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
  }
  void TearDown() override {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // The C library caches the zone rules, so they must be read again after TZ changes.
    tzset();
  }
  static void use_zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

TEST_F(SystemCalendarTest, FollowsTheTimeZoneRules) {
  use_zone("UTC0");
  const std::int64_t instants[] = {0, -1, 86'399, 951'782'400, -14'182'940, 4'102'444'800};
  for (std::int64_t s : instants) {
    EXPECT_EQ(system_calendar().local_time(s, 7), FixedOffsetCalendar().local_time(s, 7)) << s;
  }
  // POSIX zone strings count hours west of Greenwich as positive, so EST5 is an offset of -5
  // hours; it names no summer time.
  use_zone("EST5");
  EXPECT_EQ(system_calendar().local_time(0, 0), FixedOffsetCalendar(-5 * 3600).local_time(0, 0));
  // A nanosecond part must stay below one billion, and a full second there yields no value.
  EXPECT_FALSE(system_calendar().local_time(0, 1'000'000'000).has_value());
}

TEST(Calendar, FormatsPatternsInTheCLocale) {
  LocalDateTime t{.year = 2001, .month = 2, .day = 3, .weekday = 5, .hour = 4, .minute = 5, .second = 6};
  EXPECT_EQ(format_calendar(t, "%a %Y-%m-%d %H:%M:%S"), "Sat 2001-02-03 04:05:06");
  // local_time returns an optional, and an empty one never equals t, so this also checks that the
  // conversion succeeded.
  EXPECT_EQ(FixedOffsetCalendar().local_time(981'173'106, 0), t);
}

}  // namespace
}  // namespace qorvat::text
