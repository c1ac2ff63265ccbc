/*
 * Turns echoed clock values into round-trip samples and keeps several views of them: a ring of
 * recent samples, extremes for the call and for a resettable window, a smoothed average, and a run
 * of bucket minimums. The slope over those buckets, together with the average's distance from the
 * call's floor, decides whether a queue is building.
 */
#include "qorvat/wave/round_trip.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace qorvat::wave {

std::optional<std::uint32_t> RoundTrip::on_tail(Monotonic arrival, Monotonic started, std::uint32_t echo,
                                                std::uint16_t hold) {
  // These two values mark a tail that carries no usable echo or hold.
  if (echo == 0 || hold == 0xFFFF) return std::nullopt;
  const auto since = std::chrono::duration_cast<std::chrono::microseconds>(arrival - started).count();
  // Unsigned 32-bit arithmetic survives the clock's wrap: since 5000 just after it, echo
  // 4294960000 and hold 2000 give 10296 µs. A difference below zero wraps to a huge value, which
  // the ceiling rejects.
  const std::uint32_t us = static_cast<std::uint32_t>(static_cast<std::uint64_t>(since)) - echo - hold;
  if (us >= kRttCeilingUs) return std::nullopt;
  if (ring_.size() == kRttRingSamples) ring_.pop_front();
  ring_.push_back(us);
  const std::uint32_t ms = (us + 500) / 1000;
  call_min_ = std::min(call_min_, ms);
  call_min_us_ = std::min(call_min_us_, us);
  call_max_ = std::max(call_max_, ms);
  window_min_ = std::min(window_min_, ms);
  window_max_ = std::max(window_max_, ms);
  ++window_count_;
  ema_ = count_ == 0 ? static_cast<float>(ms) : ema_ + (static_cast<float>(ms) - ema_) * kRttWeight;
  ++count_;

  // After a second without a new bucket the old ones are dropped, so a slope does not span the
  // gap.
  if (!bucket_start_ || arrival - *bucket_start_ >= std::chrono::seconds(1)) {
    buckets_.clear();
    bucket_start_ = arrival;
    bucket_min_ = ms;
  } else if (arrival - *bucket_start_ < std::chrono::milliseconds(100)) {
    bucket_min_ = std::min(bucket_min_, ms);
  } else {
    if (buckets_.size() == kRttBuckets) buckets_.pop_front();
    // The sample that closes a bucket still counts in it; the next bucket starts empty.
    buckets_.push_back(std::min(bucket_min_, ms));
    bucket_start_ = arrival;
    bucket_min_ = std::numeric_limits<std::uint32_t>::max();
  }
  return ms;
}

std::uint32_t RoundTrip::shown_ms() const {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(ema_)));
}

std::optional<std::uint32_t> RoundTrip::floor() const {
  if (count_ == 0) return std::nullopt;
  return call_min_;
}

std::optional<std::uint32_t> RoundTrip::floor_us() const {
  if (count_ == 0) return std::nullopt;
  return call_min_us_;
}

void RoundTrip::reset_window() {
  window_min_ = std::numeric_limits<std::uint32_t>::max();
  window_max_ = 0;
  window_count_ = 0;
}

std::optional<double> RoundTrip::slope() const {
  if (buckets_.size() < 5) return std::nullopt;
  // Neighbouring buckets count as 0.1 s apart: five going from 40 to 60 ms give 20 / 0.4 = 50 ms
  // per second.
  const double rise = static_cast<double>(buckets_.back()) - static_cast<double>(buckets_.front());
  return rise / (static_cast<double>(buckets_.size() - 1) * 0.1);
}

bool RoundTrip::queue_building(bool lan_class) const {
  if (!lan_class && count_ != 0 && ema_ - static_cast<float>(call_min_) > 100.0f) return true;
  const std::optional<double> s = slope();
  return s && *s > 10.0;
}

}  // namespace qorvat::wave
