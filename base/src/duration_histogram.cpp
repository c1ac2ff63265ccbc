/*
 * Counts durations in bins that widen as the durations grow, and estimates quantiles from the
 * counts. add picks the bin with bin_of, and quantile turns a bin back into time with lower_edge,
 * so both must read the same band table.
 */
#include "base/duration_histogram.hpp"

#include <algorithm>

namespace base {
namespace {

// Each band: its first bin, its lower edge and its bin width, in microseconds.
struct Band {
  std::size_t first;
  std::int64_t from_us;
  std::int64_t width_us;
};
// Each band must start where the previous one ends: 20,000 / 100 is bin 200, and 200 + 180,000 /
// 1,000 is bin 380.
constexpr std::array<Band, 3> kBands = {{{0, 0, 100}, {200, 20'000, 1'000}, {380, 200'000, 10'000}}};
constexpr std::int64_t kTopUs = 2'000'000;

}  // namespace

std::size_t DurationHistogram::bin_of(std::chrono::nanoseconds d) noexcept {
  const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  if (us <= 0) return 0;
  if (us >= kTopUs) return kBins - 1;
  const Band* band = &kBands[0];
  for (const Band& b : kBands) {
    if (us >= b.from_us) band = &b;
  }
  // For 25,300 µs the second band applies: 200 + 5,300 / 1,000 is bin 205, whose lower edge is
  // 25,000 µs.
  return band->first + static_cast<std::size_t>((us - band->from_us) / band->width_us);
}

std::chrono::microseconds DurationHistogram::lower_edge(std::size_t i) noexcept {
  if (i >= kBins - 1) return std::chrono::microseconds(kTopUs);
  const Band* band = &kBands[0];
  for (const Band& b : kBands) {
    if (i >= b.first) band = &b;
  }
  return std::chrono::microseconds(band->from_us + static_cast<std::int64_t>(i - band->first) * band->width_us);
}

void DurationHistogram::add(std::chrono::nanoseconds d) noexcept {
  if (d < std::chrono::nanoseconds::zero()) d = std::chrono::nanoseconds::zero();
  std::uint32_t& bin = bins_[bin_of(d)];
  // A full bin stays at its maximum instead of wrapping to zero, while count_ goes on.
  if (bin != UINT32_MAX) ++bin;
  ++count_;
  max_ = std::max(max_, d);
}

void DurationHistogram::clear() noexcept {
  bins_.fill(0);
  count_ = 0;
  max_ = std::chrono::nanoseconds::zero();
}

std::chrono::microseconds DurationHistogram::quantile(std::uint32_t per_mille) const noexcept {
  if (count_ == 0) return std::chrono::microseconds::zero();
  const std::uint64_t pm = std::min<std::uint32_t>(per_mille, 1000);
  // The rank is rounded up and is at least 1: 500 per mille of 5 samples gives 3, the middle one.
  const std::uint64_t rank = std::max<std::uint64_t>((pm * count_ + 999) / 1000, 1);
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < kBins; ++i) {
    seen += bins_[i];
    if (seen >= rank) return lower_edge(i);
  }
  // Reached when full bins hold fewer counts than count_ says.
  return lower_edge(kBins - 1);
}

}  // namespace base
