#include "farnu/display_mapping.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/fatal.hpp"

namespace farnu {

namespace {

std::uint8_t encode(std::uint32_t i) {
  const float v = 255.0f * std::sqrt(static_cast<float>(i) / 65535.0f);
  return static_cast<std::uint8_t>(std::min(std::max(v, 0.0f), 255.0f));
}

// 2^ev in 16.16, halves away from zero; NaN gives 0, overflow the largest value.
std::int64_t exposure_gain(float ev) {
  const double g = std::round(std::exp2(static_cast<double>(ev)) * 65536.0);
  if (std::isnan(g)) return 0;
  if (g >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(g);
}

std::int64_t clamp_u16(std::int64_t v) { return v <= 0 ? 0 : v >= 65535 ? 65535 : v; }

}  // namespace

std::uint16_t shoulder_curve(std::uint32_t i) {
  const std::int64_t x = i;
  const std::int64_t cube = static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * i * i) >> 32);
  const std::int64_t v = (3 * x - cube) / 2;  // non-negative for i below 2^17
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

const std::array<std::uint8_t, 65536>& encode_table() {
  static const auto table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (std::uint32_t i = 0; i < t.size(); ++i) t[i] = encode(i);
    return t;
  }();
  return table;
}

const std::array<std::uint8_t, 65536>& shoulder_encode_table() {
  static const auto table = [] {
    std::array<std::uint8_t, 65536> t{};
    for (std::uint32_t i = 0; i < t.size(); ++i) t[i] = encode(shoulder_curve(i));
    return t;
  }();
  return table;
}

const std::array<std::uint32_t, 65536>& display_table() {
  static const auto table = [] {
    const auto& e = encode_table();
    std::array<std::uint32_t, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = 255u - e[i];
    return t;
  }();
  return table;
}

const std::array<std::uint32_t, 65536>& shoulder_display_table() {
  static const auto table = [] {
    const auto& e = shoulder_encode_table();
    std::array<std::uint32_t, 65536> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = 255u - e[i];
    return t;
  }();
  return table;
}

std::vector<std::uint32_t> render_display_pixels(const std::vector<std::int32_t>& samples, float exposure_ev,
                                                 bool clip, bool hdr, const std::optional<PixelOverlay>& overlay) {
  const std::uint32_t* table = hdr ? shoulder_display_table().data() : display_table().data();
  const std::uint32_t* plain = display_table().data();
  const std::int64_t gain = exposure_gain(exposure_ev);
  const std::size_t pixels = samples.size() / 3;
  std::vector<std::uint32_t> out(pixels);
  const PixelOverlay* ov = overlay ? &*overlay : nullptr;
  if (ov) {
    std::uint64_t covered = 0;
    base::ensure(!__builtin_mul_overflow(ov->w, ov->h, &covered) && ov->triples.size() >= covered,
                 "render_display_pixels: the overlay holds fewer triples than its rectangle");
  }
  const std::uint64_t width = ov && ov->image_width != 0 ? ov->image_width : 1;
  const std::int32_t* in = samples.data();

  auto plain_channel = [&](std::int32_t s) -> std::uint32_t {
    std::int64_t v = (static_cast<std::int64_t>(s) * gain) >> 16;
    if (clip) {
      if (v >= 65535) v = 0;
      else if (v < 0) v = 65535;
    } else {
      v = clamp_u16(v);
    }
    return table[v];
  };
  auto overlay_channel = [&](std::int32_t s, std::uint16_t add) -> std::uint32_t {
    std::int64_t v = clamp_u16((static_cast<std::int64_t>(s) * gain) >> 16);
    if (hdr) v = shoulder_curve(static_cast<std::uint32_t>(v));
    return plain[std::min<std::int64_t>(v + add, 65535)];
  };

  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, 4096), [&](const tbb::blocked_range<std::size_t>& part) {
    for (std::size_t k = part.begin(); k != part.end(); ++k) {
      const std::int32_t r = in[3 * k], g = in[3 * k + 1], b = in[3 * k + 2];
      if (ov) {
        const std::uint64_t x = k % width, y = k / width;
        if (x >= ov->x0 && x - ov->x0 < ov->w && y >= ov->y0 && y - ov->y0 < ov->h) {
          const auto& t = ov->triples[(x - ov->x0) + ov->w * (y - ov->y0)];
          if (t[0] != 0 || t[1] != 0 || t[2] != 0) {
            out[k] = 0xFF000000u | overlay_channel(r, t[0]) << 16 | overlay_channel(g, t[1]) << 8 |
                     overlay_channel(b, t[2]);
            continue;
          }
        }
      }
      out[k] = 0xFF000000u | plain_channel(r) << 16 | plain_channel(g) << 8 | plain_channel(b);
    }
  });
  return out;
}

}  // namespace farnu
