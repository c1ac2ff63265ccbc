#pragma once
// Number conversions the painter and every widget use. A raw cast of a float
// outside the target's range is undefined in C++; these saturate instead and
// take NaN to 0. Sizes multiply in checked 64-bit arithmetic.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace vimra::paint {

// f32 to an integer type by truncation toward zero, saturating at the type's
// limits; NaN gives 0 (negative values give 0 for unsigned types).
template <std::integral T>
constexpr T trunc_sat(float v) noexcept {
  if (!(v == v)) return 0;
  // The lower limit is 0 or a power of two and the upper one is 2^digits: both exact.
  constexpr float lo = static_cast<float>(std::numeric_limits<T>::min());
  constexpr float hi = [] {
    float r = 1.0f;
    for (int i = 0; i < std::numeric_limits<T>::digits; ++i) r *= 2.0f;
    return r;
  }();
  if (v <= lo) return std::numeric_limits<T>::min();
  if (v >= hi) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

inline std::int64_t trunc_i64(float v) noexcept { return trunc_sat<std::int64_t>(v); }
inline std::int32_t trunc_i32(float v) noexcept { return trunc_sat<std::int32_t>(v); }
inline std::uint32_t trunc_u32(float v) noexcept { return trunc_sat<std::uint32_t>(v); }
inline std::uint8_t trunc_u8(float v) noexcept { return trunc_sat<std::uint8_t>(v); }
inline std::size_t trunc_size(float v) noexcept { return trunc_sat<std::size_t>(v); }

// Nearest integer with halves away from zero (2.5 gives 3, -2.5 gives -3),
// saturating; NaN gives 0.
template <std::integral T>
inline T round_sat(float v) noexcept {
  return trunc_sat<T>(std::round(v));
}

// Larger and smaller of two floats; a NaN operand is ignored (both NaN gives NaN).
constexpr float max_f32(float a, float b) noexcept {
  if (!(a == a)) return b;
  if (!(b == b)) return a;
  return a < b ? b : a;
}
constexpr float min_f32(float a, float b) noexcept {
  if (!(a == a)) return b;
  if (!(b == b)) return a;
  return b < a ? b : a;
}

// `v` limited to [lo, hi]; NaN gives lo.
constexpr float clamp_f32(float v, float lo, float hi) noexcept {
  if (!(v >= lo)) return lo;
  return v > hi ? hi : v;
}

// a × b, or nothing when the product does not fit in 64 bits.
constexpr std::optional<std::uint64_t> checked_mul(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// True when a buffer of `len` elements holds a w × h image.
constexpr bool holds_area(std::size_t len, std::uint64_t w, std::uint64_t h) noexcept {
  auto area = checked_mul(w, h);
  return area && *area <= len;
}

// a + b for signed 64-bit values, saturating at the limits.
constexpr std::int64_t add_sat(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return out;
}

// An unsigned size as a signed 64-bit value, saturating.
constexpr std::int64_t to_i64_sat(std::uint64_t v) noexcept {
  return v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
             ? std::numeric_limits<std::int64_t>::max()
             : static_cast<std::int64_t>(v);
}

// Widget positions and sizes truncated (NaN as 0) and held within ±2^40, far
// beyond any canvas, so that sums of a few of them cannot overflow.
inline constexpr std::int64_t kFarPixels = std::int64_t{1} << 40;
inline std::int64_t trunc_far(float v) noexcept {
  const std::int64_t t = trunc_i64(v);
  return t < -kFarPixels ? -kFarPixels : (t > kFarPixels ? kFarPixels : t);
}

}  // namespace vimra::paint
