/*
 * Paints a square picture as a disc with a soft edge, one source pixel per canvas pixel and
 * without scaling. The box around the disc is cut to the canvas and clip, and each pixel's
 * distance from the centre then gives its coverage.
 */
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"

#include <algorithm>
#include <cmath>

#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

// ⌊v⌋ truncated toward zero and floored at 0, cut to `limit`.
std::size_t box_bound(float v, std::size_t limit) {
  if (!(v > 0.0f)) return 0;
  // The cap before the cast keeps huge values within the integer's range.
  return std::min(limit, static_cast<std::size_t>(std::min(v, 1e9f)));
}

}  // namespace

void draw_avatar_disc(const vimra::paint::Canvas& canvas, base::ByteView rgb, std::size_t side, float cx, float cy,
                      float radius, const vimra::paint::PixelRect* clip) {
  if (side == 0 || !(radius > 0.0f) || canvas.empty()) return;
  const float g = radius + 0.5f;
  // Upper bounds are exclusive. For cx 10 and radius 4 the box covers columns 5 to 14.
  vimra::paint::PixelRect box{box_bound(std::floor(cx - g), canvas.width()),
                                    box_bound(std::floor(cy - g), canvas.height()),
                                    box_bound(std::floor(cx + g + 1), canvas.width()),
                                    box_bound(std::floor(cy + g + 1), canvas.height())};
  if (clip != nullptr) box = vimra::paint::intersect(box, *clip);
  if (box.empty()) return;
  canvas.grow_damage(box);
  const float outer = g * g;
  const float in_r = std::max(radius - 0.5f, 0.0f);
  const float inner = in_r * in_r;
  for (std::size_t y = box.min_y; y < box.max_y; ++y) {
    const float dy = static_cast<float>(y) + 0.5f - cy;
    const float sy = std::floor(dy + radius);
    if (sy < 0.0f || sy >= static_cast<float>(side)) continue;
    for (std::size_t x = box.min_x; x < box.max_x; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx;
      const float q = dx * dx + dy * dy;
      if (q >= outer) continue;
      const float sx = std::floor(dx + radius);
      if (sx < 0.0f || sx >= static_cast<float>(side)) continue;
      const std::size_t at = (static_cast<std::size_t>(sy) * side + static_cast<std::size_t>(sx)) * 3;
      // A buffer shorter than side * side * 3 leaves those pixels unpainted.
      if (at + 2 >= rgb.size()) continue;
      // Coverage falls from full to zero between the squared radii. For radius 10 these are 90.25
      // and 110.25, so q 100.25 gives 127.
      const auto c = q <= inner ? 255u : static_cast<std::uint32_t>((outer - q) / (outer - inner) * 255.0f);
      if (c == 0) continue;
      const std::uint32_t rgb24 = std::uint32_t{rgb[at]} << 16 | std::uint32_t{rgb[at + 1]} << 8 | rgb[at + 2];
      std::uint32_t& d = canvas.at(x, y);
      d = vimra::paint::under(d, c, vimra::paint::canvas_colour(rgb24));
    }
  }
}

}  // namespace qorvat::ui
