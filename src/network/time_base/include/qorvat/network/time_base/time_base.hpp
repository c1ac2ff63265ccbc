#pragma once
// The time base: the program's clock. It turns a monotonic tick count into an
// OrvenTime tick count through a straight-line fit (offset and rate) learned
// from clock exchanges, and falls back to the system clock until a fit exists.
// Exchanges come from clock-consensus results and from the discovery service's
// refusal of a request stamp, which carries the service's own time
// ("server_now=").

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/clock.hpp"

namespace qorvat::network {

// 0 GNSS, 1 PTP, 2 NTP, 3 peer, 4 holdover, 5 free.
enum class ClockLock : std::uint8_t { gnss = 0, ptp = 1, ntp = 2, peer = 3, holdover = 4, free = 5 };

// One clock exchange: `offset` is the reference time minus `mono`; the weight
// of a sample falls with its round trip `delay`.
struct ClockSample {
  std::int64_t mono = 0;
  std::int64_t offset = 0;
  std::int64_t delay = 0;
  friend bool operator==(const ClockSample&, const ClockSample&) = default;
};

struct ClockFit {
  std::int64_t anchor_mono = 0;
  std::int64_t anchor_time = 0;  // reference time at anchor_mono
  std::int64_t rate_ppb = 0;
  std::uint64_t uncertainty_ns = 0;
  std::uint64_t rate_uncertainty_ppb = 0;
  std::int64_t fit_mono = 0;  // the latest sample's mono
  ClockLock lock = ClockLock::ntp;
};

// A fit and what its computation saw, for the log.
struct FitResult {
  ClockFit fit;
  std::size_t window = 0;
  std::size_t kept = 0;
  std::uint64_t min_delay_ns = 0;
  std::uint64_t residual_ns = 0;
};

// The fit over the samples: the lowest-delay quarter of every five minutes,
// weighted by (least delay / delay)^2; none without samples.
std::optional<FitResult> time_base_fit_select(std::span<const ClockSample> samples);

struct TimeBaseReading {
  std::int64_t time = 0;
  std::uint32_t uncertainty_ns = 0;
  ClockLock lock = ClockLock::free;
};

inline constexpr std::int64_t kHalfSecondTicks = 710'203'913;

class TimeBase {
 public:
  explicit TimeBase(base::Clock& clock);

  // Ticks since this time base's first reading of the monotonic clock.
  std::int64_t mono_ticks();
  TimeBaseReading now(std::int64_t mono);
  std::int64_t now_ticks() { return now(mono_ticks()).time; }
  // Adds the samples to the window (six hours, at most 64), refits and installs
  // the fit. While a wave is live the reading slews toward the new fit at 50
  // parts per million instead of jumping.
  void fit_samples(std::span<const ClockSample> samples, bool wave_live);
  // The service refused a request's stamp: `server_time` is its clock, `rtt`
  // the request's round trip in ticks. A gap past the round trip (at least half
  // a second), or a clock without a fit, re-anchors on the service's time;
  // otherwise the refusal is fed as one loose exchange.
  void on_stamp_refused(std::int64_t server_time, std::int64_t rtt);

  std::optional<ClockFit> fit() const;
  std::vector<ClockSample> window() const;

 private:
  base::Clock& clock_;
  base::Clock::Monotonic base_instant_;
  struct Slew {
    std::int64_t start = 0;  // monotonic ticks
    ClockFit from;           // the fit the reading leaves
  };
  TimeBaseReading reading_locked(std::int64_t mono);

  mutable std::mutex mu_;
  std::vector<ClockSample> window_;
  std::optional<ClockFit> fit_;
  std::optional<Slew> slew_;
};

// The process-wide time base, on the machine's clocks.
TimeBase& process_time_base();
TimeBaseReading time_base_now(std::int64_t mono);
void time_base_fit(std::span<const ClockSample> samples, bool wave_live);
void time_base_on_stamp_refused(std::int64_t server_time, std::int64_t rtt);

// The decimal number right after the first "server_now=" of a refusal's text;
// none when absent, without digits, or past the signed 64-bit range.
std::optional<std::int64_t> time_base_server_now(std::string_view detail);

// Tick counts as nanoseconds and milliseconds, rounded toward zero.
std::int64_t ticks_to_ns(std::int64_t ticks);
std::int64_t ticks_to_ms(std::int64_t ticks);

}  // namespace qorvat::network
