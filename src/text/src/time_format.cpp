// Durations, ages, sizes and times in the display base.

#include "qorvat/text/time_format.hpp"

#include <bit>

#include "digits.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::text {

using detail::current_base;
using detail::digits;
using detail::DisplayBase;

namespace {

constexpr std::int64_t kTicksPerSecond = qxd::OrvenTime::ticks_per_second;
constexpr std::uint64_t kMaxBytes = (std::uint64_t{1} << 61) - 1;  // 8 * bytes still fits

std::string now_text() { return ui_text(ui_key<132>()).to_string(); }
std::string empty_text() { return ui_text(ui_key<133>()).to_string(); }

// floor(log2 n) for n > 0.
std::uint32_t doublings(std::uint64_t n) { return 63u - static_cast<std::uint32_t>(std::countl_zero(n)); }

using i128 = __int128;

// Built-in division truncates towards zero, so a remainder with unlike signs needs one step down:
// -7 / 2 gives -3, then -4.
i128 floor_div(i128 a, i128 b) {
  i128 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

double day_fraction(std::uint32_t seconds_of_day, std::uint32_t nanosecond) {
  return (seconds_of_day + nanosecond * 1e-9) / 86'400.0;
}

std::uint32_t seconds_of_day(const LocalDateTime& t) {
  return t.hour * 3600u + t.minute * 60u + t.second;
}

}  // namespace

// Works in 128 bits because ticks times a billion can exceed 64. Rounds to the nearest nanosecond.
// The second floor division keeps the nanosecond part between 0 and 999999999 for negative times
// too: -1 ns becomes second -1 with 999999999.
UnixInstant orven_ticks_to_unix(std::int64_t ticks) {
  i128 scaled = i128{ticks} * 1'000'000'000;
  i128 nanos = floor_div(scaled, kTicksPerSecond);
  if (scaled - nanos * kTicksPerSecond > kTicksPerSecond / 2) ++nanos;
  i128 secs = floor_div(nanos, 1'000'000'000);
  return {static_cast<std::int64_t>(secs) - qxd::OrvenTime::epoch_before_unix_seconds,
          static_cast<std::uint32_t>(nanos - secs * 1'000'000'000)};
}

// Hex and decimal show whole seconds, with negative input as 0. Dozenal shows the doublings of the
// raw ticks, so 1024 ticks read as ten doublings and two zero places.
std::string format_seconds_in_base(std::int64_t ticks) {
  std::uint64_t whole = ticks > 0 ? static_cast<std::uint64_t>(ticks / kTicksPerSecond) : 0;
  switch (current_base()) {
    case DisplayBase::Hex: return digits(whole, 16);
    case DisplayBase::Decimal: return digits(whole, 10) + " s";
    case DisplayBase::Dozenal: break;
  }
  if (ticks <= 0) return now_text();
  return format_real_dozenal(static_cast<double>(ticks), 2);
}

std::string format_duration_ms(std::uint32_t milliseconds) {
  switch (current_base()) {
    case DisplayBase::Hex: return format_ms_hex(milliseconds);
    case DisplayBase::Decimal: return digits(milliseconds, 10) + " ms";
    case DisplayBase::Dozenal: break;
  }
  // Milliseconds are turned into ticks first, so these doublings sit on the same scale as those of
  // format_seconds_in_base.
  return format_real_dozenal(milliseconds * static_cast<double>(kTicksPerSecond) / 1000.0, 1);
}

std::string format_ms_hex(std::uint64_t milliseconds) {
  // The part cannot carry into the seconds: 999 ms rounds to 4092, or FFC, which still fits three
  // digits.
  std::uint64_t part = ((milliseconds % 1000) * 4096 * 2 + 1000) / 2000;  // nearest, halves up
  std::string out = digits(milliseconds / 1000, 16);
  out.push_back('.');
  detail::append_digits(out, part, 16, 3);
  return out;
}

std::string format_age(std::uint64_t ticks) {
  if (current_base() == DisplayBase::Hex) return digits(ticks / kTicksPerSecond, 16);
  // Zero has to leave before doublings, whose subtraction would wrap for it. Outside hex an age is
  // the floored log2 of its ticks, so 1000 ticks give 9.
  if (ticks == 0) return now_text();
  return format_u32_in_base(doublings(ticks));
}

// Sizes are measured in bits: one byte is 8 in hex and 3 doublings otherwise.
std::string format_byte_size(std::uint64_t bytes) {
  if (current_base() == DisplayBase::Hex) {
    if (bytes > kMaxBytes) return "FFFFFFFFFFFFFFFF";
    return digits(bytes * 8, 16);
  }
  if (bytes == 0) return empty_text();
  // 63 continues the scale without a jump, since kMaxBytes itself is 2^64 - 8 bits, whose floored
  // log2 is also 63.
  return format_u32_in_base(bytes > kMaxBytes ? 63 : doublings(bytes * 8));
}

std::string format_size_kib(std::uint64_t bytes) {
  if (current_base() == DisplayBase::Hex) return format_byte_size(bytes);
  // Rounded up without overflowing near 2^64.
  std::uint64_t kib = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  return format_u64_in_base(kib) + " KiB";
}

// Hex writes the raw ticks and needs no calendar. The other bases return an empty string when the
// calendar yields no local time.
std::string format_orven_timestamp(std::int64_t ticks, const Calendar& calendar) {
  DisplayBase base = current_base();
  if (base == DisplayBase::Hex) return digits(ticks > 0 ? static_cast<std::uint64_t>(ticks) : 0, 16);
  UnixInstant instant = orven_ticks_to_unix(ticks);
  auto local = calendar.local_time(instant.seconds, instant.nanosecond);
  if (!local) return {};
  if (base == DisplayBase::Decimal) return format_calendar(*local, "%a %Y-%m-%d %H:%M:%S");
  // dozenal_digits takes an unsigned number, so years before 1 are written as zero.
  std::string out = dozenal_digits(local->year >= 1 ? static_cast<std::uint32_t>(local->year) : 0);
  out.push_back(' ');
  // Months are written from zero, so month 1 shows as 0, while the day below keeps its own number.
  out.append(dozenal_digits(local->month - 1u));
  out.push_back(' ');
  out.append(dozenal_digits(local->day));
  out.push_back(' ');
  out.append(ui_text(ui_key<158>(std::uint32_t{local->weekday})).view());
  out.push_back(' ');
  // Four places of a day step by about 4 seconds; noon is half a day and gives the digits 6, 0, 0,
  // 0.
  out.append(format_fraction_dozenal(day_fraction(seconds_of_day(*local), local->nanosecond), 4));
  return out;
}

std::string format_time_of_day(const LocalDateTime& t) {
  switch (current_base()) {
    case DisplayBase::Hex: return digits(seconds_of_day(t), 16);
    case DisplayBase::Decimal: return format_calendar(t, "%H:%M:%S");
    case DisplayBase::Dozenal: break;
  }
  // Six places step by about 0.03 seconds, so the nanoseconds matter here.
  return format_fraction_dozenal(day_fraction(seconds_of_day(t), t.nanosecond), 6);
}

}  // namespace qorvat::text
