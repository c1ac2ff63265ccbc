#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <array>
#include <bit>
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

// Entry b: the smallest linear value in 0..1 whose encoding rounds to byte b or
// more. The encoding rises with its input over every float of 0..1, so the byte
// of v is the last entry not above v, exactly the byte the curve gives.
const std::array<float, 256>& srgb_byte_thresholds() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> t{};
    auto of = [](std::uint32_t bits) { return std::bit_cast<float>(bits); };
    constexpr std::uint32_t kOne = 0x3F800000;  // 1.0f; floats of 0..1 in order of their bits
    for (int b = 1; b < 256; ++b) {
      std::uint32_t lo = 0, hi = kOne;  // byte(lo) < b <= byte(hi)
      while (hi - lo > 1) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        (srgb_byte(srgb_encode(of(mid))) >= b ? hi : lo) = mid;
      }
      t[static_cast<std::size_t>(b)] = of(hi);
    }
    return t;
  }();
  return table;
}

// The byte of linear v in 0..1 (not a number gives 0) by a search of the thresholds.
inline std::uint8_t srgb8(float v, const std::array<float, 256>& t) {
  std::size_t i = 0;
  for (std::size_t step = 128; step != 0; step >>= 1) {
    if (t[i + step] <= v) i += step;
  }
  return static_cast<std::uint8_t>(i);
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
  const std::array<float, 256>& thresholds = srgb_byte_thresholds();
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
          o[3 * x + k] = srgb8(v, thresholds);
        }
      }
    }
  });
  return {};
}

}  // namespace farnu
