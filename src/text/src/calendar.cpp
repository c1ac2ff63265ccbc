// Local calendar time through the C library's time-zone rules, and the
// civil calendar of fixed-offset zones through <chrono>.

#include "qorvat/text/calendar.hpp"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <limits>

#include <locale.h>

namespace qorvat::text {

namespace {

// Keeps no state of its own, so one shared instance serves every caller.
class SystemCalendar final : public Calendar {
 public:
  std::optional<LocalDateTime> local_time(std::int64_t unix_seconds,
                                          std::uint32_t nanosecond) const override {
    // The fraction is copied through unchanged, so a full second or more is refused here.
    if (nanosecond >= 1'000'000'000) return std::nullopt;
    auto t = static_cast<std::time_t>(unix_seconds);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return std::nullopt;
    // tm counts years from 1900, months from 0 and weekdays from Sunday: tm_wday 0 becomes (0 + 6)
    // % 7 = 6.
    return LocalDateTime{
        .year = std::int64_t{tm.tm_year} + 1900,
        .month = static_cast<std::uint8_t>(tm.tm_mon + 1),
        .day = static_cast<std::uint8_t>(tm.tm_mday),
        .weekday = static_cast<std::uint8_t>((tm.tm_wday + 6) % 7),
        .hour = static_cast<std::uint8_t>(tm.tm_hour),
        .minute = static_cast<std::uint8_t>(tm.tm_min),
        // A leap second reads as the last second of its minute.
        .second = static_cast<std::uint8_t>(tm.tm_sec > 59 ? 59 : tm.tm_sec),
        .nanosecond = nanosecond,
    };
  }
};

locale_t c_locale() {
  // Made once, on the first call, and kept; formatting with it ignores whatever locale setlocale
  // chose.
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t{});
  return loc;
}

}  // namespace

const Calendar& system_calendar() {
  static const SystemCalendar calendar;
  return calendar;
}

std::optional<LocalDateTime> FixedOffsetCalendar::local_time(std::int64_t unix_seconds,
                                                             std::uint32_t nanosecond) const {
  using namespace std::chrono;
  if (nanosecond >= 1'000'000'000) return std::nullopt;
  // Keep the day count well inside the range of chrono::year.
  constexpr std::int64_t kLimit = std::int64_t{10'000} * 366 * 86'400;
  // The limit is 3,660,000 days, about 10,020 years either side of 1970; checking before the
  // offset is added also keeps that sum from overflowing.
  if (unix_seconds > kLimit || unix_seconds < -kLimit) return std::nullopt;
  sys_seconds local{seconds{unix_seconds + offset_}};
  // Rounding down, not towards zero, keeps the clock part non-negative before 1970: with offset 0,
  // second -1 is day -1 at 23:59:59.
  auto day = floor<days>(local);
  year_month_day ymd{day};
  hh_mm_ss clock{local - day};
  return LocalDateTime{
      .year = int{ymd.year()},
      .month = static_cast<std::uint8_t>(unsigned{ymd.month()}),
      .day = static_cast<std::uint8_t>(unsigned{ymd.day()}),
      .weekday = static_cast<std::uint8_t>(weekday{day}.iso_encoding() - 1),
      .hour = static_cast<std::uint8_t>(clock.hours().count()),
      .minute = static_cast<std::uint8_t>(clock.minutes().count()),
      .second = static_cast<std::uint8_t>(clock.seconds().count()),
      .nanosecond = nanosecond,
  };
}

std::string format_calendar(const LocalDateTime& t, const char* pattern) {
  std::tm tm{};
  // The year is 64 bits wide, so it is clamped before narrowing to int.
  tm.tm_year = static_cast<int>(std::clamp<std::int64_t>(t.year - 1900, std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  // Back to Sunday-first: Sunday, 6 here, becomes (6 + 1) % 7 = 0.
  tm.tm_wday = (t.weekday + 1) % 7;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  char buf[128];
  // Gives 0 when the text and its terminator do not fit in 128 bytes, so the result is then empty.
  std::size_t n = strftime_l(buf, sizeof buf, pattern, &tm, c_locale());
  return std::string(buf, n);
}

}  // namespace qorvat::text
