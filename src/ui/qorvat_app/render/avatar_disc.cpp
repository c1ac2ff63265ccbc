/*
 * Draws a square RGB image as a disc with a soft rim. It walks a bounding box clamped to the
 * canvas, takes each pixel's coverage from its distance to the centre, samples the nearest source
 * pixel and merges it with under. The same box is then added to the canvas damage.
 */
#include "qorvat/ui/qorvat_app/render/avatar_disc.hpp"

#include <algorithm>
#include <cmath>

#include "vimra/paint/colour.hpp"

namespace qorvat::ui {

void draw_avatar_disc(const vimra::paint::Canvas& canvas, base::ByteView rgb, std::size_t side, float cx, float cy,
                      float radius) {
  // Dividing avoids the overflow that side * side * 3 could hit. Side 64 needs 12288 bytes; 12287
  // gives 4095 / 64 = 63 and is refused. The negated comparison also refuses a NaN radius.
  if (side == 0 || rgb.size() / 3 / side < side || !(radius > 0.0f) || canvas.empty()) return;
  const auto w = static_cast<float>(canvas.width()), h = static_cast<float>(canvas.height());
  const auto x0 = static_cast<std::size_t>(std::clamp(std::floor(cx - radius - 1), 0.0f, w));
  const auto x1 = static_cast<std::size_t>(std::clamp(std::ceil(cx + radius + 1), 0.0f, w));
  const auto y0 = static_cast<std::size_t>(std::clamp(std::floor(cy - radius - 1), 0.0f, h));
  const auto y1 = static_cast<std::size_t>(std::clamp(std::ceil(cy + radius + 1), 0.0f, h));
  const vimra::paint::PixelRect box{x0, y0, x1, y1};
  if (box.empty()) return;
  const float scale = static_cast<float>(side) / (2.0f * radius);
  // With side 80 and radius 20 the scale is 2: offset -20 picks 0, offset 0 picks 40, and +20 is
  // clamped to 79.
  const auto pick = [&](float offset) {
    return std::min(side - 1, static_cast<std::size_t>(std::clamp((offset + radius) * scale, 0.0f, static_cast<float>(side - 1))));
  };
  for (std::size_t y = y0; y < y1; ++y) {
    for (std::size_t x = x0; x < x1; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      // Coverage ramps over one pixel at the rim: for radius 10, distance 9.5 gives 1, 10 gives
      // 0.5 and 10.5 gives 0.
      const float cover = std::clamp(radius + 0.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      const std::uint8_t* p = rgb.data() + (pick(dy) * side + pick(dx)) * 3;
      const std::uint32_t colour = vimra::paint::canvas_colour(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
      std::uint32_t& d = canvas.at(x, y);
      d = vimra::paint::under(d, static_cast<std::uint32_t>(cover * 255.0f), colour);
    }
  }
  canvas.grow_damage(box);
}

}  // namespace qorvat::ui
