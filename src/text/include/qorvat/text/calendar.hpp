#pragma once
// The calendar platform: a Unix instant as local date and time under some
// time-zone rules, and strftime-style patterns written in the "C" locale.

#include <cstdint>
#include <optional>
#include <string>

namespace qorvat::text {

struct LocalDateTime {
  std::int64_t year = 1970;
  std::uint8_t month = 1;    // 1 to 12
  std::uint8_t day = 1;      // 1 to 31
  std::uint8_t weekday = 3;  // 0 Monday to 6 Sunday
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Calendar {
 public:
  virtual ~Calendar() = default;
  // Local date and time of the instant, or nothing outside the calendar's range.
  virtual std::optional<LocalDateTime> local_time(std::int64_t unix_seconds,
                                                  std::uint32_t nanosecond) const = 0;
};

// The machine's own time-zone rules (TZ and the zone database).
const Calendar& system_calendar();

// A zone that is always `offset_seconds` east of UTC; the test double.
class FixedOffsetCalendar final : public Calendar {
 public:
  explicit FixedOffsetCalendar(std::int32_t offset_seconds = 0) : offset_(offset_seconds) {}
  std::optional<LocalDateTime> local_time(std::int64_t unix_seconds,
                                          std::uint32_t nanosecond) const override;

 private:
  std::int32_t offset_;
};

// `pattern` (strftime conversions) of the date and time, English names.
std::string format_calendar(const LocalDateTime& t, const char* pattern);

}  // namespace qorvat::text
