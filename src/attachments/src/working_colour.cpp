/*
 * Turns 8-bit sRGB pixels into linear floats in the working colour space, scales such pictures and
 * prepares values for display. Scaling averages the samples it is given, so it belongs on linear
 * values, before the square-root encoding. Pictures are interleaved triples, row after row,
 * without padding.
 */
#include "qorvat/attachments/working_colour.hpp"

#include <algorithm>
#include <cmath>

namespace qorvat::attachments {
namespace {

std::array<float, 256> make_srgb_table() {
  std::array<float, 256> t{};
  for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = srgb_to_linear(static_cast<float>(i) / 255.0f);
  return t;
}

}  // namespace

float srgb_to_linear(float v) noexcept {
  // Near black the curve is a straight line, above it a power: 0 stays 0, 1 stays 1, and 0.5
  // becomes about 0.214.
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

std::vector<float> srgb8_to_working_linear(std::span<const std::uint8_t> rgb, std::uint64_t width,
                                           std::uint64_t height) {
  // Built at the first call and then shared; the language makes this initialisation thread-safe.
  static const std::array<float, 256> table = make_srgb_table();
  // A short buffer limits the count: 10 × 1 pixels with only 20 bytes give 6 pixels, and the 2
  // bytes left over are ignored.
  const std::size_t pixels = std::min<std::size_t>(width * height, rgb.size() / 3);
  std::vector<float> out(pixels * 3);
  const Mat3f& m = kSrgbToWorking;
  for (std::size_t i = 0; i < pixels; ++i) {
    const float r = table[rgb[3 * i]], g = table[rgb[3 * i + 1]], b = table[rgb[3 * i + 2]];
    float* o = out.data() + 3 * i;
    for (std::size_t row = 0; row < 3; ++row) {
      // The matrix can yield negative parts, which are cut to 0; there is no upper limit here.
      o[row] = std::max(0.0f, m[row][0] * r + m[row][1] * g + m[row][2] * b);
    }
  }
  return out;
}

std::vector<float> resample_area_average(std::span<const float> rgb, std::uint64_t sw, std::uint64_t sh,
                                         std::uint64_t dw, std::uint64_t dh) {
  // The input must hold at least sw * sh * 3 floats; neither this copy nor the loops below check
  // it.
  if (sw == dw && sh == dh) return std::vector<float>(rgb.begin(), rgb.begin() + static_cast<std::ptrdiff_t>(sw * sh * 3));
  std::vector<float> out(dw * dh * 3, 0.0f);
  // Column spans are the same for every row: work them out once.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> cols(dw);
  for (std::uint64_t x = 0; x < dw; ++x) {
    // From 5 columns to 2 the spans are 0–2 and 2–5, end excluded. From 2 to 4, max with x0 + 1
    // keeps a span from being empty, so source columns repeat: 0, 0, 1, 1.
    const std::uint64_t x0 = x * sw / dw;
    cols[x] = {x0, std::min(sw, std::max((x + 1) * sw / dw, x0 + 1))};
  }
  std::vector<double> sums(dw * 3);
  for (std::uint64_t y = 0; y < dh; ++y) {
    const std::uint64_t y0 = y * sh / dh, y1 = std::min(sh, std::max((y + 1) * sh / dh, y0 + 1));
    std::fill(sums.begin(), sums.end(), 0.0);
    for (std::uint64_t sy = y0; sy < y1; ++sy) {
      const float* row = rgb.data() + sy * sw * 3;
      for (std::uint64_t x = 0; x < dw; ++x) {
        double r = 0, g = 0, b = 0;
        for (std::uint64_t sx = cols[x].first; sx < cols[x].second; ++sx) {
          r += row[3 * sx];
          g += row[3 * sx + 1];
          b += row[3 * sx + 2];
        }
        sums[3 * x] += r;
        sums[3 * x + 1] += g;
        sums[3 * x + 2] += b;
      }
    }
    for (std::uint64_t x = 0; x < dw; ++x) {
      const std::uint64_t area = (y1 > y0 && cols[x].second > cols[x].first)
                                     ? (y1 - y0) * (cols[x].second - cols[x].first) : 0;
      // Only an empty source gives area 0; the output then keeps its zeros and no division takes
      // place.
      if (area == 0) continue;
      for (int c = 0; c < 3; ++c) out[(y * dw + x) * 3 + c] = static_cast<float>(sums[3 * x + c] / double(area));
    }
  }
  return out;
}

PixelSize display_target_size(std::uint64_t w, std::uint64_t h, std::uint64_t max_side) noexcept {
  if (w <= max_side && h <= max_side) return {w, h};
  // Rounds to nearest: 4000 × 3000 with a limit of 1024 gives 1024 × 768. A very thin picture
  // keeps a side of 1. w exceeds max_side here, so it is not 0.
  if (w >= h) return {max_side, std::max<std::uint64_t>(1, (h * max_side + w / 2) / w)};
  return {std::max<std::uint64_t>(1, (w * max_side + h / 2) / h), max_side};
}

// Works in place and limits to 0..1 first: 0.25 becomes 0.5, and 4 becomes 1.
void encode_square_roots(std::span<float> values) noexcept {
  // NaN fails every comparison and becomes 0 here.
  for (float& v : values) v = v > 0.0f ? std::sqrt(std::min(v, 1.0f)) : 0.0f;
}

// Adding 0.5 rounds to nearest, so 0.5 gives 128. Limiting before the cast keeps it in range; NaN
// fails the comparison and gives 0.
std::uint8_t display_byte(float v) noexcept {
  const float b = v * 255.0f + 0.5f;
  return b > 0.0f ? static_cast<std::uint8_t>(std::min(b, 255.0f)) : 0;
}

}  // namespace qorvat::attachments
