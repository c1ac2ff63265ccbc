/*
 * Paints a diagonal shadow around a window already present in the backing, finding its outline
 * from pixel alpha rather than from the given rectangle alone. The outline is followed from a
 * top-right anchor down the right edge and along the bottom, casting rays down-right, then from a
 * bottom-left corner up the left edge and along the top, casting weaker rays up-left. Walks read
 * the same buffer that the rays write, so the order of the passes matters.
 */
#include "vimra/paint/shadow.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::paint {
namespace {

using i64 = std::int64_t;

class Shadow {
 public:
  // Needs w > 0, which the caller checks first. A trailing partial row is dropped by the division.
  Shadow(std::span<std::uint32_t> px, i64 w, std::uint32_t d) : px_(px), w_(w), h_(static_cast<i64>(px.size()) / w), d_(d) {}

  i64 height() const { return h_; }

  std::uint32_t& at(i64 x, i64 y) {
    // Each access is checked, so rays and walks have to stop themselves before they step out.
    base::ensure(x >= 0 && y >= 0 && x < w_ && y < h_, "shadow: pixel outside the backing");
    return px_[static_cast<std::size_t>(y * w_ + x)];
  }
  bool transparent(i64 x, i64 y) { return (at(x, y) >> 24) == 0; }
  bool opaque(i64 x, i64 y) { return (at(x, y) >> 24) >= 254; }

  void ray_down_right(i64 x, i64 y, std::uint32_t s) {
    for (i64 k = 0;; ++k) {
      std::uint32_t& p = at(x + k, y + k);
      p = shadow_under(p, s);
      // d_ is at most 254, so s falls at each step and the ray ends. From s = 128 with d_ = 96 the
      // strengths are 128, 48, 18, 6 and 2.
      s = (s * d_) >> 8;
      if (s == 0 || y + k + 1 >= h_ || x + k + 1 >= w_) return;
    }
  }

  void ray_up_left(i64 x, i64 y, std::uint32_t s) {
    for (i64 k = 0;; ++k) {
      std::uint32_t& p = at(x - k, y - k);
      p = shadow_under(p, s);
      s = (s * d_) >> 8;
      // k == x or k == y means column or row 0 was just painted; another step would go negative.
      if (k == y || k == x || s == 0) return;
    }
  }

  // Walks up-left from (x, y) while transparent, staying in the buffer.
  void walk_up_left_transparent(i64& x, i64& y) {
    while (transparent(x, y) && x > 0 && y > 0) --x, --y;
  }
  // Moves along one diagonal, so a caller that first steps one row or column lands its next ray on
  // the neighbouring diagonal.
  void walk_down_right_transparent(i64& x, i64& y) {
    while (transparent(x, y) && x + 1 < w_ && y + 1 < h_) ++x, ++y;
  }

 private:
  std::span<std::uint32_t> px_;
  i64 w_, h_;
  std::uint32_t d_;
};

}  // namespace

std::uint32_t shadow_decay(float harmonic, float zoom) noexcept {
  // A larger zoom * harmonic gives a slower decay and longer rays: a product of 440 gives t = 45
  // and a decay of 211, while 100 gives 58, raised to 96.
  const std::uint32_t t = trunc_u32(1240.0f / (zoom * harmonic * 0.0625f));
  std::uint32_t d = t > 256 ? 0 : 256 - t;
  if (d < 97) d = 96;
  if (d >= 254) d = 254;
  return d;
}

void draw_window_shadow(std::span<std::uint32_t> backing, std::size_t width, ShadowWindow win,
                        float harmonic, float zoom, bool focused) {
  if (width == 0 || win.width <= 0 || win.height <= 0) return;
  const i64 W = static_cast<i64>(std::min<std::size_t>(width, INT64_MAX / 4));
  Shadow sh(backing, W, shadow_decay(harmonic, zoom));
  const i64 H = sh.height();
  const i64 L = std::max<i64>(0, win.x), T = std::max<i64>(0, win.y);
  const i64 R = std::min<i64>(W, std::max<i64>(0, i64{win.x} + win.width));
  const i64 B = std::min<i64>(H, std::max<i64>(0, i64{win.y} + win.height));
  // At least two rows are needed because the anchor search starts at T + 1.
  if (!(R > L && B > T && T + 1 < B)) return;
  const i64 mid_x = (L + R) / 2, mid_y = (T + B) / 2;
  const std::uint32_t s0 = focused ? 128 : 64, s1 = s0 / 2;

  // Top-right corner: the first painted pixel on the diagonal down-left.
  i64 ax = R - 1, ay = T + 1;
  bool found = false;
  for (i64 i = 0; i < R - L && ay < B && ax >= 0; ++i, --ax, ++ay) {
    if (!sh.transparent(ax, ay)) {
      found = true;
      break;
    }
  }
  if (!found) return;
  sh.ray_down_right(ax, ay, s0);
  i64 x = ax, y = ay;

  // Right edge, upper half: each row from the outline's right end.
  if (ay < mid_y) {
    for (i64 row = ay + 1; row < B; ++row) {
      while (sh.opaque(x, row) && x + 1 < W && row + 1 < H) ++x;
      y = row;
      sh.ray_down_right(x, y, s0);
      if (row == mid_y) break;
    }
  }

  // Right edge, lower part, down to where the outline turns into the bottom.
  while (y + 1 < B) {
    i64 cx = x, cy = y + 1;
    sh.walk_up_left_transparent(cx, cy);
    x = cx, y = cy;
    sh.ray_down_right(x, y, s0);
    // The outline is now further from the right side than from the bottom, so the bottom edge
    // takes over.
    if (std::max<i64>(0, R - 1 - x) > std::max<i64>(0, B - 1 - y)) break;
  }

  // Bottom edge, right half.
  while (x > mid_x) {
    i64 cx = x, cy = std::min(y + 1, B - 1);
    sh.walk_up_left_transparent(cx, cy);
    x = cx, y = cy;
    sh.ray_down_right(x, y, s0);
    // On the last row y can no longer advance, so x must, or the loop would stall.
    if (y >= B - 1) --x;
  }

  // Bottom-left corner: the first painted pixel on the diagonal up-right.
  std::uint32_t s = s0;
  i64 cx = L, cy = B - 2;
  bool corner = false;
  while (cy > T && cx < R) {
    if (!sh.transparent(cx, cy)) {
      corner = true;
      break;
    }
    ++cx, --cy;
  }
  if (!corner) {
    s = s1;
  } else {
    // Kept because the bottom walk moves x and y, and the left edge starts again from this corner.
    const i64 c_x = cx, c_y = cy;
    sh.ray_down_right(c_x, c_y, s0);
    x = c_x, y = c_y;
    // Bottom edge, left half.
    while (x < mid_x && x + 1 < W) {
      ++x;
      while (sh.opaque(x, y) && y < B - 1 && x + 1 < W) ++x, ++y;
      sh.ray_down_right(x, y, s0);
    }
    s = s1;
    sh.ray_up_left(c_x, c_y, s1);
    x = c_x, y = c_y;
    // Left edge, lower half.
    while (y > mid_y) {
      i64 wx = x, wy = y - 1;
      while (sh.opaque(wx, wy) && wx > 0 && wy > 0) --wx, --wy;
      x = wx, y = wy;
      sh.ray_up_left(x, y, s1);
    }
    // Left edge, upper part, up to where the outline turns into the top.
    while (y > T && x - L <= y - T) {
      i64 wx = x, wy = y - 1;
      sh.walk_down_right_transparent(wx, wy);
      x = wx, y = wy;
      sh.ray_up_left(x, y, s1);
    }
    // Top edge, left half.
    while (x < mid_x) {
      // Row T is the limit; once there, progress comes from the ++x below.
      i64 wx = x, wy = y > T ? y - 1 : y;
      sh.walk_down_right_transparent(wx, wy);
      x = wx, y = wy;
      sh.ray_up_left(x, y, s1);
      if (y <= T) {
        ++x;
        if (x >= mid_x || x >= W) break;
      }
    }
  }

  // Top edge, right half, from the top-right anchor.
  sh.ray_up_left(ax, ay, s);
  x = ax, y = ay;
  while (x > mid_x) {
    i64 wx = x - 1, wy = y;
    while (sh.opaque(wx, wy) && wy > T && wx > 0) --wx, --wy;
    x = wx, y = wy;
    sh.ray_up_left(x, y, s1);
  }
}

}  // namespace vimra::paint
