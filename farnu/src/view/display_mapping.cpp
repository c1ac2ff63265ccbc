/*
 * Maps interleaved three-channel integer samples to packed 32-bit pixels with a full top byte.
 * Each channel is multiplied by a fixed-point exposure gain, brought into 0 to 65535 and looked up
 * in a table that is built once and then shared. render_display_pixels spreads the work over tbb
 * ranges that write separate output entries, so they need no lock. Inside each range the plain
 * mapping runs first and the overlay pixels are then written over it.
 */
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
  // Square-root encoding with the fraction dropped: 16384 is about a quarter of the range, its
  // root about a half, and the result is 127.
  const float v = 255.0f * std::sqrt(static_cast<float>(i) / 65535.0f);
  return static_cast<std::uint8_t>(std::min(std::max(v, 0.0f), 255.0f));
}

// 2^ev in 16.16, halves away from zero; NaN gives 0, overflow the largest value.
std::int64_t exposure_gain(float ev) {
  // The gain carries 16 fraction bits: ev 0 gives 65536, ev 1 gives 131072 and ev -1 gives 32768.
  const double g = std::round(std::exp2(static_cast<double>(ev)) * 65536.0);
  if (std::isnan(g)) return 0;
  // As a double this constant is 2^63, the first value that no longer fits, hence the >= before
  // the cast.
  if (g >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(g);
}

std::int64_t clamp_u16(std::int64_t v) { return v <= 0 ? 0 : v >= 65535 ? 65535 : v; }

// The plain mapping of pixels begin..end; overlay pixels are written over it after.
template <bool kClip>
void map_plain_pixels(const std::int32_t* in, std::uint32_t* out, std::size_t begin, std::size_t end,
                      std::int64_t gain, const std::uint32_t* table) {
  auto channel = [&](std::int32_t s) -> std::uint32_t {
    // The shift removes the gain's fraction bits: sample 1000 at ev 1 is 1000 * 131072 >> 16 =
    // 2000.
    std::int64_t v = (static_cast<std::int64_t>(s) * gain) >> 16;
    // The choice is made at compile time, so the pixel loop carries no test for it. Both branches
    // must leave v in 0 to 65535, as it indexes the table unchecked.
    if constexpr (kClip) {
      // Clipped highlights show black and clipped shadows white.
      v = v >= 65535 ? 0 : v < 0 ? 65535 : v;
    } else {
      v = clamp_u16(v);
    }
    return table[v];
  };
  for (std::size_t k = begin; k != end; ++k) {
    out[k] = 0xFF000000u | channel(in[3 * k]) << 16 | channel(in[3 * k + 1]) << 8 | channel(in[3 * k + 2]);
  }
}

}  // namespace

std::uint16_t shoulder_curve(std::uint32_t i) {
  const std::int64_t x = i;
  const std::int64_t cube = static_cast<std::int64_t>((static_cast<std::uint64_t>(i) * i * i) >> 32);
  const std::int64_t v = (3 * x - cube) / 2;  // non-negative for i below 2^17
  // The clamp matters at the top: for 65535 the cube term is 65533, so v is (196605 - 65533) / 2 =
  // 65536, one too many for 16 bits. For 32768 the result is 45056.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535));
}

const std::array<std::uint8_t, 65536>& encode_table() {
  // A function-local static is initialised once even when threads arrive together; later calls
  // return the finished table.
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
  // The overlay path applies the shoulder itself before adding, so it looks up the table without
  // one; using `table` would apply the curve twice.
  const std::uint32_t* plain = display_table().data();
  const std::int64_t gain = exposure_gain(exposure_ev);
  // One or two samples left over at the end are ignored.
  const std::size_t pixels = samples.size() / 3;
  std::vector<std::uint32_t> out(pixels);
  const PixelOverlay* ov = overlay ? &*overlay : nullptr;
  if (ov) {
    std::uint64_t covered = 0;
    // Checked once here because overlay_at indexes the triples without a test; the overflow check
    // stops a wrapped product from passing.
    base::ensure(!__builtin_mul_overflow(ov->w, ov->h, &covered) && ov->triples.size() >= covered,
                 "render_display_pixels: the overlay holds fewer triples than its rectangle");
  }
  // A zero image width would divide by zero in overlay_at, so 1 is used.
  const std::uint64_t width = ov && ov->image_width != 0 ? ov->image_width : 1;
  const std::int32_t* in = samples.data();
  std::uint32_t* dst = out.data();

  auto overlay_channel = [&](std::int32_t s, std::uint16_t add) -> std::uint32_t {
    std::int64_t v = clamp_u16((static_cast<std::int64_t>(s) * gain) >> 16);
    if (hdr) v = shoulder_curve(static_cast<std::uint32_t>(v));
    // The addition can pass the table's end, as 65000 + 1000 does, so the sum is capped.
    return plain[std::min<std::int64_t>(v + add, 65535)];
  };
  // The overlay's triple for pixel k, or none when k is a plain pixel.
  auto overlay_at = [&](std::size_t k) -> const std::array<std::uint16_t, 3>* {
    const std::uint64_t x = k % width, y = k / width;
    // The x0 and y0 comparisons come first because the unsigned subtractions would wrap for pixels
    // left of or above the rectangle. With width 1000, pixel 2503 is x 503, y 2.
    if (x < ov->x0 || x - ov->x0 >= ov->w || y < ov->y0 || y - ov->y0 >= ov->h) return nullptr;
    const auto& t = ov->triples[(x - ov->x0) + ov->w * (y - ov->y0)];
    return t[0] != 0 || t[1] != 0 || t[2] != 0 ? &t : nullptr;
  };

  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, 4096), [&](const tbb::blocked_range<std::size_t>& part) {
    if (clip) {
      map_plain_pixels<true>(in, dst, part.begin(), part.end(), gain, table);
    } else {
      map_plain_pixels<false>(in, dst, part.begin(), part.end(), gain, table);
    }
    if (!ov) return;
    for (std::size_t k = part.begin(); k != part.end(); ++k) {
      if (const auto* t = overlay_at(k)) {
        // Computed anew from the samples and not from the plain result, so clip marking does not
        // show on overlay pixels.
        dst[k] = 0xFF000000u | overlay_channel(in[3 * k], (*t)[0]) << 16 | overlay_channel(in[3 * k + 1], (*t)[1]) << 8 |
                 overlay_channel(in[3 * k + 2], (*t)[2]);
      }
    }
  });
  return out;
}

}  // namespace farnu
