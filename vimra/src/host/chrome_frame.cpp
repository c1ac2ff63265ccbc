/*
 * Paints the window's chrome and the frame around the window. A unit derived from harmonic and
 * zoom sets every size: repaint_chrome_layer turns it into a geometry, paints badge, title and
 * controls into one plane and writes their hit ids into the layer's mask. It then keeps a copy of
 * those ids for the rows it painted, from which restore_chrome_ids can refill the mask later.
 * draw_window_frame works apart from that on a canvas of the window's size, drawing two border
 * rings and cutting the rounded corners out of the coverage.
 */
#include "vimra/host/chrome_frame.hpp"

#include <algorithm>
#include <cmath>

#include "vimra/host/chrome.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::host {
namespace {

using paint::under;

constexpr std::int32_t kCornerExponent = 24;

std::uint8_t alpha_byte(float coverage) noexcept {
  // Out-of-range coverage is clamped before the cast, and the result is truncated, so 0.5 gives
  // 127. Callers rely on the clamp and pass unbounded values.
  return static_cast<std::uint8_t>(std::clamp(coverage, 0.0f, 1.0f) * 255.0f);
}

// Each colour channel through `f`, alpha kept.
template <class F>
std::uint32_t map_channels(std::uint32_t c, F f) noexcept {
  std::uint32_t out = c & 0xFF000000u;
  for (int shift : {16, 8, 0}) out |= (f((c >> shift) & 0xFFu) & 0xFFu) << shift;
  return out;
}

struct Geometry {
  std::uint32_t u, d, h, a;
};

// For u = 32 this gives d = 36, h = 16 and a = (128 + 72 + 32) / 3 = 77, the same sum scroll_range
// uses for its base.
Geometry geometry_of(std::uint32_t u) noexcept {
  const std::uint32_t d = 9 * u / 8, h = u / 2;
  return {u, d, h, (4 * u + 2 * d + 2 * h) / 3};
}

// The badge: the picture (or a flat colour) inside a soft-edged disc whose
// pixels answer as the title control, with a halo under it while pressed.
std::size_t paint_badge(ChromeLayer& chrome, const paint::Canvas& lc, const Geometry& g,
                        const ChromeColours& colours) {
  if (g.d < 2) return 0;
  // The disc is centred at the same distance from the left and the top, with the layer's offset
  // moving it vertically only. For u = 32 the radius is 36 + 1 = 37.
  const float cx = static_cast<float>(g.a), cy = static_cast<float>(g.a) + chrome.offset;
  const float radius = static_cast<float>(g.d + g.d / 32);
  std::uint32_t flat = colours.badge;
  // An accent replaces the default colour, and an accent colour of 0 falls back to mid grey.
  if (chrome.accent) flat = chrome.accent->colour == 0 ? 0xFF7F7F7Fu : chrome.accent->colour;
  const bool dim = chrome.accent && !chrome.accent->lit;
  const bool faded = !chrome.focused && !chrome.accent;
  // The picture is used only if it has a size and enough pixels for it. This guards the lookup
  // below, where a zero size would also make n - 1 wrap.
  const ChromeBackdrop* image = chrome.backdrop && chrome.backdrop->width > 0 && chrome.backdrop->height > 0 &&
                                        chrome.backdrop->pixels.size() >=
                                            std::size_t{chrome.backdrop->width} * chrome.backdrop->height
                                    ? &*chrome.backdrop
                                    : nullptr;
  const float halo = chrome.title_pressed ? 2.0f * static_cast<float>(g.d) : 0.0f;
  const float reach = std::max(radius + 1.0f, halo);
  // Limited to 0 before the cast, since converting a negative float to an unsigned type is
  // undefined.
  const auto lo = [&](float v) { return static_cast<std::size_t>(std::max(0.0f, std::floor(v - reach))); };
  const std::size_t x0 = lo(cx), y0 = lo(cy);
  const std::size_t x1 = std::min<std::size_t>(lc.width(), static_cast<std::size_t>(std::max(0.0f, cx + reach + 1)));
  const std::size_t y1 = std::min<std::size_t>(lc.height(), static_cast<std::size_t>(std::max(0.0f, cy + reach + 1)));
  const HitId title_id = chrome.buttons[3].hit_id;
  const std::size_t w = lc.width();
  for (std::size_t y = y0; y < y1; ++y) {
    for (std::size_t x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      const float dist = std::sqrt(dx * dx + dy * dy);
      std::uint32_t& px = lc.at(x, y);
      // Full up to the radius and fading to nothing over the next pixel: with radius 37, a
      // distance of 37.25 covers 0.75.
      const float cover = std::clamp(radius + 1.0f - dist, 0.0f, 1.0f);
      if (cover > 0.0f) {
        std::uint32_t c = flat;
        if (image != nullptr) {
          const float side = 2.0f * radius;
          const auto pick = [side](float v, std::uint32_t n) {
            const float t = std::clamp(v / side, 0.0f, 1.0f);
            // At the far edge t reaches 1 and would pick index n, one past the last pixel, hence
            // the limit.
            return std::min<std::uint32_t>(n - 1, static_cast<std::uint32_t>(t * static_cast<float>(n)));
          };
          c = image->pixels[std::size_t{pick(dy + radius, image->height)} * image->width +
                            pick(dx + radius, image->width)];
        }
        // Darkens the low end and leaves white alone: 200 becomes 200 - (127 - 100) = 173, 50
        // becomes 0 and 255 stays 255.
        if (dim) c = map_channels(c, [](std::uint32_t v) { return v > 127 - v / 2 ? v - (127 - v / 2) : 0u; });
        // Squeezes the channels towards the middle, mapping 0 to 64 and 255 to 191, so an
        // unfocused badge loses contrast.
        if (faded) c = map_channels(c, [](std::uint32_t v) { return (v * 127 + 16512) / 256; });
        px = under(px, (alpha_byte(cover) * (c >> 24)) / 255, c);
        // Any covered pixel takes the id, including the soft edge. The halo alone does not, so
        // pressing the badge does not enlarge its target.
        chrome.mask.ids()[y * w + x] = title_id;
      }
      if (halo > 0.0f && dist < halo) {
        // For d = 36 the halo ends at 72. It holds its full 176 up to a distance of 36 and has
        // dropped to 88 at 54.
        const float fall = std::clamp((halo - dist) / static_cast<float>(g.d), 0.0f, 1.0f);
        px = under(px, static_cast<std::uint32_t>(176.0f * fall), flat);
      }
    }
  }
  lc.grow_damage({x0, y0, x1, y1});
  // Like the other painters, returns the row after the last one it may have touched, which the
  // caller collects into painted_rows.
  return y1;
}

// The title's lines left of the control box, beside the badge when there is one.
std::size_t paint_title(ChromeLayer& chrome, const paint::Canvas& lc, const Geometry& g, const ChromeColours& colours,
                        bool badge, text::TextRenderer& renderer) {
  if (chrome.title.empty() || g.u < 8) return 0;
  const std::int64_t w = static_cast<std::int64_t>(lc.width());
  const std::int64_t x = badge ? std::max<std::int64_t>(g.h, g.d + g.a + g.u / 4) : g.h;
  // Leaves a quarter unit free before the control box, which begins 7 units from the right. With
  // width 800 and u = 32 the text must end at 800 - 224 - 8 = 568.
  const std::int64_t right = std::max<std::int64_t>(0, w - 7 * std::int64_t{g.u} - g.u / 4);
  if (x >= right) return 0;
  const float u = static_cast<float>(g.u);
  const float c = badge ? static_cast<float>(g.a) + chrome.offset : u / 2.0f;
  float size = 0.825f * u;
  const float width = static_cast<float>(right - x);
  std::vector<std::string> lines = layout_chrome_label(colours.title, chrome.title, width, renderer, size);
  const std::size_t n = lines.size();
  if (n >= 2) {
    // Shrinks the text so that n lines fit in 1.8 units, but not below 0.35 units. For u = 32, two
    // lines go from 26.4 to about 25, while six would need 8.3 and stop at 11.2.
    const float t = 1.8f * u / (1.15f * static_cast<float>(n));
    if (t < size) {
      size = std::max(t, 0.35f * u);
      // Smaller text wraps differently, so the lines are laid out again. This happens once only,
      // and lines that still do not fit are cut by the clip.
      lines = layout_chrome_label(colours.title, chrome.title, width, renderer, size);
    }
  }
  const paint::PixelRect clip{static_cast<std::size_t>(x), paint::trunc_size(std::max(0.0f, c - u)),
                              static_cast<std::size_t>(right), paint::trunc_size(std::max(0.0f, c + u))};
  const text::TextStyle style{.family = "Open Sans", .size = size, .colour = colours.title, .weight = 400};
  paint::Canvas target = lc;
  // Spreads the lines evenly about c: two lines sit half a line step above and below it, and a
  // single line sits on it.
  const float mid = (static_cast<float>(lines.size()) - 1.0f) / 2.0f;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    renderer.draw(target, lines[k], style, clip, static_cast<float>(x),
                  c + (static_cast<float>(k) - mid) * 1.15f * size);
  }
  return clip.max_y;
}

// Superellipse distance of exponent 4 from the origin.
float quartic_radius(float x, float y) noexcept {
  const float x2 = x * x, y2 = y * y;
  return std::sqrt(std::sqrt(x2 * x2 + y2 * y2));
}

template <class Cover>
void paint_glyph(const paint::Canvas& lc, std::int64_t cx, std::int64_t cy, std::int64_t reach, Cover cover) {
  // Signed coordinates let a glyph hang over the left or top edge: the loops start at 0, and the
  // cover function still receives true offsets from the centre.
  const std::int64_t w = static_cast<std::int64_t>(lc.width()), hgt = static_cast<std::int64_t>(lc.height());
  for (std::int64_t y = std::max<std::int64_t>(0, cy - reach); y <= std::min(hgt - 1, cy + reach); ++y) {
    for (std::int64_t x = std::max<std::int64_t>(0, cx - reach); x <= std::min(w - 1, cx + reach); ++x) {
      const auto [alpha, colour] = cover(static_cast<float>(x - cx), static_cast<float>(y - cy));
      if (alpha == 0) continue;
      std::uint32_t& px = lc.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
      px = under(px, alpha, colour);
    }
  }
}

struct Cover {
  std::uint32_t alpha;
  std::uint32_t colour;
};

// The control box: its lines, each control's id spread over its cell, then
// the minimise bar, the rounded maximise square and the close X.
std::size_t paint_controls(ChromeLayer& chrome, const paint::Canvas& lc, const Geometry& g,
                           const ChromeColours& colours) {
  const std::size_t w = lc.width(), hgt = lc.height(), u = g.u, h = g.h;
  // Requiring more than 7 units of width and 2 of height keeps w - 7 * u from wrapping and the
  // bottom line inside the canvas.
  if (w <= 7 * u || hgt <= 2 * u) return 0;
  // With w = 800 and u = 32 the box starts at 576, the dividers stand at 656 and 720, and it is 64
  // rows high.
  const std::size_t x0 = w - 7 * u, x1 = x0 + h + 2 * u, x2 = x0 + h + 4 * u, rows = 2 * u;
  for (std::size_t x : {x0, x1, x2}) {
    if (x >= w) continue;
    for (std::size_t y = 0; y < rows; ++y) lc.at(x, y) = under(lc.at(x, y), colours.inner);
  }
  for (std::size_t x = x0; x < w; ++x) lc.at(x, rows - 1) = under(lc.at(x, rows - 1), colours.inner);
  lc.grow_damage({x0, 0, w, rows});

  std::vector<std::uint8_t> marks(w * rows, 0);
  for (std::size_t y = 0; y < rows; ++y) std::fill_n(marks.begin() + static_cast<std::ptrdiff_t>(y * w + x0), w - x0, 0x80);
  const std::span<const std::uint32_t> pixels = lc.pixels();
  const std::span<HitId> ids = chrome.mask.ids();
  const HitId minimise = chrome.buttons[0].hit_id, maximise = chrome.buttons[1].hit_id,
              close = chrome.buttons[2].hit_id;
  // The ids are spread while the box holds only its lines, so the glyphs painted below are not in
  // the pixels passed here. Each start lies one column beside a divider, inside the cell it
  // belongs to. The maximise cell is entered from its left divider in the upper half and from its
  // right one in the lower half.
  if (x1 >= 1) spread_hit_id(pixels, marks, ids, w, x1 - 1, false, minimise, 0, rows, x0, w);
  spread_hit_id(pixels, marks, ids, w, x2 + 1, true, close, 0, rows, x0, w);
  spread_hit_id(pixels, marks, ids, w, x1 + 1, true, maximise, 0, rows / 2, x0, w);
  if (x2 >= 1) spread_hit_id(pixels, marks, ids, w, x2 - 1, false, maximise, rows / 2, rows, x0, w);

  const float hp = static_cast<float>(h + 1);
  // Maximise: a rounded square, rim and a lighter inside.
  const float inner = std::max(1.0f, std::floor(4.0f * hp / 5.0f));
  paint_glyph(lc, static_cast<std::int64_t>(x0 + 3 * u + h), static_cast<std::int64_t>(u),
              static_cast<std::int64_t>(h) + 2, [&](float x, float y) {
                const float rho = quartic_radius(x, y);
                const float cover = std::clamp(hp + 0.5f - rho, 0.0f, 1.0f);
                const float fill = std::clamp(inner + 0.5f - rho, 0.0f, 1.0f);
                // Blends one channel from the rim colour to the inside colour by fill, leaving it
                // in its own bit position so that the three can be joined with |.
                auto mix = [&](int shift) {
                  const float a = static_cast<float>((0xFFB993C5u >> shift) & 0xFF);
                  const float b = static_cast<float>((0xFFD5D3D3u >> shift) & 0xFF);
                  return static_cast<std::uint32_t>(a + (b - a) * fill) << shift;
                };
                return Cover{alpha_byte(cover), 0xFF000000u | mix(16) | mix(8) | mix(0)};
              });
  // Minimise: a bar with superellipse ends.
  const float half = std::floor(3.0f * hp / 4.0f), thick = std::floor(hp / 4.0f) + 1.0f;
  paint_glyph(lc, static_cast<std::int64_t>(x0 + u + h), static_cast<std::int64_t>(u + (h + 1) / 2),
              static_cast<std::int64_t>(half + thick) + 2, [&](float x, float y) {
                // Along the straight part the horizontal excess is 0 and only y counts. Beyond
                // half it grows, which rounds the ends. With h = 16 the bar has half = 12 and
                // thick = 5.
                const float rho = quartic_radius(std::max(std::fabs(x) - half, 0.0f), y);
                return Cover{alpha_byte(thick + 0.5f - rho), 0xFFC2DE43u};
              });
  // Close: two diagonal strokes with round ends.
  std::uint32_t span = 8 * (h + 1) / 3;
  // An even span makes a a multiple of one half. For h = 16, 8 * 17 / 3 = 45 becomes 44 and a is
  // 11.
  span -= span % 2;
  const float a = static_cast<float>(span) / 4.0f;
  const float m = std::max(1.0f, std::floor(hp / 3.0f));
  // The stroke is solid up to full and gone at none. For hp = 17, m is 5, so they are 2 and 3.
  // Their squares differ by m, which is at least 1, so the division below cannot be by zero.
  const float full = (m - 1.0f) / 2.0f, none = (m + 1.0f) / 2.0f;
  paint_glyph(lc, static_cast<std::int64_t>(x0 + 5 * u + h), static_cast<std::int64_t>(u),
              static_cast<std::int64_t>(a + none) + 2, [&](float x, float y) {
                auto segment2 = [&](float sx) {
                  // Distance² to the segment from (-a, -a sx) to (a, a sx).
                  const float t = std::clamp((x + y * sx) / 2.0f, -a, a);
                  const float px = x - t, py = y - t * sx;
                  return px * px + py * py;
                };
                // The nearer stroke decides, so the crossing is not blended twice.
                const float d2 = std::min(segment2(1.0f), segment2(-1.0f));
                float cover = 1.0f;
                if (d2 >= none * none) cover = 0.0f;
                else if (d2 > full * full) cover = (none * none - d2) / (none * none - full * full);
                return Cover{alpha_byte(cover), 0xFF73FFE0u};
              });
  return rows;
}

}  // namespace

ChromeColours chrome_colours(bool focused, std::uint32_t style) noexcept {
  ChromeColours c = focused ? ChromeColours{0xFFD5C6B9u, 0xFF9DB2CBu, 0xFF0B1B21u, 0xFF9DB2CBu}
                            : ChromeColours{0xFFD3D3CFu, 0xFFC6CCD1u, 0xFF8F9799u, 0xFFC6CCD1u};
  // A nonzero style turns both rings white, focused or not. The title and badge colours keep their
  // focus-dependent values.
  if (style != 0) c.outer = c.inner = 0xFFFFFFFFu;
  return c;
}

std::uint32_t chrome_unit(float harmonic, float zoom) noexcept {
  const float v = std::ceil(harmonic * zoom / 32.0f);
  // Written as a negated comparison so that NaN also gives 0. Together with the upper limit this
  // keeps the cast in range. Harmonic 1024 at zoom 1 gives 32, and 1025 gives 33.
  if (!(v > 0.0f)) return 0;
  return v >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(v);
}

float title_strip_bottom(const ChromeLayer& chrome) noexcept {
  const Geometry g = geometry_of(chrome_unit(chrome.harmonic, chrome.viewport.zoom));
  // The bottom of the badge's disc with its soft pixel, leaving the layer's offset out: 77 + 37 +
  // 1 = 115 for u = 32.
  return static_cast<float>(g.a) + static_cast<float>(g.d + g.d / 32) + 1.0f;
}

std::optional<TitlePlace> title_beside_badge(const ChromeLayer& chrome, float anchor_x, float anchor_y) noexcept {
  if (!chrome.backdrop && !chrome.accent) return std::nullopt;
  const Geometry g = geometry_of(chrome_unit(chrome.harmonic, chrome.viewport.zoom));
  // An anchor below 1 counts as absent. Clamping comes first because casting a huge float to an
  // integer is undefined.
  const auto past = [&](float v) -> std::int64_t {
    const auto whole = static_cast<std::int64_t>(std::clamp(v, -1e9f, 1e9f));
    return whole > 0 ? whole + g.d : 0;
  };
  const std::int64_t a = std::max({past(anchor_x), past(anchor_y), static_cast<std::int64_t>(g.a)});
  // For u = 32, an anchor of 50 gives 50 + 36 = 86, which beats 77, so x is 86 + 36 + 8 = 130.
  const std::int64_t x = a + g.d + 2 * std::int64_t{g.d} / 9;
  const std::int64_t y = a + static_cast<std::int64_t>(std::clamp(chrome.offset, -1e9f, 1e9f));
  return TitlePlace{static_cast<float>(x), static_cast<float>(y)};
}

// Gives, for each row from the top, how far the rounded corner pulls the edge in, measured at the
// row's centre. With radius 256 the first row is inset by about 30.9 pixels. Rows past the radius
// stay at 0.
std::vector<float> corner_insets(float radius, std::size_t rows) {
  std::vector<float> out(rows, 0.0f);
  if (!(radius > 0.0f)) return out;
  for (std::size_t y = 0; y < rows; ++y) {
    const float dy = radius - (static_cast<float>(y) + 0.5f);
    if (dy <= 0.0f) break;
    const float t = std::pow(dy / radius, static_cast<float>(kCornerExponent));
    out[y] = radius - radius * std::pow(std::max(1.0f - t, 0.0f), 1.0f / kCornerExponent);
  }
  return out;
}

void draw_window_frame(const paint::Canvas& canvas, std::span<std::uint8_t> coverage, const ChromeLayer& chrome,
                       bool skip, const paint::PixelRect& clip_in) {
  const std::size_t w = canvas.width(), hgt = canvas.height();
  const paint::PixelRect clip = canvas.clip(clip_in);
  if (clip.empty()) return;
  const bool has_coverage = coverage.size() >= w * hgt;
  // Coverage is reset to full before the early return below, so a window whose frame is skipped
  // ends up with square, fully covered corners.
  if (has_coverage) {
    for (std::size_t y = clip.min_y; y < clip.max_y; ++y)
      std::fill_n(coverage.begin() + static_cast<std::ptrdiff_t>(y * w + clip.min_x), clip.width(), 255);
  }
  if (skip || paint::trunc_size(chrome.width) != w || paint::trunc_size(chrome.height) != hgt || w < 2 || hgt < 2 ||
      (chrome.style == 0 && chrome.off)) {
    return;
  }
  const float radius = chrome.harmonic * chrome.viewport.zoom / 4.0f;
  const std::size_t half_w = (w + 1) / 2;
  const std::size_t corner_rows = std::min<std::size_t>(paint::trunc_size(std::ceil(radius)), hgt / 2);
  thread_local std::vector<float> insets;
  thread_local float insets_radius = -1.0f;
  thread_local std::size_t insets_rows = 0;
  // The table is computed anew only when the radius or the row count changes. The count belongs to
  // the key because a low window cuts the corner rows to half its height.
  if (insets_radius != radius || insets_rows != corner_rows) {
    insets = corner_insets(radius, corner_rows);
    insets_radius = radius;
    insets_rows = corner_rows;
  }
  const auto cut = [&](std::int64_t y) -> float {  // the row's inset; rows off the canvas are all outside
    if (y < 0 || y >= static_cast<std::int64_t>(hgt)) return static_cast<float>(half_w);
    const std::size_t r = static_cast<std::size_t>(y);
    // Bottom rows mirror the top ones: with 100 rows and 10 corner rows, row 95 uses entry 4.
    // corner_rows is at most half the height, so the two ranges do not overlap.
    const std::size_t k = r < corner_rows ? r : (r >= hgt - corner_rows ? hgt - 1 - r : SIZE_MAX);
    return k == SIZE_MAX ? 0.0f : std::min(insets[k], static_cast<float>(half_w));
  };
  const auto first = [&](std::int64_t y) { return static_cast<std::size_t>(cut(y)); };
  const auto outer_end = [&](std::int64_t y) {
    // The outer ring is at least one pixel wide and runs on to where the neighbouring rows start,
    // so a curve that steps several pixels per row leaves no gap. With row starts 14, 10 and 8,
    // the middle row is painted from 10 to 14. Rows off the canvas count as fully inset, which
    // turns the first and last rows into unbroken lines.
    return std::min(half_w, std::max({first(y) + 1, first(y - 1), first(y + 1)}));
  };
  const auto colours = chrome_colours(chrome.focused, chrome.style);
  const auto paint_run = [&](std::size_t y, std::size_t from, std::size_t to, std::uint32_t colour) {
    for (std::size_t x = from; x < to; ++x) {
      // Each column is painted together with its mirror image, so only the left half has to be
      // worked out.
      for (const std::size_t c : {x, w - 1 - x}) {
        if (c < clip.min_x || c >= clip.max_x) continue;
        canvas.at(c, y) = under(canvas.at(c, y), colour);
      }
    }
  };
  for (std::size_t y = clip.min_y; y < clip.max_y; ++y) {
    const std::int64_t yi = static_cast<std::int64_t>(y);
    const std::size_t a = first(yi);
    const std::size_t e = outer_end(yi);
    // The same rule one ring further in, measured from the ends of the outer ring.
    const std::size_t e2 = std::min(half_w, std::max({e + 1, outer_end(yi - 1), outer_end(yi + 1)}));
    paint_run(y, std::min(a, half_w), e, colours.outer);
    paint_run(y, e, e2, colours.inner);
    if (!has_coverage || a == 0) continue;
    const float g = cut(yi);
    // The pixel where the curve crosses keeps the fraction inside it: an inset of 3.25 leaves
    // three pixels at 0 and gives the fourth 0.75 * 255 = 191.
    const std::uint8_t edge = static_cast<std::uint8_t>((1.0f - (g - std::floor(g))) * 255.0f);
    for (std::size_t x = 0; x <= std::min(a, half_w - 1); ++x) {
      const std::uint8_t v = x < a ? 0 : edge;
      for (const std::size_t c : {x, w - 1 - x}) {
        if (c >= clip.min_x && c < clip.max_x) coverage[y * w + c] = v;
      }
    }
  }
  canvas.grow_damage(clip);
}

void repaint_chrome_layer(ChromeLayer& chrome, std::size_t plane, text::TextRenderer& renderer,
                          const ChromeRepaint& what) {
  if (plane >= chrome.planes.size()) return;
  const std::size_t w = paint::trunc_size(chrome.width), hgt = paint::trunc_size(chrome.height);
  std::vector<std::uint32_t>& pixels = chrome.planes[plane].pixels;
  if (pixels.size() != w * hgt) {
    pixels.assign(w * hgt, 0);
  } else {
    std::fill_n(pixels.begin(), std::min(pixels.size(), chrome.painted_rows * w), 0u);
  }
  if (chrome.mask.width() != w || chrome.mask.height() != hgt) chrome.mask.resize(w, hgt);
  chrome.mask.clear();
  // Reset before the return for an empty size, so restore_chrome_ids finds nothing to copy in that
  // case.
  chrome.painted_rows = 0;
  chrome.painted_ids.clear();
  if (w == 0 || hgt == 0) return;
  paint::PixelRect damage;
  const paint::Canvas lc(pixels, damage, w, hgt);
  const Geometry g = geometry_of(chrome_unit(chrome.harmonic, chrome.viewport.zoom));
  const ChromeColours colours = chrome_colours(chrome.focused, chrome.style);
  std::size_t rows = 0;
  if (!what.skip_chrome) {
    const bool badge = (chrome.backdrop || chrome.accent) && g.d >= 2;
    if (badge) rows = std::max(rows, paint_badge(chrome, lc, g, colours));
    rows = std::max(rows, paint_title(chrome, lc, g, colours, badge, renderer));
  }
  if (!what.skip_controls) rows = std::max(rows, paint_controls(chrome, lc, g, colours));
  // The title's clip can reach below the layer, so the count is limited before it sizes the copy
  // of the ids.
  chrome.painted_rows = std::min(rows, hgt);
  const auto ids = chrome.mask.ids();
  chrome.painted_ids.assign(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(chrome.painted_rows * w));
}

void restore_chrome_ids(ChromeLayer& chrome, const paint::PixelRect& clip) {
  const std::size_t w = chrome.mask.width();
  // A copy taken for another mask width no longer lines up with the rows and is ignored until the
  // next repaint.
  if (w == 0 || chrome.painted_ids.size() != chrome.painted_rows * w) return;
  const std::size_t y1 = std::min({clip.max_y, chrome.painted_rows, chrome.mask.height()});
  const std::size_t x1 = std::min(clip.max_x, w);
  for (std::size_t y = clip.min_y; y < y1; ++y) {
    for (std::size_t x = clip.min_x; x < x1; ++x) {
      const HitId id = chrome.painted_ids[y * w + x];
      // Pixels without a chrome id are left alone, so ids set there by others survive.
      if (id != kNoHit) chrome.mask.at(x, y) = id;
    }
  }
}

}  // namespace vimra::host
