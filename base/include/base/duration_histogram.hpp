#pragma once
// A fixed-size histogram of durations: adding one never allocates. Bins are
// 0.1 ms wide below 20 ms, 1 ms wide below 200 ms, 10 ms wide below 2 s, and
// one bin holds everything longer. Quantiles read back a bin's lower edge; the
// longest duration is kept exactly.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace base {

class DurationHistogram {
 public:
  static constexpr std::size_t kBins = 200 + 180 + 180 + 1;

  void add(std::chrono::nanoseconds d) noexcept;
  void clear() noexcept;

  std::uint64_t count() const noexcept { return count_; }
  std::chrono::nanoseconds max() const noexcept { return max_; }
  // The lower edge of the bin holding the value at rank ⌈per_mille × count ÷ 1000⌉
  // (at least 1); zero when empty. 500 is the median, 990 the 99th percentile.
  std::chrono::microseconds quantile(std::uint32_t per_mille) const noexcept;

  // The bin of `d`, and the lower edge of bin `i`.
  static std::size_t bin_of(std::chrono::nanoseconds d) noexcept;
  static std::chrono::microseconds lower_edge(std::size_t i) noexcept;

 private:
  std::array<std::uint32_t, kBins> bins_{};
  std::uint64_t count_ = 0;
  std::chrono::nanoseconds max_{0};
};

}  // namespace base
