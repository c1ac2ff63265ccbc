#pragma once
// The band split of a live trace: four pairs of running sums over 2, 4, 16 and
// 64 samples (each pair a box filter run twice) that give a low, a middle and
// a high band for every sample, with constant work and no multiplications.

#include <array>
#include <cstdint>

namespace qorvat::wave {

// A fresh filter is value-initialised; it owns nothing beyond its sums.
struct WaveBandFilter {
  // Rings of lengths 2, 2, 4, 4, 16, 16, 64, 64, each with its running total.
  std::array<std::int64_t, 2> r1{}, r2{};
  std::array<std::int64_t, 4> r3{}, r4{};
  std::array<std::int64_t, 16> r5{}, r6{};
  std::array<std::int64_t, 64> r7{}, r8{};
  std::array<std::int64_t, 8> total{};
  std::uint64_t step = 0;
};

struct Bands {
  std::int64_t low = 0;
  std::int64_t mid = 0;
  std::int64_t high = 0;
};

namespace detail {
template <std::size_t N>
inline std::int64_t box(std::array<std::int64_t, N>& ring, std::int64_t& total, std::uint64_t step, std::int64_t in) {
  std::int64_t& slot = ring[step & (N - 1)];
  total += in - slot;
  slot = in;
  return total;
}
}  // namespace detail

// One sample in; the three bands out. Shifts are arithmetic.
inline Bands wave_band_split(WaveBandFilter& s, std::int64_t x) {
  const std::uint64_t n = s.step++;
  const std::int64_t s1 = detail::box(s.r1, s.total[0], n, x);
  const std::int64_t s2 = detail::box(s.r2, s.total[1], n, s1);
  const std::int64_t s3 = detail::box(s.r3, s.total[2], n, x);
  const std::int64_t s4 = detail::box(s.r4, s.total[3], n, s3);
  const std::int64_t s5 = detail::box(s.r5, s.total[4], n, x);
  const std::int64_t s6 = detail::box(s.r6, s.total[5], n, s5);
  const std::int64_t s7 = detail::box(s.r7, s.total[6], n, x);
  const std::int64_t s8 = detail::box(s.r8, s.total[7], n, s7);
  return {s8 >> 12, (s4 >> 4) - (s6 >> 8), x - (s2 >> 2)};
}

}  // namespace qorvat::wave
