/*
 * Resizes a picture of interleaved RGB floats with a Lanczos filter, one axis at a time: first
 * down the columns into a buffer of source width and target height, then along the rows. For each
 * axis, taps_for works out beforehand which source positions feed an output position and with what
 * weights, so both passes only multiply and add.
 */
#include "qorvat/attachments/lanczos.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qorvat::attachments {

namespace {

constexpr float kSupport = 3.0f;

float sinc(float x) noexcept {
  // The limit at zero, where the division below would be 0/0.
  if (x == 0.0f) return 1.0f;
  const float px = std::numbers::pi_v<float> * x;
  return std::sin(px) / px;
}

// For each output position, the first source index and its normalised weights.
struct Taps {
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> count;
  std::vector<float> weights;  // `width` per output, zero-padded
  std::size_t width = 0;
};

// When shrinking, the kernel is stretched by the scale so that it spans the source samples between
// outputs; when enlarging it keeps its reach of 3. From 8 to 4: scale 2, support 6, width 13;
// output 0 has its centre at 1, so lo is 0, hi is 7 and it gets 7 taps.
Taps taps_for(std::uint32_t src, std::uint32_t dst) {
  const double scale = static_cast<double>(src) / dst;
  const double stretch = std::max(scale, 1.0);
  const double support = kSupport * stretch;
  Taps t;
  t.width = static_cast<std::size_t>(std::ceil(support)) * 2 + 1;
  t.first.resize(dst);
  t.count.resize(dst);
  t.weights.assign(t.width * dst, 0.0f);
  for (std::uint32_t i = 0; i < dst; ++i) {
    const double centre = (i + 0.5) * scale;
    const auto lo = static_cast<std::int64_t>(std::max(0.0, std::floor(centre - support)));
    const auto hi = static_cast<std::int64_t>(std::min<double>(src, std::ceil(centre + support)));
    float* w = t.weights.data() + t.width * i;
    double sum = 0.0;
    std::size_t n = 0;
    for (std::int64_t j = lo; j < hi && n < t.width; ++j, ++n) {
      w[n] = lanczos3(static_cast<float>((j + 0.5 - centre) / stretch));
      sum += w[n];
    }
    // Taps are cut off at the picture's edges, so the raw weights need not add up to 1; dividing
    // by the sum keeps a flat colour flat.
    if (sum != 0.0) {
      for (std::size_t k = 0; k < n; ++k) w[k] = static_cast<float>(w[k] / sum);
    }
    t.first[i] = static_cast<std::uint32_t>(lo);
    t.count[i] = static_cast<std::uint32_t>(n);
  }
  return t;
}

}  // namespace

float lanczos3(float x) noexcept {
  x = std::fabs(x);
  if (x >= kSupport) return 0.0f;
  return sinc(x) * sinc(x / kSupport);
}

// The kernel has negative lobes, so results can fall outside the input's range, and they are
// returned unclamped.
std::expected<std::vector<float>, std::string> resample_lanczos3(std::span<const float> rgb, std::uint32_t sw,
                                                                 std::uint32_t sh, std::uint32_t dw, std::uint32_t dh) {
  // Dividing instead of multiplying the sides avoids overflow, and the tests for zero must come
  // before it.
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0 || rgb.size() / 3 / sw < sh) return std::unexpected(std::string("empty picture"));
  const std::size_t src_row = std::size_t{sw} * 3;
  // Columns: each source row is read once and added, weighted, into the few output
  // rows whose taps cover it, which stay in the cache while the source streams by.
  const Taps v = taps_for(sh, dh);
  // The taps turned round: for each source row, the output rows it feeds and the weight for each.
  std::vector<std::vector<std::pair<std::uint32_t, float>>> users(sh);
  for (std::uint32_t y = 0; y < dh; ++y) {
    for (std::uint32_t k = 0; k < v.count[y]; ++k) users[v.first[y] + k].emplace_back(y, v.weights[v.width * y + k]);
  }
  std::vector<float> mid(src_row * dh, 0.0f);
  for (std::uint32_t j = 0; j < sh; ++j) {
    const float* in = rgb.data() + src_row * j;
    for (const auto& [y, wk] : users[j]) {
      float* out = mid.data() + src_row * y;
      for (std::size_t x = 0; x < src_row; ++x) out[x] += wk * in[x];
    }
  }
  // Rows.
  const Taps h = taps_for(sw, dw);
  std::vector<float> out(std::size_t{dw} * dh * 3, 0.0f);
  for (std::uint32_t y = 0; y < dh; ++y) {
    const float* in = mid.data() + src_row * y;
    float* o = out.data() + std::size_t{dw} * 3 * y;
    for (std::uint32_t x = 0; x < dw; ++x) {
      const float* w = h.weights.data() + h.width * x;
      const float* px = in + std::size_t{h.first[x]} * 3;
      float r = 0, g = 0, b = 0;
      for (std::uint32_t k = 0; k < h.count[x]; ++k) {
        r += w[k] * px[3 * k];
        g += w[k] * px[3 * k + 1];
        b += w[k] * px[3 * k + 2];
      }
      o[3 * x] = r;
      o[3 * x + 1] = g;
      o[3 * x + 2] = b;
    }
  }
  return out;
}

}  // namespace qorvat::attachments
