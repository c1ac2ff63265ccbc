#pragma once
// Motion on the call screen that looks random yet is the same on every frame
// drawn within one 1/128 s step.

#include <array>
#include <cstdint>
#include <span>

namespace qorvat::ui {

struct Jitter {
  float dx = 0, dy = 0;  // a point of the square [-1, 1]², turned by a random angle
  float w = 0;           // in [-1, 1)
  float z = 0;           // in [0, 1)
  friend bool operator==(const Jitter&, const Jitter&) = default;
};

// Four numbers from BLAKE3 of (seed, k, step) for k = 0..4, where step is
// t × 128 saturated to 64 bits (NaN gives 0).
Jitter seeded_jitter(std::span<const std::uint8_t, 32> seed, double t);

}  // namespace qorvat::ui
