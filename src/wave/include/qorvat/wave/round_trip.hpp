#pragma once
// The call's round trip, measured from the echo fields of the peer's media
// datagrams: a ring of the newest samples, their moving average, the call's
// and the link window's extremes, and the minima of 100 ms buckets that tell
// whether a queue builds on the path (the slope the tier rules read).

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>

#include "base/clock.hpp"

namespace qorvat::wave {

inline constexpr std::size_t kRttRingSamples = 256;
inline constexpr std::size_t kRttBuckets = 10;
// A sample this long or longer (µs) is not a round trip.
inline constexpr std::uint32_t kRttCeilingUs = 10'000'000;
inline constexpr float kRttWeight = 0.05f;

class RoundTrip {
 public:
  using Monotonic = base::Clock::Monotonic;

  // One media tail: `echo` is our own send stamp coming back (µs since our
  // start) and `hold` how long the peer held it. The sample in ms, or none
  // when the tail carries no echo or the sample is discarded.
  std::optional<std::uint32_t> on_tail(Monotonic arrival, Monotonic started, std::uint32_t echo, std::uint16_t hold);

  // Whether the call has any sample; the EMA in ms (0 before one).
  bool any() const { return count_ != 0; }
  float ema() const { return ema_; }
  // The EMA as the call screen shows it: rounded, at least 1.
  std::uint32_t shown_ms() const;
  // The call's smallest sample (the floor), none before one.
  std::optional<std::uint32_t> floor() const;
  // The same sample in µs.
  std::optional<std::uint32_t> floor_us() const;
  std::uint32_t call_max() const { return call_max_; }
  std::uint64_t count() const { return count_; }
  std::uint32_t window_min() const { return window_min_; }
  std::uint32_t window_max() const { return window_max_; }
  std::uint64_t window_count() const { return window_count_; }
  void reset_window();

  const std::deque<std::uint32_t>& bucket_minima() const { return buckets_; }
  void clear_buckets() { buckets_.clear(); }
  // (newest − oldest) / ((n − 1) × 0.1) in ms/s, with five minima or more.
  std::optional<double> slope() const;
  // A queue builds: off a LAN path the EMA stands over 100 ms above the floor,
  // or else the slope rises over 10 ms/s.
  bool queue_building(bool lan_class) const;

  const std::deque<std::uint32_t>& ring_us() const { return ring_; }

 private:
  std::deque<std::uint32_t> ring_;
  float ema_ = 0;
  std::uint32_t call_min_ = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t call_min_us_ = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t call_max_ = 0;
  std::uint64_t count_ = 0;
  std::uint32_t window_min_ = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t window_max_ = 0;
  std::uint64_t window_count_ = 0;
  std::optional<Monotonic> bucket_start_;
  std::uint32_t bucket_min_ = std::numeric_limits<std::uint32_t>::max();
  std::deque<std::uint32_t> buckets_;
};

}  // namespace qorvat::wave
