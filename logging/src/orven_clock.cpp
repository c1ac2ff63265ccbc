/*
 * Subtracts 64-bit integers, clamping at the type's limits instead of overflowing.
 */
#include "logging/orven_clock.hpp"

#include <limits>

namespace logging {

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (!__builtin_sub_overflow(a, b, &out)) return out;
  // Subtracting a negative can overflow only upwards: max - (-1) gives max.
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

}  // namespace logging
