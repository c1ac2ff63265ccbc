/*
 * Turns the painted source buffer into the pixels of the backing buffer, and shifts or wraps pixel
 * blocks in place. Compositing clips the source rectangle against both buffers, then takes either
 * a plain diagnostic path or the row-band path, which finalizes spans and applies the optional
 * opacity and tint afterwards. Finalizing inverts the stored colour channels and scales them by
 * alpha times coverage. The scrolling and rotating helpers are independent of that path.
 */
#include "vimra/paint/finalize.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/fatal.hpp"
#include "vimra/par/row_bands.hpp"

namespace vimra::paint {
namespace {

// finalize_pixel for four pixels in the compiler's generic vectors. Each product
// is taken in 16-bit lanes, where the baseline instruction set multiplies eight
// at once (left to itself the compiler widens them to 32-bit multiplies, which
// it must emulate there): a pixel's low and high 16-bit halves hold G:B and A:R,
// so one multiply by the pair (k, k) scales B and R, another G (and a discarded A).
using U32x4 = std::uint32_t __attribute__((vector_size(16)));
using U16x8 = std::uint16_t __attribute__((vector_size(16)));
using U8x8 = std::uint8_t __attribute__((vector_size(8)));

inline U32x4 finalize4(U32x4 p, U32x4 m, bool skip_premult) noexcept {
  // p >> 24 and m sit in the low halves, zeros in the high ones.
  const U32x4 a = reinterpret_cast<U32x4>(reinterpret_cast<U16x8>(p >> 24) * reinterpret_cast<U16x8>(m)) >> 8;
  // A factor of 256 followed by the shift by 8 leaves a channel as it was. The largest product,
  // 255 * 256 = 65280, still fits a 16-bit lane. Alpha is scaled by coverage in either case.
  const U32x4 k = skip_premult ? U32x4{} + (256u | 256u << 16) : a | a << 16;
  // Colour channels are stored inverted, so they are flipped back before scaling. The flipped
  // alpha byte is discarded and a is used in its place.
  const U16x8 c = reinterpret_cast<U16x8>(~p);
  const U16x8 kk = reinterpret_cast<U16x8>(k);
  const U32x4 br = reinterpret_cast<U32x4>(((c & 0xFF) * kk) >> 8);
  // The high lane of each pixel holds the scaled alpha byte here; the mask drops it so that it
  // can't spill into the result.
  const U32x4 g = reinterpret_cast<U32x4>(((c >> 8) * kk) >> 8) & 0xFF;
  return br | g << 8 | a << 24;
}

std::uint32_t opaque_stored(std::uint32_t p) noexcept { return 0xFF000000u | (~p & 0xFFFFFFu); }

// Shows alpha times coverage as an opaque grey, with the same rounding as finalize4: 255 and 128
// give 127.
std::uint32_t grey_coverage(std::uint32_t p, std::uint8_t m) noexcept {
  const std::uint32_t g = (std::uint32_t{m} * (p >> 24)) >> 8;
  return 0xFF000000u | g << 16 | g << 8 | g;
}

}  // namespace

// Works through eight pixels per step and hands the last n % 8 to finalize_pixel, so both must
// compute the same result or span ends would differ visibly. The output must not overlap either
// input, as __restrict promises.
void finalize_span(const std::uint32_t* __restrict src, const std::uint8_t* __restrict mask,
                   std::uint32_t* __restrict out, std::size_t n, bool skip_premult) noexcept {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    U32x4 p0, p1;
    U8x8 m8;
    // Copying through memcpy lets the spans start at addresses that aren't aligned for the vector
    // types.
    std::memcpy(&p0, src + i, sizeof p0);
    std::memcpy(&p1, src + i + 4, sizeof p1);
    std::memcpy(&m8, mask + i, sizeof m8);
    // The eight coverage bytes widened to 32-bit lanes by interleaving with
    // zeros, twice; the byte order decides which of each pair is the low half.
    constexpr bool kLittle = std::endian::native == std::endian::little;
    const U16x8 m16 = reinterpret_cast<U16x8>(__builtin_shufflevector(
        kLittle ? m8 : U8x8{}, kLittle ? U8x8{} : m8, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15));
    const U16x8 lo = kLittle ? m16 : U16x8{}, hi = kLittle ? U16x8{} : m16;
    const U32x4 m0 = reinterpret_cast<U32x4>(__builtin_shufflevector(lo, hi, 0, 8, 1, 9, 2, 10, 3, 11));
    const U32x4 m1 = reinterpret_cast<U32x4>(__builtin_shufflevector(lo, hi, 4, 12, 5, 13, 6, 14, 7, 15));
    const U32x4 q0 = finalize4(p0, m0, skip_premult);
    const U32x4 q1 = finalize4(p1, m1, skip_premult);
    std::memcpy(out + i, &q0, sizeof q0);
    std::memcpy(out + i + 4, &q1, sizeof q1);
  }
  for (; i < n; ++i) out[i] = finalize_pixel(src[i], mask[i], skip_premult);
}

// Source pixel (x, y) lands on backing pixel (x + ox, y + oy). Everything outside the overlap of
// the rectangle, the source and the backing is left untouched.
void composite(const CompositeSource& source, std::int32_t ox, std::int32_t oy,
               std::span<std::uint32_t> backing, std::size_t backing_width, bool full,
               const CompositeModes& modes) {
  const PixelRect& r = source.rect;
  if (r.empty() || backing_width == 0) return;
  const std::uint64_t area = std::uint64_t{source.width} * source.height;
  base::ensure(source.pixels.size() >= area, "composite: source shorter than its size");
  base::ensure(source.mask.size() >= area, "composite: mask shorter than its source");
  const std::int64_t W = static_cast<std::int64_t>(backing_width);
  // The division rounds down, so an incomplete last row isn't written.
  const std::int64_t H = static_cast<std::int64_t>(backing.size() / backing_width);
  // Capping the bounds keeps the conversion to signed values in range, even for a rectangle with
  // huge limits.
  const std::int64_t x0 = static_cast<std::int64_t>(std::min<std::size_t>(r.min_x, INT64_MAX / 4));
  const std::int64_t x1 = static_cast<std::int64_t>(std::min<std::size_t>(r.max_x, INT64_MAX / 4));
  const std::int64_t y0 = static_cast<std::int64_t>(std::min<std::size_t>(r.min_y, INT64_MAX / 4));
  const std::int64_t y1 = static_cast<std::int64_t>(std::min<std::size_t>(r.max_y, INT64_MAX / 4));
  // A negative offset skips the source columns that fall left of the backing: ox = -10 starts at
  // column 10.
  const std::int64_t xs = std::max<std::int64_t>(x0, ox < 0 ? -std::int64_t{ox} : 0);
  // With a backing width of 100, ox = 30 and a source 80 wide, the span ends at source column 70.
  const std::int64_t xe = std::min({x1, std::max<std::int64_t>(0, W - ox),
                                    static_cast<std::int64_t>(source.width)});
  const std::int64_t ys = std::max<std::int64_t>(y0, oy < 0 ? -std::int64_t{oy} : 0);
  const std::int64_t ye = std::min({y1, std::max<std::int64_t>(0, H - oy),
                                    static_cast<std::int64_t>(source.height)});
  if (xs >= xe || ys >= ye) return;
  const std::size_t n = static_cast<std::size_t>(xe - xs);
  const std::size_t sw = source.width;
  const std::uint32_t* src = source.pixels.data();
  const std::uint8_t* mask = source.mask.data();
  // Source row of backing row y, and the span's first source index in it.
  auto source_at = [&](std::size_t y) {
    return static_cast<std::size_t>(static_cast<std::int64_t>(y) - oy) * sw + static_cast<std::size_t>(xs);
  };
  const std::size_t bx = static_cast<std::size_t>(xs + ox);
  const std::size_t first = static_cast<std::size_t>(ys + oy), end = static_cast<std::size_t>(ye + oy);

  // These modes overwrite the whole clipped area and return, so full, skip_premult, maximised and
  // opaque_tint have no effect on them. The hit mask takes precedence over the grey view.
  if (modes.hitmask || modes.show_alpha == 1 || modes.show_alpha == 2) {
    const bool grey = !modes.hitmask && modes.show_alpha == 1;
    for (std::size_t y = first; y < end; ++y) {
      const std::size_t s = source_at(y);
      std::uint32_t* out = backing.data() + y * backing_width + bx;
      for (std::size_t i = 0; i < n; ++i)
        out[i] = grey ? grey_coverage(src[s + i], mask[s + i]) : opaque_stored(src[s + i]);
    }
    return;
  }

  const bool skip = modes.skip_premult, opaque = modes.maximised, tint = modes.opaque_tint;
  par::paint_row_bands(backing, backing_width, first, end, [&](std::size_t y, std::span<std::uint32_t> row) {
    const std::size_t s = source_at(y);
    std::size_t i = 0, j = n;  // written run [i, j)
    // A partial repaint writes only from the first to the last fully covered pixel of a row. Lower
    // coverage between those two is still written; pixels outside them keep their backing value.
    if (!full) {
      const std::uint8_t* m = mask + s;
      while (i < n && m[i] != 255) ++i;
      // Past this return, at least one 255 exists, which is what stops the backward scan below
      // without a bounds check.
      if (i == n) return;
      while (m[j - 1] != 255) --j;
    }
    std::uint32_t* out = row.data() + bx;
    finalize_span(src + s + i, mask + s + i, out + i, j - i, skip);
    // Only the alpha byte is forced; the colours keep the scaling they got from finalize_span.
    if (opaque)
      for (std::size_t k = i; k < j; ++k) out[k] |= 0xFF000000u;
    if (tint && !full)
      for (std::size_t k = i; k < j; ++k) {
        // Blue saturates at 255, since a carry would run into green: 250 becomes 255, not 266.
        const std::uint32_t b = std::min<std::uint32_t>(255, (out[k] & 0xFF) + 16);
        out[k] = (out[k] & ~0xFFu) | b;
      }
  });
}

namespace {

// Moves the rows of a block by dy, down when positive, within the block itself. Rows whose source
// would lie outside keep their old content for the caller to repaint: for rows 0 to 9 and dy = 3,
// rows 3 to 9 receive 0 to 6, and 0 to 2 stay.
template <class Cell>
void scroll_cells(std::span<Cell> buffer, std::size_t width, std::size_t height, std::size_t min_x,
                  std::size_t min_y, std::size_t max_x, std::size_t max_y, std::int32_t dy) {
  const std::size_t x0 = std::min(min_x, width), x1 = std::min(max_x, width);
  const std::size_t y0 = std::min(min_y, height), y1 = std::min(max_y, height);
  if (y0 >= y1 || x0 >= x1 || dy == 0) return;
  // Widened before negation, because the smallest 32-bit value has no positive counterpart.
  const std::size_t d = static_cast<std::size_t>(dy < 0 ? -static_cast<std::int64_t>(dy) : dy);
  if (y1 - y0 <= d) return;
  // Dividing avoids an overflowing product, and width can't be zero here because x0 < x1 <= width.
  base::ensure(buffer.size() / width >= height, "scroll_pixels: buffer shorter than its size");
  const std::size_t bytes = (x1 - x0) * sizeof(Cell);
  Cell* p = buffer.data();
  if (dy > 0) {
    // Starting at the bottom reads each row before it is overwritten; the upward case needs the
    // opposite order. Since d is at least 1, the bound is too, so r can't wrap below zero.
    for (std::size_t r = y1 - 1; r >= y0 + d; --r)
      std::memcpy(p + r * width + x0, p + (r - d) * width + x0, bytes);
  } else {
    for (std::size_t r = y0; r + d < y1; ++r) std::memcpy(p + r * width + x0, p + (r + d) * width + x0, bytes);
  }
}

}  // namespace

void scroll_pixels(std::span<std::uint32_t> buffer, std::size_t width, std::size_t height,
                   std::size_t min_x, std::size_t min_y, std::size_t max_x, std::size_t max_y,
                   std::int32_t dy) {
  scroll_cells(buffer, width, height, min_x, min_y, max_x, max_y, dy);
}

void scroll_pixels(std::span<std::uint16_t> buffer, std::size_t width, std::size_t height,
                   std::size_t min_x, std::size_t min_y, std::size_t max_x, std::size_t max_y,
                   std::int32_t dy) {
  scroll_cells(buffer, width, height, min_x, min_y, max_x, max_y, dy);
}

// Shifts the image right by px and down by py, with pixels leaving one side entering at the other.
// Negative values go left and up.
void rotate_pixels(std::span<std::uint32_t> buffer, std::size_t width, std::size_t height,
                   std::int64_t px, std::int64_t py) {
  if (width == 0 || height == 0) return;
  base::ensure(buffer.size() / width >= height, "rotate_pixels: buffer shorter than its size");
  // The remainder keeps the sign of px. With width 10, px = 13 leaves 3, a left rotation by 7,
  // while px = -3 is a left rotation by 3.
  const std::int64_t cx = px % static_cast<std::int64_t>(width);
  const std::int64_t cy = py % static_cast<std::int64_t>(height);
  if (cx != 0) {
    // Right by c is left by width − c.
    const std::size_t left = cx > 0 ? width - static_cast<std::size_t>(cx) : static_cast<std::size_t>(-cx);
    for (std::size_t y = 0; y < height; ++y) {
      std::uint32_t* row = buffer.data() + y * width;
      std::rotate(row, row + left, row + width);
    }
  }
  if (cy != 0) {
    const std::size_t up = cy > 0 ? height - static_cast<std::size_t>(cy) : static_cast<std::size_t>(-cy);
    std::uint32_t* p = buffer.data();
    // Rotating by whole rows moves them as units, so the horizontal shift made above is preserved.
    std::rotate(p, p + up * width, p + height * width);
  }
}

}  // namespace vimra::paint
