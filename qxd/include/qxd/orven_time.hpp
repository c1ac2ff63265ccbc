#pragma once
// The system's clock value: 1,420,407,826 ticks per second since
// 1969-07-20 20:17:40 UTC, held as ticks (32, 64 or 128 bits) or float seconds.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "base/clock.hpp"
#include "qxd/numbers.hpp"

namespace qxd {

class QxdType;

// A UTC calendar date-time, proleptic Gregorian.
struct DateTime {
  std::int64_t year = 1970;
  std::uint8_t month = 1;   // 1 to 12
  std::uint8_t day = 1;     // 1 to 31
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint32_t nanosecond = 0;
  std::int64_t unix_seconds = 0;  // seconds since 1970-01-01 00:00:00 UTC
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class OrvenTime {
 public:
  static constexpr std::int64_t ticks_per_second = 1'420'407'826;
  // The Orven epoch is this many seconds before the Unix epoch.
  static constexpr std::int64_t epoch_before_unix_seconds = 14'182'940;
  static constexpr std::int64_t unix_epoch_ticks = epoch_before_unix_seconds * ticks_per_second;

  enum class Backing : std::uint8_t { e5, e6, e7, f5, f6 };

  static OrvenTime e5(std::int32_t ticks) { return OrvenTime(ticks); }
  static OrvenTime e6(std::int64_t ticks) { return OrvenTime(ticks); }
  static OrvenTime e7(i128 ticks) { return OrvenTime(ticks); }
  static OrvenTime f5(float seconds) { return OrvenTime(seconds); }
  static OrvenTime f6(double seconds) { return OrvenTime(seconds); }

  // From a document value: `e` as it is, the integer kinds that fit 64 bits as
  // `e6` ticks, `f5`/`f6` as float seconds. Any other kind is refused (a peer's
  // document may carry it, so this never stops the process).
  static std::expected<OrvenTime, std::string> from_value(const QxdType& value);

  // The current time as the nearest signed 64-bit tick (a half rounds up).
  static std::int64_t now(base::Clock& clock = base::system_clock());
  // Nearest tick of a Unix time in nanoseconds, exactly (a half rounds up).
  static std::int64_t ticks_from_unix_nanos(std::int64_t unix_nanos);

  Backing backing() const { return static_cast<Backing>(v_.index()); }
  std::int32_t as_e5() const { return std::get<0>(v_); }
  std::int64_t as_e6() const { return std::get<1>(v_); }
  i128 as_e7() const { return std::get<2>(v_); }
  float as_f5() const { return std::get<3>(v_); }
  double as_f6() const { return std::get<4>(v_); }

  // Ticks as a signed 64-bit number: floats round half away from zero and
  // saturate (NaN gives 0); an `e7` outside the 64-bit range gives nothing.
  std::optional<std::int64_t> ticks64() const;

  // The named readings of a stored time as a signed 64-bit tick count; record
  // codecs whose rules differ name different ones.
  // Only the `e6` backing, as it is.
  std::optional<std::int64_t> e6_ticks() const;
  // The integer backings (`e7` when it fits 64 bits); nothing for the floats.
  std::optional<std::int64_t> integer_ticks() const;
  // integer_ticks, with the float backings read as 0.
  std::optional<std::int64_t> integer_ticks_or_zero() const;
  // `e5` and `e6` as they are, `e7` cut to its low 64 bits, the floats as 0.
  std::int64_t truncated_ticks() const;

  // The UTC calendar time, or nothing for ticks outside the signed 64-bit range.
  std::optional<DateTime> to_datetime_opt() const;
  // The same, with a message naming the time when it has no calendar date.
  std::expected<DateTime, std::string> to_datetime() const;

  // Debug text of the backing: e5(..), e6(..), e7(..), f5(..), f6(..).
  void debug_text(std::string& out, bool pretty = false) const;

  friend bool operator==(const OrvenTime&, const OrvenTime&) = default;

 private:
  using Storage = std::variant<std::int32_t, std::int64_t, i128, float, double>;
  explicit OrvenTime(Storage v) : v_(v) {}
  Storage v_;
};

// Calendar time of a 64-bit tick count (defined for every one).
DateTime ticks_to_datetime(std::int64_t ticks);

// Appends "%m-%d %H:%M:%S%.3f" of a tick count (UTC; milliseconds cut, not rounded).
void format_orven_clock(std::int64_t ticks, std::string& out);
std::string orven_clock_text(std::int64_t ticks);

}  // namespace qxd
