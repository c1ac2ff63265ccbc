#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <cmath>

#include "farnu/convert.hpp"

namespace farnu {

namespace {

std::uint8_t srgb_byte(float v) {
  const float r = std::round(v * 255.0f);
  if (!(r > 0.0f)) return 0;
  if (r >= 255.0f) return 255;
  return static_cast<std::uint8_t>(r);
}

}  // namespace

std::expected<void, std::string> encode_srgb8_rows(std::span<std::uint8_t> out, std::span<const std::int32_t> samples,
                                                   std::uint32_t width, float gain, const Mat3& m, bool tone_curve) {
  if (width == 0) return std::unexpected(std::string("a rendering of width 0"));
  const std::size_t row = std::size_t{width} * 3;
  if (samples.size() % row != 0 || out.size() != samples.size()) {
    return std::unexpected(std::string("rendered samples do not fill whole rows of the output"));
  }
  const std::size_t rows = samples.size() / row;
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows), [&](const tbb::blocked_range<std::size_t>& part) {
    for (std::size_t y = part.begin(); y != part.end(); ++y) {
      const std::int32_t* in = samples.data() + y * row;
      std::uint8_t* o = out.data() + y * row;
      for (std::uint32_t x = 0; x < width; ++x) {
        const float r = static_cast<float>(in[3 * x]) * gain, g = static_cast<float>(in[3 * x + 1]) * gain,
                    b = static_cast<float>(in[3 * x + 2]) * gain;
        for (int k = 0; k < 3; ++k) {
          float v = (m[3 * k] * r + m[3 * k + 1] * g) + m[3 * k + 2] * b;
          v = std::min(std::max(v, 0.0f), 1.0f);
          if (tone_curve) v = shoulder(v);
          o[3 * x + k] = srgb_byte(srgb_encode(v));
        }
      }
    }
  });
  return {};
}

}  // namespace farnu
