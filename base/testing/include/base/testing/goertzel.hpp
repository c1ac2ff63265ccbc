#pragma once
// The power of one frequency in a run of samples (the Goertzel recurrence):
// what tests of sound ask of audio that went through a codec or a call.

#include <cmath>
#include <numbers>
#include <span>

namespace base::testing {

inline double goertzel(std::span<const float> x, double hz, double rate = 48'000.0) {
  const double w = 2 * std::numbers::pi * hz / rate;
  double s1 = 0, s2 = 0;
  for (float v : x) {
    const double s = v + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  return s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
}

}  // namespace base::testing
