/*
 * Tells whether a picture fits the pixel and byte caps at two bytes per sample, counting 64-bit
 * overflow as too large.
 */
#include "hespur/size_caps.hpp"

namespace hespur {

bool within_picture_caps(std::uint64_t width, std::uint64_t height, std::uint64_t channels) {
  std::uint64_t pixels = 0, samples = 0;
  if (__builtin_mul_overflow(width, height, &pixels) || pixels > kMaxPicturePixels) return false;
  if (__builtin_mul_overflow(pixels, channels, &samples)) return false;
  return samples <= kMaxDecodedSampleBytes / 2;
}

}  // namespace hespur
