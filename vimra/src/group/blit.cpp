/*
 * Blends a source image beneath the pixels a destination already holds: the destination keeps its
 * own colour and the source fills in according to the alpha still missing. blit_group_image clips
 * the image to the destination, then passes each row in chunks to the run function that kRuns
 * holds for the mode. Mode 0 adds the source as it is, with a fast path for blocks of pixels;
 * modes 1 to 7 first mix source and destination channels in blend_channel. group_pixel sends a
 * single pixel through the same functions, so both give the same result.
 */
#include "vimra/group/blit.hpp"

#include <algorithm>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/par/row_bands.hpp"

namespace vimra::group {
namespace {

constexpr std::size_t kChunk = 4096;

constexpr std::uint32_t channel(std::uint32_t px, int shift) { return (px >> shift) & 0xFF; }

template <int Mode>
constexpr std::uint32_t blend_channel(std::uint32_t s, std::uint32_t d) {
  // Products are divided by 256 rather than 255, so the ends are off by one: mode 2 turns 255 and
  // 255 into 254, and mode 1 turns 0 and 0 into 1. Mode 5 changes formula above s = 128: with d =
  // 100, s = 128 gives 100 and s = 129 gives 103.
  if constexpr (Mode == 1) return 255 - (((255 - s) * (255 - d)) >> 8);
  if constexpr (Mode == 2) return (s * d) >> 8;
  if constexpr (Mode == 3) return s + d > 255 ? s + d - 255 : 0;
  if constexpr (Mode == 4) return 255 - (s > d ? s - d : 0);
  if constexpr (Mode == 5) return s <= 128 ? (s * 2 * d) >> 8 : 255 - (((510 - 2 * d) * (255 - s)) >> 8);
  if constexpr (Mode == 6) return std::max(s, d);
  if constexpr (Mode == 7) return std::min(s, d);
  return 0;
}

template <int Mode>
constexpr std::uint32_t pixel(std::uint32_t d, std::uint32_t s) {
  // A shortcut that does not alter the result: alpha 255 leaves a weight of 1, and 255 * 1 >> 8 is
  // 0.
  if (paint::is_opaque(d)) return d;
  const std::uint32_t da = d >> 24;
  if constexpr (Mode == 0) {
    if (d == 0) return s;  // what the sums below give for an empty pixel
    // Counting from 256 lets an empty pixel take the source exactly. The alpha sum cannot pass
    // 255: da = 128 under a source alpha of 255 gives 128 + (255 * 128 >> 8) = 255.
    const std::uint32_t k = 256 - da;
    std::uint32_t out = (da + (((s >> 24) * k) >> 8)) << 24;
    for (int shift : {16, 8, 0}) out |= (channel(d, shift) + ((channel(s, shift) * k) >> 8)) << shift;
    return out;
  } else {
    // The source's share is its alpha scaled by what the destination leaves free: da = 128 and a
    // source alpha of 255 give w = 127.
    const std::uint32_t w = ((256 - da) * (s >> 24)) >> 8;
    std::uint32_t out = (da + w) << 24;
    for (int shift : {16, 8, 0}) {
      const std::uint32_t b = blend_channel<Mode>(channel(s, shift), channel(d, shift));
      out |= (channel(d, shift) + ((b * w) >> 8)) << shift;
    }
    return out;
  }
}

template <int Mode>
void blend_run(std::uint32_t* d, const std::uint32_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) d[i] = pixel<Mode>(d[i], s[i]);
}

// The normal mode's sums without the branches of pixel<0>: an opaque pixel
// (k = 1) adds nothing and an empty one (k = 256) takes the source as it is.
// Blue and red, then green and alpha, go through one product each: a channel
// times k stays under 2^16, and the sums (nine bits at most) land at the same
// bits as pixel<0>'s shifted sums.
void under_sums(std::uint32_t* d, const std::uint32_t* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t dp = d[i], sp = s[i];
    const std::uint32_t k = 256 - (dp >> 24);
    const std::uint32_t rb = (((sp & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
    const std::uint32_t ag = ((((sp >> 8) & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
    d[i] = ((dp & 0x00FF00FFu) + rb) | ((((dp >> 8) & 0x00FF00FFu) + ag) << 8);
  }
}

// Blocks of the destination with nothing in them take the source's pixels,
// wholly opaque blocks stay; the rest go through the sums.
template <>
void blend_run<0>(std::uint32_t* d, const std::uint32_t* s, std::size_t n) {
  constexpr std::size_t kBlock = 16;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    // `any` is 0 only if all 16 pixels are 0, while the alpha byte of `all` stays 255 only if each
    // pixel's alpha is 255.
    std::uint32_t any = 0, all = 0xFFFFFFFFu;
    for (std::size_t j = 0; j < kBlock; ++j) {
      any |= d[i + j];
      all &= d[i + j];
    }
    if (any == 0) {
      std::copy_n(s + i, kBlock, d + i);
    } else if (!paint::is_opaque(all | 0x00FFFFFFu)) {
      under_sums(d + i, s + i, kBlock);
    }
  }
  // The last 0 to 15 pixels, too few for a block.
  under_sums(d + i, s + i, n - i);
}

using RunFn = void (*)(std::uint32_t*, const std::uint32_t*, std::size_t);

// Indexed by mode, so the order matters; the array's size is also the limit for valid modes.
constexpr RunFn kRuns[] = {blend_run<0>, blend_run<1>, blend_run<2>, blend_run<3>,
                           blend_run<4>, blend_run<5>, blend_run<6>, blend_run<7>};

}  // namespace

std::uint32_t blended_channel(std::uint8_t mode, std::uint32_t s, std::uint32_t d) noexcept {
  s &= 0xFF;
  d &= 0xFF;
  switch (mode) {
    case 1: return blend_channel<1>(s, d);
    case 2: return blend_channel<2>(s, d);
    case 3: return blend_channel<3>(s, d);
    case 4: return blend_channel<4>(s, d);
    case 5: return blend_channel<5>(s, d);
    case 6: return blend_channel<6>(s, d);
    case 7: return blend_channel<7>(s, d);
    default: return 0;
  }
}

std::uint32_t group_pixel(std::uint8_t mode, std::uint32_t d, std::uint32_t s) noexcept {
  std::uint32_t out = d;
  // An unknown mode leaves the destination pixel as it was.
  if (mode < std::size(kRuns)) kRuns[mode](&out, &s, 1);
  return out;
}

void blit_group_image(std::span<const std::uint32_t> src, float x, float y, float w, float h,
                      std::uint8_t mode, std::span<std::uint32_t> dst, std::size_t dst_width,
                      std::size_t dst_height, const std::optional<paint::PixelRect>& clip) {
  if (src.empty()) return;
  const std::size_t iw = paint::trunc_size(w), ih = paint::trunc_size(h);
  const std::int64_t ix = paint::trunc_i64(x), iy = paint::trunc_i64(y);
  if (ih == 0 || mode >= std::size(kRuns)) return;
  // The pointer arithmetic below relies on both buffers holding their areas, so a size that fails
  // draws nothing. Source rows are iw pixels apart.
  if (!paint::holds_area(src.size(), iw, ih) || !paint::holds_area(dst.size(), dst_width, dst_height)) return;
  const paint::PixelRect whole{0, 0, dst_width, dst_height};
  const paint::PixelRect area = clip ? paint::intersect(*clip, whole) : whole;

  // iw fits in the source, so none of this overflows.
  using Wide = __int128;
  // For ix = -5, iw = 20 and a destination 10 wide, columns 0 to 9 are drawn, starting at source
  // column 5.
  const Wide left = std::max<Wide>(ix, 0);
  const Wide right = std::min<Wide>(Wide{ix} + iw, dst_width);
  if (right <= left) return;
  const Wide left_c = std::max<Wide>(area.min_x, left);
  const Wide right_c = std::min<Wide>(area.max_x, right);
  if (right_c <= left_c) return;

  // These are source rows: with iy = -3 and no clip, drawing starts at source row 3, which lands
  // on destination row 0.
  const Wide first_row = std::max<Wide>(0, Wide{area.min_y} - iy);
  const Wide end_row = std::min<Wide>(ih, Wide{area.max_y} - iy);
  const std::size_t span = static_cast<std::size_t>(right_c - left_c);
  const std::size_t src_col = static_cast<std::size_t>(left_c - ix);
  const std::size_t chunks = (span + kChunk - 1) / kChunk;
  const RunFn run = kRuns[mode];
  for (Wide i = first_row; i < end_row; ++i) {
    std::uint32_t* d = dst.data() + static_cast<std::size_t>(iy + i) * dst_width + static_cast<std::size_t>(left_c);
    const std::uint32_t* s = src.data() + static_cast<std::size_t>(i) * iw + src_col;
    // Chunks of a row touch separate pixels, so their order does not matter. A span of 10000 makes
    // three: 4096, 4096 and 1808.
    par::for_each_item(chunks, [&](std::size_t c) {
      const std::size_t at = c * kChunk;
      run(d + at, s + at, std::min(kChunk, span - at));
    });
  }
}

}  // namespace vimra::group
