#pragma once
// Times, durations, ages and sizes for the interface, in the display base.
// Hexadecimal shows the plain linear count (seconds, bits, raw ticks);
// decimal shows plain units for durations and clock times but doubling
// counts for ages and sizes; dozenal shows every measured thing as a
// doubling count and times of day as fractions of the day. Times are
// OrvenTime ticks.

#include <cstdint>
#include <string>

#include "qorvat/text/calendar.hpp"

namespace qorvat::text {

std::string format_seconds_in_base(std::int64_t ticks);
std::string format_duration_ms(std::uint32_t milliseconds);
// Seconds in hex, ".", and the rest of the second in 4096ths (three digits).
std::string format_ms_hex(std::uint64_t milliseconds);
std::string format_age(std::uint64_t ticks);
std::string format_byte_size(std::uint64_t bytes);
std::string format_size_kib(std::uint64_t bytes);
// Empty when the date is outside the calendar's range.
std::string format_orven_timestamp(std::int64_t ticks, const Calendar& calendar = system_calendar());
std::string format_time_of_day(const LocalDateTime& t);

struct UnixInstant {
  std::int64_t seconds;
  std::uint32_t nanosecond;  // 0 to 999,999,999
  friend bool operator==(const UnixInstant&, const UnixInstant&) = default;
};

// The Unix instant of a tick count, to the nearest nanosecond (an exact half
// goes down).
UnixInstant orven_ticks_to_unix(std::int64_t ticks);

}  // namespace qorvat::text
