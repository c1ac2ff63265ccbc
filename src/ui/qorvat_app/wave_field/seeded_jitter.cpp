/*
 * Turns a 32-byte seed and a time into four repeatable floats by hashing the seed, a draw index
 * and the time's 1/128 step with BLAKE3. No state is kept, so the same seed and step give the same
 * result in any call order.
 */
#include "qorvat/ui/qorvat_app/wave_field/seeded_jitter.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

#include "primitives/blake3.hpp"

namespace qorvat::ui {
namespace {

// NaN and out-of-range values are dealt with first, because casting them to an integer is
// undefined behaviour.
std::int64_t step_of(double t) {
  const double s = t * 128.0;
  if (std::isnan(s)) return 0;
  if (s >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (s <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(s);
}

}  // namespace

Jitter seeded_jitter(std::span<const std::uint8_t, 32> seed, double t) {
  const auto step = static_cast<std::uint64_t>(step_of(t));
  std::array<std::uint8_t, 41> message{};
  std::memcpy(message.data(), seed.data(), 32);
  // The step goes in little-endian after the draw index at byte 32.
  for (int i = 0; i < 8; ++i) message[33 + i] = static_cast<std::uint8_t>(step >> (8 * i));
  std::array<double, 5> u{};
  for (std::uint8_t k = 0; k < 5; ++k) {
    message[32] = k;
    const auto digest = primitives::blake3(base::ByteView(message.data(), message.size()));
    std::uint64_t h = 0;
    for (int i = 0; i < 8; ++i) h |= static_cast<std::uint64_t>(digest[i]) << (8 * i);
    u[k] = static_cast<double>(h) * 0x1.0p-64;
  }
  // A point of the square from −1 to 1, turned about its centre by theta.
  const double p = 2.0 * u[0] - 1.0, q = 2.0 * u[1] - 1.0;
  const float theta = static_cast<float>(2.0 * std::numbers::pi * u[3]);
  const double c = std::cos(theta), s = std::sin(theta);
  return {static_cast<float>(p * c - q * s), static_cast<float>(p * s + q * c), static_cast<float>(2.0 * u[2] - 1.0),
          static_cast<float>(u[4])};
}

}  // namespace qorvat::ui
