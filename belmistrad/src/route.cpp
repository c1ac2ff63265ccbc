/*
 * Reads and writes the 5-bit digits of a key that choose a child at each index level, and bounds
 * the depth of a walk.
 */
#include "route.hpp"

#include "base/fatal.hpp"

namespace belmistrad {

std::uint8_t route_digit(const Key& key, std::uint32_t depth) {
  base::ensure(depth <= kMaxDepth, "route digit below the deepest level");
  std::uint32_t bit = 5 * depth;
  std::uint32_t b0 = key[bit / 8];
  std::uint32_t b1 = bit / 8 + 1 < key.size() ? key[bit / 8 + 1] : 0;
  // Depth 1 starts at bit 5, so bytes 07 C0 give 0x07C0 >> 6 = 31. At depth 51 the key's last bit
  // becomes the digit's top bit, worth 16.
  return static_cast<std::uint8_t>(((b0 << 8 | b1) >> (11 - bit % 8)) & 31);
}

Key with_route_digit(const Key& prefix, std::uint32_t depth, std::uint8_t digit) {
  Key out = prefix;
  for (std::uint32_t k = 0; k < 5; ++k) {
    std::uint32_t bit = 5 * depth + k;
    if (bit >= 256) break;
    std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
    if (digit & (0x10u >> k)) {
      out[bit / 8] |= mask;
    } else {
      out[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
  }
  return out;
}

VaultResult<void> check_depth(std::uint32_t depth) {
  if (depth > kMaxDepth) {
    return std::unexpected(VaultError::corrupt("index deeper than 51 levels"));
  }
  return {};
}

}  // namespace belmistrad
