/*
 * Fills a face with superellipse corners, and builds the tables that describe such corners. A
 * table is made by walking the curve from the edge of the corner square to its diagonal, storing a
 * whole inset and two alphas per step; fill_corner mirrors each entry across the diagonal and into
 * the right corner. fill_squircle draws the four corners and then the rows between them, with Face
 * limiting all writes to the target, the face and the clip.
 */
#include "vimra/paint/squircle.hpp"

#include <algorithm>
#include <cmath>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/span.hpp"

namespace vimra::paint {
namespace {

// Packs the whole inset into bits 0-15, the outside alpha into 16-23 and the inside alpha into
// 24-31. For g = 2.25 these are 2, 128 and 221. The caps at 255 keep a value of 256 from spilling
// into the next field.
std::uint32_t pack_entry(float g) {
  const std::uint32_t inset = trunc_sat<std::uint16_t>(g);
  const float frac = g - std::floor(g);
  const std::uint32_t outside = std::min<std::uint32_t>(255, trunc_u32(256.0f * std::sqrt(frac)));
  const std::uint32_t inside = std::min<std::uint32_t>(255, trunc_u32(256.0f * std::sqrt(1.0f - frac)));
  return inset | outside << 16 | inside << 24;
}

// The profile walk shared by the builders. `curve(d)` gives x(d) with the power's
// base raised to 0, so steps past the radius end the walk instead of giving NaN.
template <class Curve>
std::vector<std::uint32_t> walk(float radius, std::uint32_t first_step, bool keep_zero, Curve curve,
                                std::uint32_t* last_step = nullptr) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t d = first_step;; ++d) {
    const float df = static_cast<float>(d);
    const float x = curve(df);
    const float g = radius - x;
    // The builders that start at step 0 keep entries with no inset; the one that starts at 1 drops
    // them.
    if (keep_zero ? g >= 0.0f : g > 0.0f) out.push_back(pack_entry(g));
    // Past the diagonal the mirrored half takes over. The crossing step is stored first: radius 10
    // with exponent 2 ends at d = 8, where x is 6, giving nine entries from step 0.
    if (df > x) {
      if (last_step) *last_step = d;
      return out;
    }
  }
}

// An infinite radius would keep x infinite and the walk would never end.
bool usable_radius(float radius) { return radius >= 1.0f && std::isfinite(radius); }

// x^n for a whole n >= 1, by squaring.
float powi(float x, std::uint32_t n) {
  float out = 1.0f;
  // For n = 5, binary 101, x and x^4 are multiplied in and x^2 is skipped.
  while (n != 0) {
    if (n & 1) out *= x;
    x *= x;
    n >>= 1;
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> squircle_edge_table(float radius, float exponent) {
  if (!usable_radius(radius) || !(exponent > 0.0f) || !std::isfinite(exponent)) return {};
  const float inv = 1.0f / exponent;
  return walk(radius, 0, true, [&](float d) {
    return radius * std::pow(max_f32(1.0f - std::pow(d / radius, exponent), 0.0f), inv);
  });
}

std::vector<std::uint32_t> squircle_edge_table_cubic(float radius) {
  if (!usable_radius(radius)) return {};
  return walk(radius, 0, true, [&](float d) {
    const float t = d / radius;
    return radius * std::cbrt(max_f32(1.0f - t * t * t, 0.0f));
  });
}

SquircleFromOne squircle_edge_table_from_one(float radius, std::int32_t exponent) {
  SquircleFromOne out;
  if (!(radius > 0.0f) || !std::isfinite(radius) || exponent < 1) return out;
  const float inv = 1.0f / static_cast<float>(exponent);
  std::uint32_t last = 0;
  out.entries = walk(
      radius, 1, false,
      [&](float d) {
        return radius * std::pow(max_f32(1.0f - powi(d / radius, static_cast<std::uint32_t>(exponent)), 0.0f), inv);
      },
      &last);
  // Reversed so the entry nearest the diagonal comes first.
  std::reverse(out.entries.begin(), out.entries.end());
  // The part of the radius the walk did not reach: radius 10 and exponent 2 stop at step 8 and
  // leave 2.
  out.straight = trunc_u32(radius - static_cast<float>(last));
  return out;
}

std::uint32_t SquircleColour::at(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const noexcept {
  if (!two_tone_) return first_;
  float fx = static_cast<float>(x), fy = static_cast<float>(y);
  if (framed_) {
    // Subtracted as signed values because a pixel may lie left of or above the frame.
    fx = static_cast<float>(static_cast<std::int64_t>(x) - frame_left_);
    fy = static_cast<float>(static_cast<std::int64_t>(y) - frame_top_);
    w = frame_width_;
    h = frame_height_;
  }
  const float s = fx / static_cast<float>(w) + fy / static_cast<float>(h);
  // The tones meet on the diagonal from top right to bottom left, which itself belongs to the
  // first. In a 100 by 50 area (50, 25) gives exactly 1 and the first colour, (51, 25) the second.
  return s <= 1.0f ? first_ : second_;
}

namespace {

// The target and the face, in signed coordinates. Writes outside the target or
// the face are dropped: a face narrower than twice a radius keeps its corners
// inside it.
struct Face {
  std::span<std::uint32_t> px;
  std::int64_t tw, th;
  // Half-open and signed: the face may reach beyond the target on any side.
  std::int64_t left, top, right, bottom;
  const SquircleColour& colour;
  PixelRect clip;  // within the target

  std::int64_t x_lo() const { return std::max({left, std::int64_t{0}, to_i64_sat(clip.min_x)}); }
  std::int64_t x_hi() const { return std::min({right, tw, to_i64_sat(clip.max_x)}); }
  std::int64_t y_lo() const { return std::max({top, std::int64_t{0}, to_i64_sat(clip.min_y)}); }
  std::int64_t y_hi() const { return std::min({bottom, th, to_i64_sat(clip.max_y)}); }
  bool inside(std::int64_t x, std::int64_t y) const { return x >= x_lo() && y >= y_lo() && x < x_hi() && y < y_hi(); }

  void edge(std::int64_t x, std::int64_t y, std::uint32_t alpha) const {
    if (!inside(x, y)) return;
    std::uint32_t& d = px[static_cast<std::size_t>(y * tw + x)];
    d = under(d, alpha, colour.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y),
                                  static_cast<std::size_t>(tw), static_cast<std::size_t>(th)));
  }

  // Columns [x0, x1) of row y at alpha 255, split where a two-tone colour turns.
  void run(std::int64_t y, std::int64_t x0, std::int64_t x1) const {
    // Must come before the subspan, whose offset is valid just for rows of the target.
    if (y < y_lo() || y >= y_hi()) return;
    x0 = std::max(x0, x_lo());
    x1 = std::min(x1, x_hi());
    if (x0 >= x1) return;
    std::span<std::uint32_t> row = px.subspan(static_cast<std::size_t>(y * tw), static_cast<std::size_t>(tw));
    std::int64_t split = x1;
    if (colour.two_tone()) {
      // The first colour holds on a prefix of the row: find where it ends.
      auto first_at = [&](std::int64_t x) {
        // Compared by value, so two equal tones put the split at x1 and the first colour fills the
        // run.
        return colour.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y), static_cast<std::size_t>(tw),
                         static_cast<std::size_t>(th)) == colour.first();
      };
      std::int64_t lo = x0, hi = x1;  // first_at holds before lo, fails from hi
      while (lo < hi) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        if (first_at(mid)) lo = mid + 1; else hi = mid;
      }
      split = lo;
    }
    auto fill = [&](std::int64_t a, std::int64_t b, std::uint32_t c) {
      if (a < b) fill_span_under(row.subspan(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)), 255, c);
    };
    fill(x0, split, colour.first());
    fill(split, x1, colour.second());
  }

  // Rows [y0, y1) of column x at alpha 255.
  void column(std::int64_t x, std::int64_t y0, std::int64_t y1) const {
    if (x < x_lo() || x >= x_hi()) return;
    // Column pixels are not adjacent in memory, so each goes through edge with its own colour
    // lookup.
    for (std::int64_t y = std::max(y0, y_lo()); y < std::min(y1, y_hi()); ++y) edge(x, y, 255);
  }
};

void fill_corner(const Face& f, std::int64_t r, bool mx, bool my, std::span<const std::uint32_t> table) {
  // Local column j and row i count inward from the face's outer corner.
  auto col = [&](std::int64_t j) { return mx ? f.right - 1 - j : f.left + j; };
  auto row = [&](std::int64_t i) { return my ? f.bottom - 1 - i : f.top + i; };
  // A run of local positions [a, b] as an ascending range of target positions.
  auto cols = [&](std::int64_t a, std::int64_t b) {
    // Mirroring reverses the order, so the ends swap. With right = 100, local [2, 5] becomes [94,
    // 98).
    return mx ? std::pair{col(b), col(a) + 1} : std::pair{col(a), col(b) + 1};
  };
  auto rows = [&](std::int64_t a, std::int64_t b) {
    return my ? std::pair{row(b), row(a) + 1} : std::pair{row(a), row(b) + 1};
  };
  for (std::size_t k = 0; k < table.size(); ++k) {
    const std::int64_t d = static_cast<std::int64_t>(k);
    const std::int64_t n = table[k] & 0xFFFF;
    // The inside alpha: the edge pixel at inset n is the one the curve passes through.
    const std::uint32_t a = table[k] >> 24;
    // Checked before far is used, since d > r would make it negative.
    if (n > d || d > r) break;
    const std::int64_t far = r - d;
    // Row part: local row r − d.
    f.edge(col(n), row(far), a);
    // The run stops at the diagonal, local column far; columns further in belong to the column
    // parts of smaller d.
    if (n + 1 <= far) {
      auto [x0, x1] = cols(n + 1, far);
      f.run(row(far), x0, x1);
    }
    // Column part: local column r − d.
    f.edge(col(far), row(n), a);
    if (n + 1 <= far) {
      auto [y0, y1] = rows(n + 1, far);
      f.column(col(far), y0, y1);
    }
  }
}

}  // namespace

void fill_squircle(std::span<std::uint32_t> target, std::size_t target_width,
                   std::size_t target_height, std::int64_t left, std::int64_t top,
                   std::int64_t right, std::int64_t bottom, const SquircleRadii& radii,
                   float exponent, const SquircleColour& colour,
                   const std::optional<PixelRect>& clip) {
  if (!holds_area(target.size(), target_width, target_height)) return;
  if (left >= right || top >= bottom) return;
  const PixelRect whole{0, 0, target_width, target_height};
  // The clip is cut to the target here, as Face expects.
  const Face f{target,      to_i64_sat(target_width), to_i64_sat(target_height), left, top, right, bottom,
               colour,      clip ? intersect(*clip, whole) : whole};

  // Corner order is top left, top right, bottom right, bottom left, matching the radii.
  constexpr bool kMirrorX[4] = {false, true, true, false};
  constexpr bool kMirrorY[4] = {false, false, true, true};
  for (int k = 0; k < 4; ++k) {
    if (radii[k] == 0) continue;
    const float r = static_cast<float>(radii[k]);
    const std::vector<std::uint32_t> table =
        exponent == 3.0f ? squircle_edge_table_cubic(r) : squircle_edge_table(r, exponent);
    fill_corner(f, to_i64_sat(radii[k]), kMirrorX[k], kMirrorY[k], table);
  }

  const std::int64_t fh = bottom - top;
  const std::int64_t r_tl = to_i64_sat(radii[0]), r_tr = to_i64_sat(radii[1]);
  const std::int64_t r_br = to_i64_sat(radii[2]), r_bl = to_i64_sat(radii[3]);
  for (std::int64_t y = f.y_lo(); y < f.y_hi(); ++y) {
    const std::int64_t ry = y - top;
    // Rows level with a corner start past its square, which fill_corner has handled. For height
    // 100 with left radii 20 and 10, rows 0-19 start at 20, rows 20-89 at 0 and rows 90-99 at 10.
    // The top radius wins if both apply.
    const std::int64_t start = left + (ry < r_tl ? r_tl : (ry >= fh - r_bl ? r_bl : 0));
    const std::int64_t end = right - (ry < r_tr ? r_tr : (ry >= fh - r_br ? r_br : 0));
    // On a narrow face start can pass end; run then draws nothing.
    f.run(y, start, end);
  }
}

}  // namespace vimra::paint
