/*
 * Fills circles, ellipses, plain and rotated rectangles and scaled images beneath what the canvas
 * already holds. Each entry point rejects unusable input, bounds its shape with
 * detail::painted_rect and passes a row function to paint_rows, which records the damage and runs
 * the function over the row bands. The row functions share only values computed beforehand and
 * write to their own row. Where a shape can tell fully covered columns apart, those go through
 * paint_full, and partly covered ones get an alpha each through paint_alphas.
 */
#include "vimra/paint/shape.hpp"

#include <array>
#include <cmath>

#include "base/fatal.hpp"
#include "shape_rows.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/span.hpp"
#include "vimra/par/row_bands.hpp"

namespace vimra::paint {
namespace {

using detail::coverage_alpha;
using detail::kAlphaBatch;

// Columns [x0, x1) of `row` under the colour, pixel x at alpha alpha_of(x).
template <class AlphaOf>
void paint_alphas(std::span<std::uint32_t> row, std::size_t x0, std::size_t x1, std::uint32_t colour,
                  AlphaOf alpha_of) {
  // Left uninitialised: just the first m entries are written and the subspan of length m limits
  // what is read. A run of 600 columns goes out as 256, 256 and 88.
  std::array<std::uint8_t, kAlphaBatch> alphas;
  while (x0 < x1) {
    const std::size_t m = std::min(kAlphaBatch, x1 - x0);
    for (std::size_t i = 0; i < m; ++i) alphas[i] = alpha_of(x0 + i);
    alpha_span_under(row.subspan(x0, m), alphas.data(), colour);
    x0 += m;
  }
}

void paint_full(std::span<std::uint32_t> row, std::size_t x0, std::size_t x1, std::uint32_t colour) {
  // The guard matters because callers pass empty runs and the unsigned subtraction would wrap if
  // x1 were below x0.
  if (x0 < x1) fill_span_under(row.subspan(x0, x1 - x0), colour >> 24, colour);
}

// Coverage is sampled at pixel centres, so column 0 is measured at 0.5.
float centre(std::size_t v) { return static_cast<float>(v) + 0.5f; }

// The columns of [a, b) where `holds` is true, for a predicate that holds on one
// interval (or nowhere) and is weakest at column m: searched outward from the
// estimates, so only the few columns around each end are tested.
template <class Holds>
std::pair<std::size_t, std::size_t> interval_around(std::size_t a, std::size_t b, std::int64_t m,
                                                    std::int64_t est_lo, std::int64_t est_hi, Holds holds) {
  if (a >= b) return {b, b};
  auto clamp_to = [](std::int64_t v, std::size_t lo, std::size_t hi) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, static_cast<std::int64_t>(lo), static_cast<std::int64_t>(hi)));
  };
  const std::size_t mid = clamp_to(m, a, b - 1);
  // The column nearest m is the last to fail, so if it fails the whole range does, and {b, b}
  // reports an empty interval.
  if (!holds(mid)) return {b, b};
  // Limited to mid, where the predicate is known to hold, so the upward search below needs no
  // bound of its own. If the estimate is 40 and the interval starts at 41, one step corrects it.
  std::size_t lo = clamp_to(est_lo, a, mid);
  if (holds(lo)) {
    while (lo > a && holds(lo - 1)) --lo;
  } else {
    while (!holds(lo)) ++lo;
  }
  // Mirror of the low end: the estimate is kept at or above mid, so the downward search stops
  // there at the latest.
  std::size_t hi = clamp_to(est_hi, mid, b - 1);
  if (holds(hi)) {
    while (hi + 1 < b && holds(hi + 1)) ++hi;
  } else {
    while (!holds(hi)) --hi;
  }
  return {lo, hi + 1};
}

// Paints the rows of `r` with `row_fn` after growing the damage by `r`.
template <class RowFn>
void paint_rows(const Canvas& canvas, const PixelRect& r, RowFn row_fn) {
  // Returning before grow_damage keeps a fully clipped shape from touching the damage.
  if (r.empty()) return;
  canvas.grow_damage(r);
  par::paint_row_bands(canvas.pixels(), canvas.width(), r.min_y, r.max_y, row_fn);
}

}  // namespace

void fill_circle(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                 float cx, float cy, float radius) {
  // Written as a negated comparison so that a NaN radius is rejected too.
  if (canvas.empty() || !(radius > 0.0f)) return;
  const float inner = max_f32(radius - 0.5f, 0.0f);
  const float outer = radius + 0.5f;
  const float inner2 = inner * inner, outer2 = outer * outer;
  // Turns squared distance into coverage without a square root per pixel. For radius 10 the
  // squares are 110.25 and 90.25, so k is 1/20 and a centre exactly on the circle gets 0.5125.
  const float k = 1.0f / (outer2 - inner2);
  const float sa = static_cast<float>(colour >> 24);
  // The high bounds carry an extra 1 because they are truncated and then excluded from the range.
  const PixelRect r = detail::painted_rect(canvas, clip, cx - outer, cx + outer + 1.0f, cy - outer, cy + outer + 1.0f);
  // The column nearest the centre (truncation is floor here: the column is
  // clamped into the canvas, which starts at 0).
  const std::int64_t m = trunc_i64(cx);
  paint_rows(canvas, r, [&](std::size_t y, std::span<std::uint32_t> row) {
    const float dy = centre(y) - cy;
    const float dy2 = dy * dy;
    auto d2 = [&](std::size_t x) {
      const float dx = centre(x) - cx;
      return dx * dx + dy2;
    };
    // Estimates of the chord's first and last columns; the exact ends are found from them.
    auto chord = [&](float rr) {
      const float half = std::sqrt(max_f32(rr - dy2, 0.0f));
      return std::pair{trunc_i64(cx - half), trunc_i64(cx + half - 0.5f)};
    };
    const auto [o_est_lo, o_est_hi] = chord(outer2);
    const auto [o_lo, o_hi] = interval_around(r.min_x, r.max_x, m, o_est_lo, o_est_hi,
                                              [&](std::size_t x) { return d2(x) < outer2; });
    if (o_lo >= o_hi) return;
    const auto [i_est_lo, i_est_hi] = chord(inner2);
    // Searched within the outer chord, so the three runs painted below stay in order. At d2 ==
    // inner2 the ramp has just reached 1, so the full run joins the edge without a step.
    auto [i_lo, i_hi] = interval_around(o_lo, o_hi, m, i_est_lo, i_est_hi,
                                        [&](std::size_t x) { return d2(x) <= inner2; });
    // Without fully covered columns the first edge run takes the whole chord and the other two are
    // empty.
    if (i_lo >= i_hi) i_lo = i_hi = o_hi;
    auto edge = [&](std::size_t x) { return coverage_alpha((outer2 - d2(x)) * k, sa); };
    paint_alphas(row, o_lo, i_lo, colour, edge);
    paint_full(row, i_lo, i_hi, colour);
    paint_alphas(row, i_hi, o_hi, colour, edge);
  });
}

void fill_ellipse(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip, float cx,
                  float cy, float half_x, float half_y) {
  if (canvas.empty() || !(half_x > 0.0f) || !(half_y > 0.0f)) return;
  // Thin ellipses are widened to one pixel, which also keeps the divisions by the half-axes
  // bounded.
  half_x = max_f32(half_x, 0.5f);
  half_y = max_f32(half_y, 0.5f);
  const float sa = static_cast<float>(colour >> 24);
  const float small = std::min(half_x, half_y);
  const PixelRect r = detail::painted_rect(canvas, clip, cx - half_x - 1.0f, cx + half_x + 2.0f, cy - half_y - 1.0f,
                                           cy + half_y + 2.0f);
  paint_rows(canvas, r, [&](std::size_t y, std::span<std::uint32_t> row) {
    const float ny = (centre(y) - cy) / half_y;
    const float ny2 = ny * ny;
    // In normalised units the soft edge ends within 1 + 1 / small, for example 1.1 for half-axes
    // 20 and 10. Rows beyond that have no coverage.
    if (ny2 > (1.0f + 1.0f / small) * (1.0f + 1.0f / small)) return;
    // The chord where the normalised distance stays below the soft edge's outer end.
    const float reach = std::sqrt(max_f32((1.0f + 1.0f / small) * (1.0f + 1.0f / small) - ny2, 0.0f)) * half_x;
    // One column more on the left and two on the right make up for truncation; surplus columns
    // simply get alpha 0.
    const std::int64_t lo = std::max<std::int64_t>(static_cast<std::int64_t>(r.min_x), trunc_i64(cx - reach) - 1);
    const std::int64_t hi = std::min<std::int64_t>(static_cast<std::int64_t>(r.max_x), trunc_i64(cx + reach) + 2);
    if (lo >= hi) return;
    paint_alphas(row, static_cast<std::size_t>(lo), static_cast<std::size_t>(hi), colour, [&](std::size_t x) {
      const float nx = (centre(x) - cx) / half_x;
      // Distance past the edge in pixels of the shorter half-axis; soft over one pixel.
      const float past = (std::sqrt(nx * nx + ny2) - 1.0f) * small;
      // On the outline past is 0 and coverage is half. With half-axes 20 and 10, a normalised
      // distance of 1.05 gives past 0.5 and no coverage.
      return coverage_alpha(std::clamp(0.5f - past, 0.0f, 1.0f), sa);
    });
  });
}

void fill_rect_aa(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                  float cx, float cy, float width, float height) {
  // Zero sizes are accepted and drawn one pixel thick through the minimum half-size below.
  if (canvas.empty() || width < 0.0f || height < 0.0f) return;
  const float rx = max_f32(width * 0.5f, 0.5f);
  const float ry = max_f32(height * 0.5f, 0.5f);
  const float sa = static_cast<float>(colour >> 24);
  const PixelRect r = detail::painted_rect(canvas, clip, cx - rx - 0.5f, cx + rx + 1.5f, cy - ry - 0.5f, cy + ry + 1.5f);
  paint_rows(canvas, r, [&](std::size_t y, std::span<std::uint32_t> row) {
    // Signed distance from the row centre to the nearer horizontal edge, positive inside.
    const float ey = ry - std::fabs(centre(y) - cy);
    paint_alphas(row, r.min_x, r.max_x, colour, [&](std::size_t x) {
      const float ex = rx - std::fabs(centre(x) - cx);
      // The nearer edge decides. With width 4 and cx 10, column 8 has ex 0.5 and full coverage
      // while column 7 has ex -0.5 and none, so edges on whole pixels stay sharp.
      return coverage_alpha(clamp_f32(min_f32(ex, ey) + 0.5f, 0.0f, 1.0f), sa);
    });
  });
}

// Finds the columns of [lo, hi) where a value that is a at column lo and grows by d per column
// lies within [p, q]. The result is half-open, and {hi, hi} means none.
std::pair<std::int64_t, std::int64_t> solve_span(std::int64_t lo, std::int64_t hi, float a, float d,
                                                 float p, float q) {
  base::ensure(lo <= hi, "solve_span: lo > hi");
  // The value hardly changes along the row, so it is all columns or none, and dividing by d is
  // avoided.
  if (std::fabs(d) < 0.000001f) {
    if (p <= a && a <= q) return {lo, hi};
    return {hi, hi};
  }
  const float t1 = (p - a) / d, t2 = (q - a) / d;
  // A negative d swaps t1 and t2, hence min and max. With lo 10, hi 30, a -6, d 0.5 and limits -2
  // and 2, t runs from 8 to 16 and the result is [18, 27). The sums saturate because a small d
  // makes t very large.
  const std::int64_t first = std::clamp(add_sat(lo, trunc_i64(std::ceil(min_f32(t1, t2)))), lo, hi);
  const std::int64_t last = std::clamp(add_sat(add_sat(lo, trunc_i64(std::floor(max_f32(t1, t2)))), 1), lo, hi);
  if (first >= last) return {hi, hi};
  return {first, last};
}

void fill_rotated_rect(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                       float cx, float cy, float width, float height, float angle) {
  if (canvas.empty() || !(width > 0.0f) || !(height > 0.0f)) return;
  const float hw = width * 0.5f, hh = height * 0.5f;
  const float s = std::sin(angle), c = std::cos(angle);
  // Half-extents of the upright box that encloses the rotated rectangle.
  const float ex = std::fabs(s) * hh + std::fabs(c) * hw;
  const float ey = std::fabs(c) * hh + std::fabs(s) * hw;
  const float sa = static_cast<float>(colour >> 24);
  // Below half a pixel the shrunken limits would cross, and solve_span, which orders its two
  // solutions, would still report a span.
  const bool has_inner = hw >= 0.5f && hh >= 0.5f;
  const PixelRect r = detail::painted_rect(canvas, clip, cx - ex - 0.5f, cx + ex + 1.5f, cy - ey - 0.5f, cy + ey + 1.5f);
  const std::int64_t lo = static_cast<std::int64_t>(r.min_x), hi = static_cast<std::int64_t>(r.max_x);
  paint_rows(canvas, r, [&](std::size_t y, std::span<std::uint32_t> row) {
    const float yy = centre(y) - cy;
    const float x_lo = centre(r.min_x) - cx;
    // u and v are the position along the rectangle's own axes at the first column; one column to
    // the right adds c to u and -s to v.
    const float u0 = x_lo * c + yy * s;
    const float v0 = yy * c - x_lo * s;
    auto both = [&](float du, float dv) {
      const auto [u_first, u_last] = solve_span(lo, hi, u0, c, -hw - du, hw + du);
      const auto [v_first, v_last] = solve_span(lo, hi, v0, -s, -hh - dv, hh + dv);
      return std::pair{std::max(u_first, v_first), std::min(u_last, v_last)};
    };
    const auto [o_lo, o_hi] = both(0.5f, 0.5f);
    if (o_lo >= o_hi) return;
    std::int64_t i_lo = o_hi, i_hi = o_hi;
    if (has_inner) {
      // With the limits drawn in by half a pixel, all four ramps in edge reach 1, so these columns
      // can take the plain colour.
      const auto [a, b] = both(-0.5f, -0.5f);
      // Cutting the inner span to the outer one keeps the three runs ordered and free of overlap.
      if (std::max(a, o_lo) < std::min(b, o_hi)) {
        i_lo = std::max(a, o_lo);
        i_hi = std::min(b, o_hi);
      }
    }
    auto edge = [&](std::size_t x) {
      const float xx = centre(x) - cx;
      const float u = xx * c + yy * s;
      const float v = yy * c - xx * s;
      // One ramp per side, multiplied: in a rectangle at least a pixel wide and high, a side's
      // midpoint gets 0.5 and a corner 0.25.
      const float cov = clamp_f32(hw + u + 0.5f, 0.0f, 1.0f) * clamp_f32(hw - u + 0.5f, 0.0f, 1.0f) *
                        clamp_f32(hh + v + 0.5f, 0.0f, 1.0f) * clamp_f32(hh - v + 0.5f, 0.0f, 1.0f);
      return coverage_alpha(cov, sa);
    };
    auto col = [](std::int64_t v) { return static_cast<std::size_t>(v); };
    paint_alphas(row, col(o_lo), col(i_lo), colour, edge);
    paint_full(row, col(i_lo), col(i_hi), colour);
    paint_alphas(row, col(i_hi), col(o_hi), colour, edge);
  });
}

void draw_image_fit(const Canvas& canvas, std::span<const std::uint32_t> image, std::size_t image_width,
                    std::size_t image_height, const std::optional<PixelRect>& clip, float cx, float cy,
                    float box_width, float box_height) {
  if (image_width == 0 || image_height == 0 || !holds_area(image.size(), image_width, image_height)) return;
  if (!(box_width > 0.0f) || !(box_height > 0.0f) || canvas.empty()) return;
  const float left = cx - box_width / 2.0f, top = cy - box_height / 2.0f;
  const float right = cx + box_width / 2.0f, bottom = cy + box_height / 2.0f;
  // Source pixels per canvas pixel. An image 200 wide in a box of 100 gives 2, so the first column
  // of a box on a whole pixel reads source column 1.
  const float sx = static_cast<float>(image_width) / box_width;
  const float sy = static_cast<float>(image_height) / box_height;
  const PixelRect r = detail::painted_rect(canvas, clip, std::floor(left), std::ceil(right), std::floor(top),
                                           std::ceil(bottom));
  paint_rows(canvas, r, [&](std::size_t y, std::span<std::uint32_t> row) {
    const float v = (centre(y) - top) * sy;
    // The bounds are rounded outwards, so the first row's centre can lie above the box: with top
    // at 10.7, row 10 is sampled at 10.5.
    if (v < 0.0f) return;
    // At the bottom the same rounding can put a centre past the box, so the index is held to the
    // last source row.
    const std::uint32_t* src_row = image.data() + std::min(trunc_size(v), image_height - 1) * image_width;
    std::array<std::uint32_t, kAlphaBatch> batch;
    std::size_t x = r.min_x;
    // u grows along the row: only a head of columns can lie left of the box.
    auto u_of = [&](std::size_t col) { return (centre(col) - left) * sx; };
    while (x < r.max_x && u_of(x) < 0.0f) ++x;
    while (x < r.max_x) {
      const std::size_t m = std::min(kAlphaBatch, r.max_x - x);
      for (std::size_t i = 0; i < m; ++i) batch[i] = src_row[std::min(trunc_size(u_of(x + i)), image_width - 1)];
      blend_span_under(row.subspan(x, m), std::span(batch).first(m));
      x += m;
    }
  });
}

}  // namespace vimra::paint
