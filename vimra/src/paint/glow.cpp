/*
 * Paints fading glows beside opaque shapes, beneath existing canvas content. A decay factor is
 * expanded into a table of alphas, each row or column of the searched region is scanned for its
 * outermost opaque pixel, and the table is laid outward from there up to the clip. The same
 * falloff computation also reports how far a glow reaches, so callers can size rectangles from the
 * decays they will paint with.
 */
#include "vimra/paint/glow.hpp"

#include <algorithm>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/span.hpp"

namespace vimra::paint {

// Fills the table with shrinking alphas and returns how many were written; entries beyond that
// count aren't set. A start of 200 and decay of 128 give 200, 100, 50, 25, 12, 6, 3, 1, so 8 steps
// if the cap allows. A decay of 256 or more never fades, and only the cap ends the loop.
std::size_t glow_falloff(std::uint32_t start, std::uint32_t decay, GlowTable& table) noexcept {
  std::uint64_t t = std::min<std::uint32_t>(start, 255);
  std::size_t n = 0;
  while (n < kGlowMaxSteps && t != 0) {
    table[n++] = static_cast<std::uint8_t>(t);
    t = std::min<std::uint64_t>((t * decay) >> 8, 255);
  }
  return n;
}

namespace {

enum class Side { right, left, up, down };

// Half-open on both axes: x1 and y1 are the first column and row outside.
struct Region {
  std::size_t x0, y0, x1, y1;
};

// The searched region: (x, y, w, h) within the canvas and the clip.
std::optional<Region> region_of(const PixelRect& clip, std::int64_t x, std::int64_t y, std::int64_t w,
                                std::int64_t h, std::size_t width, std::size_t height) {
  auto axis = [](std::int64_t pos, std::int64_t len, std::size_t extent, std::size_t lo, std::size_t hi) {
    const std::int64_t a = std::max({pos, std::int64_t{0}, to_i64_sat(lo)});
    // The saturating sum keeps a huge length from wrapping round. A position of -5 and length of
    // 20 on a wide canvas cover 0 to 15.
    const std::int64_t b = std::min(std::max(std::min(add_sat(pos, len), to_i64_sat(extent)), std::int64_t{0}),
                                    to_i64_sat(hi));
    return std::pair{a, b};
  };
  auto [x0, x1] = axis(x, w, width, clip.min_x, clip.max_x);
  auto [y0, y1] = axis(y, h, height, clip.min_y, clip.max_y);
  if (x0 >= x1 || y0 >= y1) return std::nullopt;
  return Region{static_cast<std::size_t>(x0), static_cast<std::size_t>(y0), static_cast<std::size_t>(x1),
                static_cast<std::size_t>(y1)};
}

void glow(Side side, const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
          std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip_arg) {
  const PixelRect clip = canvas.clip(clip_arg);
  const auto region = region_of(clip, x, y, w, h, canvas.width(), canvas.height());
  if (!region) return;
  const auto [x0, y0, x1, y1] = *region;
  const bool horizontal = side == Side::right || side == Side::left;
  GlowTable table;
  const std::size_t n = glow_falloff(horizontal ? kGlowStartHorizontal : kGlowStartVertical, decay, table);
  // The clip already lies inside the canvas, so its bounds are the walk's limits.
  switch (side) {
    case Side::right: canvas.grow_damage({x0, y0, std::min(x1 + n, clip.max_x), y1}); break;
    // Taking min(x0, n) first keeps the unsigned subtraction from wrapping near the canvas edge.
    case Side::left: canvas.grow_damage({std::max(x0 - std::min(x0, n), clip.min_x), y0, x1, y1}); break;
    case Side::up: canvas.grow_damage({x0, std::max(y0 - std::min(y0, n), clip.min_y), x1, y1}); break;
    case Side::down: canvas.grow_damage({x0, y0, x1, std::min(y1 + n, clip.max_y)}); break;
  }

  switch (side) {
    case Side::right:
      for (std::size_t row_y = y0; row_y < y1; ++row_y) {
        const std::span<std::uint32_t> row = canvas.row(row_y);
        std::size_t p = x1;
        while (p > x0 && !is_opaque(row[p - 1])) --p;
        if (p == x0) continue;  // no opaque pixel; p − 1 is the rightmost one otherwise
        // The glow begins right after the rightmost opaque pixel, which may lie well inside the
        // region, not at x1.
        const std::size_t from = p;
        const std::size_t m = std::min(n, clip.max_x - std::min(clip.max_x, from));
        alpha_span_under(row.subspan(from, m), table.data(), colour);
      }
      break;
    case Side::left: {
      GlowTable reversed;
      // Spans are blended left to right, but a left glow is strongest at its right end, so the
      // table is mirrored.
      std::reverse_copy(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n), reversed.begin());
      for (std::size_t row_y = y0; row_y < y1; ++row_y) {
        const std::span<std::uint32_t> row = canvas.row(row_y);
        std::size_t p = x0;
        while (p < x1 && !is_opaque(row[p])) ++p;
        if (p == x1) continue;
        // Pixel p − 1 − k takes t[k], down to the clip's left edge.
        const std::size_t m = std::min(n, p - std::min(p, clip.min_x));
        // Skipping n - m entries drops the tail cut off by the clip. With n = 8 and m = 5,
        // blending starts at entry 3 and still ends with the first alpha beside the shape.
        alpha_span_under(row.subspan(p - m, m), reversed.data() + (n - m), colour);
      }
      break;
    }
    case Side::up:
    case Side::down:
      for (std::size_t col = x0; col < x1; ++col) {
        auto px = [&](std::size_t row_y) -> std::uint32_t& { return canvas.at(col, row_y); };
        if (side == Side::up) {
          std::size_t p = y0;
          while (p < y1 && !is_opaque(px(p))) ++p;
          if (p == y1) continue;
          // The test fails once p - k reaches the clip's top, so p - 1 - k can't fall below zero.
          for (std::size_t k = 0; k < n && p - k > clip.min_y; ++k) {
            px(p - 1 - k) = under(px(p - 1 - k), table[k], colour);
          }
        } else {
          std::size_t p = y1;
          while (p > y0 && !is_opaque(px(p - 1))) --p;
          if (p == y0) continue;
          for (std::size_t k = 0; k < n && p + k < clip.max_y; ++k) {
            px(p + k) = under(px(p + k), table[k], colour);
          }
        }
      }
      break;
  }
}

}  // namespace

void glow_right(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip) {
  glow(Side::right, canvas, x, y, w, h, colour, decay, clip);
}
void glow_left(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip) {
  glow(Side::left, canvas, x, y, w, h, colour, decay, clip);
}
void glow_up(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
             std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip) {
  glow(Side::up, canvas, x, y, w, h, colour, decay, clip);
}
void glow_down(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip) {
  glow(Side::down, canvas, x, y, w, h, colour, decay, clip);
}

// A larger s gives decays closer to 256 and so a longer glow. For s = 20 the quotients 41.3 and
// 82.7 truncate to 41 and 82, giving 215 horizontally and 174 vertically.
GlowDecays focus_glow_decays(float s) noexcept {
  auto decay = [](float quotient) {
    const std::int64_t t = std::min<std::int64_t>(trunc_i64(quotient), 256);
    // The upper limit of 254 makes sure every step shrinks the alpha, so the falloff reaches zero.
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(256 - t, 96, 254));
  };
  return {decay(1240.0f / (1.5f * s)), decay(1240.0f / (0.75f * s))};
}

// Uses the start values and falloff that glow uses, so the reach equals the painted length before
// clipping; the table itself is thrown away.
GlowReach glow_reach(const GlowDecays& decays) noexcept {
  GlowTable table;
  return {glow_falloff(kGlowStartHorizontal, decays.horizontal, table),
          glow_falloff(kGlowStartVertical, decays.vertical, table)};
}

void glow_around(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                 std::uint32_t colour, const GlowDecays& decays, const std::optional<PixelRect>& clip) {
  glow_right(canvas, x, y, w, h, colour, decays.horizontal, clip);
  glow_left(canvas, x, y, w, h, colour, decays.horizontal, clip);
  glow_up(canvas, x, y, w, h, colour, decays.vertical, clip);
  glow_down(canvas, x, y, w, h, colour, decays.vertical, clip);
}

}  // namespace vimra::paint
