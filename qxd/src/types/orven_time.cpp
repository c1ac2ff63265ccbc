/*
 * Converts OrvenTime values, held as integers or floats of several widths, to 64-bit ticks, and
 * ticks to calendar dates and clock text. Ticks are counted from an epoch that lies
 * epoch_before_unix_seconds before 1970. ticks64 is the common step from a stored value to a date,
 * and ticks_to_datetime does the calendar work for both the date methods and the text functions.
 * Divisions that may meet times before an epoch are corrected to round down, so the time of day
 * never becomes negative.
 */
#include "qxd/orven_time.hpp"

#include <cmath>
#include <limits>

#include "base/format.hpp"
#include "qxd/value.hpp"

namespace qxd {

namespace {

constexpr std::int64_t tps = OrvenTime::ticks_per_second;

// C++ division truncates toward zero. For -1 / 86400 it gives 0, and the correction makes that -1,
// the day before.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Round half away from zero, then saturate into 64 bits (NaN gives 0).
std::int64_t saturating_ticks(double seconds) {
  double t = std::round(seconds * static_cast<double>(tps));
  // NaN must be caught first: it fails both range comparisons, and casting it to an integer is
  // undefined.
  if (std::isnan(t)) return 0;
  // The bound is 2^63, because the largest int64 has no exact double. The lower test is strict
  // since -2^63 itself fits. Infinities saturate here too.
  if (t >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (t < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of a counted year. Day 0
  // of 1970 becomes 719468: era 4, day 135080 of the era, year 369 and day 306 of the March-based
  // year, which is 1 January.
  z += 719468;
  // An era is 400 years, or 146097 days. The adjustment for negative z makes the division round
  // down, so the day of the era stays in 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year:
  // 1969 becomes 1970 in the example.
  if (m <= 2) ++y;
}

// Needs v below 100; a larger value would push a character that is not a digit.
void two_digits(std::string& out, unsigned v) {
  out.push_back(static_cast<char>('0' + v / 10));
  out.push_back(static_cast<char>('0' + v % 10));
}

}  // namespace

DateTime ticks_to_datetime(std::int64_t ticks) {
  // ns = floor((ticks * 1e9 + 710203913) / tps), split so every step fits 64 bits:
  // ticks = s * tps + r with 0 <= r < tps, and the remainder part never reaches 1e9.
  std::int64_t s = ticks / tps;
  // The remainder takes the sign of ticks. For ticks = -1 it is -1, which becomes tps - 1 in
  // second -1.
  std::int64_t rem = ticks % tps;
  if (rem < 0) {
    rem += tps;
    --s;
  }
  auto r = static_cast<std::uint64_t>(rem);
  auto nanos = static_cast<std::uint32_t>((r * 1'000'000'000ull + 710'203'913ull) /
                                          static_cast<std::uint64_t>(tps));
  DateTime dt;
  dt.unix_seconds = s - OrvenTime::epoch_before_unix_seconds;
  dt.nanosecond = nanos;
  // Rounding down keeps the second of the day in 0 to 86399: unix second -1 is day -1, second
  // 86399, or 1969-12-31 23:59:59.
  std::int64_t days = floor_div(dt.unix_seconds, 86400);
  auto sod = static_cast<unsigned>(dt.unix_seconds - days * 86400);
  unsigned m = 0, d = 0;
  civil_from_days(days, dt.year, m, d);
  dt.month = static_cast<std::uint8_t>(m);
  dt.day = static_cast<std::uint8_t>(d);
  dt.hour = static_cast<std::uint8_t>(sod / 3600);
  dt.minute = static_cast<std::uint8_t>(sod / 60 % 60);
  dt.second = static_cast<std::uint8_t>(sod % 60);
  return dt;
}

// Integers of every accepted width end up with e6 backing, while f5 and f6 keep their floating
// form and an existing OrvenTime is returned unchanged.
std::expected<OrvenTime, std::string> OrvenTime::from_value(const QxdType& value) {
  switch (value.kind()) {
    case Kind::e: return *value.get_if<OrvenTime>();
    case Kind::u3: case Kind::u4: case Kind::u5: case Kind::u6:
      return e6(static_cast<std::int64_t>(*value.get_if<std::uint64_t>()));
    case Kind::u: {
      auto c = *value.get_if<Counted>();
      // An inclusive count leaves the switch and is refused with the same error as a kind that is
      // not numeric.
      if (!c.inclusive) return e6(static_cast<std::int64_t>(c.value));
      break;
    }
    case Kind::i: case Kind::i3: case Kind::i4: case Kind::i5: case Kind::i6:
      return e6(*value.get_if<std::int64_t>());
    case Kind::f5: return f5(*value.get_if<float>());
    case Kind::f6: return f6(*value.get_if<double>());
    default: break;
  }
  return std::unexpected(base::format(
      "OrvenTime must be created with a valid numeric QxdType variant (got {})", value.kind_name()));
}

std::int64_t OrvenTime::ticks_from_unix_nanos(std::int64_t unix_nanos) {
  // In tick-nanoseconds, then one division to the nearest tick (a half up); the
  // remainder is taken from the quotient, not from a second division.
  const i128 t = (static_cast<i128>(unix_nanos) + static_cast<i128>(epoch_before_unix_seconds) * 1'000'000'000) *
                     tps + 500'000'000;
  // Truncation is turned into rounding down by the step below. With the half already added, 1.5
  // ticks gives 2 and -1.5 gives -1.
  i128 q = t / 1'000'000'000;
  if (t - q * 1'000'000'000 < 0) --q;
  // The quotient is clamped while still 128 bits wide, as a narrowing cast would wrap instead.
  if (q > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (q < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(q);
}

std::int64_t OrvenTime::now(base::Clock& clock) {
  auto since = clock.wall_now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return ticks_from_unix_nanos(static_cast<std::int64_t>(ns));
}

// Gives nothing for an e7 value outside 64 bits. Floats always give a result, since
// saturating_ticks rounds and clamps them.
std::optional<std::int64_t> OrvenTime::ticks64() const {
  switch (backing()) {
    case Backing::e5: return as_e5();
    case Backing::e6: return as_e6();
    case Backing::e7: {
      i128 t = as_e7();
      if (t < std::numeric_limits<std::int64_t>::min() || t > std::numeric_limits<std::int64_t>::max()) {
        return std::nullopt;
      }
      return static_cast<std::int64_t>(t);
    }
    case Backing::f5: return saturating_ticks(static_cast<double>(as_f5()));
    case Backing::f6: return saturating_ticks(as_f6());
  }
  return std::nullopt;
}

// Reports the stored form as well as the value: even an e5 time that would fit gives nothing.
std::optional<std::int64_t> OrvenTime::e6_ticks() const {
  if (backing() != Backing::e6) return std::nullopt;
  return as_e6();
}

// An empty result has two causes, a float backing or an e7 value too large for 64 bits.
std::optional<std::int64_t> OrvenTime::integer_ticks() const {
  if (backing() == Backing::f5 || backing() == Backing::f6) return std::nullopt;
  return ticks64();
}

// Differs from integer_ticks only for floats, which give 0; an e7 value out of range still gives
// nothing.
std::optional<std::int64_t> OrvenTime::integer_ticks_or_zero() const {
  if (backing() == Backing::f5 || backing() == Backing::f6) return 0;
  return ticks64();
}

// Keeps the low 64 bits of an e7 value, so 2^64 + 5 gives 5 where ticks64 gives nothing. Floats
// give 0.
std::int64_t OrvenTime::truncated_ticks() const {
  switch (backing()) {
    case Backing::e5: return as_e5();
    case Backing::e6: return as_e6();
    case Backing::e7: return static_cast<std::int64_t>(static_cast<std::uint64_t>(as_e7()));
    default: return 0;
  }
}

std::optional<DateTime> OrvenTime::to_datetime_opt() const {
  auto t = ticks64();
  if (!t) return std::nullopt;
  return ticks_to_datetime(*t);
}

// Fails in the same case as to_datetime_opt, but names the value in the error.
std::expected<DateTime, std::string> OrvenTime::to_datetime() const {
  auto t = ticks64();
  if (!t) {
    std::string s = "OrvenTime ";
    debug_text(s);
    s += " has no calendar date";
    return std::unexpected(std::move(s));
  }
  return ticks_to_datetime(*t);
}

// Appends month, day and time to out without clearing it, and leaves out the year. Milliseconds
// are cut, not rounded: 7,900,000 ns prints as 007, so a time never shows the next second early.
void format_orven_clock(std::int64_t ticks, std::string& out) {
  DateTime dt = ticks_to_datetime(ticks);
  two_digits(out, dt.month);
  out.push_back('-');
  two_digits(out, dt.day);
  out.push_back(' ');
  two_digits(out, dt.hour);
  out.push_back(':');
  two_digits(out, dt.minute);
  out.push_back(':');
  two_digits(out, dt.second);
  out.push_back('.');
  unsigned ms = dt.nanosecond / 1'000'000;
  out.push_back(static_cast<char>('0' + ms / 100));
  two_digits(out, ms % 100);
}

std::string orven_clock_text(std::int64_t ticks) {
  std::string s;
  format_orven_clock(ticks, s);
  return s;
}

}  // namespace qxd
