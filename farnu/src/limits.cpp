/*
 * Refuses a picture whose pixel count or decoded byte size is over a fixed limit, with a text that
 * names that limit.
 */
#include "farnu/limits.hpp"

#include "base/format.hpp"

namespace farnu {

std::expected<void, std::string> check_picture_size(std::uint64_t width, std::uint64_t height,
                                                    std::uint64_t bytes_per_pixel) {
  std::uint64_t pixels = 0;
  // Overflow is tested first: 2^32 by 2^32 would wrap to 0 pixels and pass the comparison.
  if (__builtin_mul_overflow(width, height, &pixels) || pixels > kMaxPicturePixels) {
    return std::unexpected(base::format("{}×{} picture exceeds the limit of {} pixels", width, height,
                                        kMaxPicturePixels));
  }
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(pixels, bytes_per_pixel, &bytes) || bytes > kMaxDecodedSampleBytes) {
    return std::unexpected(base::format("{}×{} picture exceeds the limit of {} MiB of decoded samples", width,
                                        height, kMaxDecodedSampleBytes >> 20));
  }
  return {};
}

}  // namespace farnu
