/*
 * Draws a text layout onto a canvas of 32-bit pixels, with optional clip, mask, slant and affine
 * transform. Untransformed glyphs come from the rasteriser by their physical key; the others are
 * looked up in a cache of transformed glyphs by face, glyph, size and snapped matrix, and rendered
 * on a miss. Both ways end in composite_glyph_image, which relies on the bounds worked out here to
 * lie inside the canvas.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "composite_image.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::text {
namespace {

constexpr float kTurn = 2 * std::numbers::pi_v<float>;

bool is_identity(const Affine& m) {
  return m.a == 1 && m.b == 0 && m.c == 0 && m.d == 1 && m.e == 0 && m.f == 0;
}

}  // namespace

// Turns the matrix back to the nearest lower of a limited number of angles, which keeps down the
// number of distinct glyph images. The number is the circumference of a circle as wide as the font
// size, rounded up to a multiple of 8: size 16 gives 51, then 56 steps of about 6.43 degrees, so
// 20 degrees becomes 19.29. Only a rotation is applied, so scale and shear stay.
GlyphMatrix snapped_glyph_matrix(float font_size, const Affine& m, float slant) {
  float a = m.a, b = m.b, c = m.c, d = m.d;
  const float theta = std::atan2(b, a);
  const std::uint64_t n = paint::trunc_u32(std::ceil(font_size * 0.5f * kTurn));
  // With no steps, as for font size 0, q stays 0 and the rotation is taken out altogether.
  float q = 0;
  if (n + 7 >= 8) {
    const std::uint64_t steps = (n + 7) & ~std::uint64_t{7};
    float turned = std::fmod(theta, kTurn);
    if (turned < 0) turned += kTurn;
    const float unit = kTurn / static_cast<float>(steps);
    q = std::floor(turned / unit) * unit;
  }
  const float delta = q - theta;
  if (delta != 0) {
    const float sn = std::sin(delta), cs = std::cos(delta);
    const float a1 = a * cs - b * sn, b1 = a * sn + b * cs;
    const float c1 = c * cs - d * sn, d1 = c * sn + d * cs;
    a = a1, b = b1, c = c1, d = d1;
  }
  // The slant adds a share of the resulting y to x: the identity with slant 0.25 gives {1, 0.25,
  // 0, 1}, moving a point 8 up by 2 to the right.
  return {a + slant * c, b + slant * d, c, d};
}

void composite_glyphs(TextRenderer& renderer, const LayoutBuffer& layout,
                      std::span<std::uint32_t> pixels, std::size_t width, std::size_t height,
                      float x, float y, float line_width, float line_height, float slant,
                      std::uint32_t colour, Alignment alignment,
                      std::optional<paint::PixelRect> clip, const paint::AlphaMask* mask,
                      std::optional<Affine> transform) {
  const float x0 = alignment == Alignment::right  ? x - line_width
                   : alignment == Alignment::left ? x
                                                  : x - line_width / 2;
  const float y0 = y - line_height / 2;
  paint::require_mask_fits(mask, width, height);
  if (!paint::holds_area(pixels.size(), width, height)) return;
  // The clip, kept inside the canvas so that no write leaves it.
  paint::PixelRect area = paint::intersect(clip.value_or(paint::PixelRect{0, 0, width, height}),
                                           paint::PixelRect{0, 0, width, height});
  const ClipBounds bounds{paint::to_i64_sat(area.min_x), paint::to_i64_sat(area.min_y),
                          paint::to_i64_sat(area.max_x), paint::to_i64_sat(area.max_y)};
  if (bounds.min_x >= bounds.max_x || bounds.min_y >= bounds.max_y) return;

  const bool transformed = slant != 0 || (transform && !is_identity(*transform));
  const Affine m = transform.value_or(Affine{});
  const FontDatabase& db = renderer.fonts().db();
  for (const LayoutLine& line : layout.lines()) {
    // Cut to whole pixels and added after physical(), so the line's baseline has no part in the
    // glyph's key.
    const std::int64_t baseline = paint::trunc_i32(line.baseline);
    for (const LayoutGlyph& glyph : line.glyphs) {
      const PhysicalGlyph at = glyph.physical(x0, y0);
      if (!transformed) {
        const GlyphImage* image = renderer.rasteriser().image(db, at.key);
        if (image == nullptr) continue;
        composite_glyph_image(*image, std::int64_t{at.x} + image->left,
                              std::int64_t{at.y} + baseline - image->top, bounds, pixels, width,
                              colour, mask);
        continue;
      }
      const TransformedKey key{glyph.face, glyph.glyph, glyph.font_size,
                               snapped_glyph_matrix(glyph.font_size, m, slant)};
      const GlyphImage* image = renderer.transformed_glyphs().find(key);
      if (image == nullptr) {
        auto made = renderer.rasteriser().transformed_image(
            db, glyph.face, glyph.glyph, std::max(glyph.font_size, 0.0f), key.matrix);
        // A failed rendering is not stored, so the glyph is tried again at its next use.
        if (!made) continue;
        image = &renderer.transformed_glyphs().insert(key, std::move(*made));
      }
      const auto px = static_cast<float>(at.x);
      const auto py = static_cast<float>(std::int64_t{at.y} + baseline);
      // The position goes through the exact matrix, while the glyph's shape uses the snapped one;
      // snapping therefore does not shift glyphs along the line. The slant does not move the
      // origin either.
      const std::int64_t tx = paint::trunc_i32(m.a * px + m.c * py + m.e);
      const std::int64_t ty = paint::trunc_i32(m.b * px + m.d * py + m.f);
      composite_glyph_image(*image, tx + image->left, ty - image->top, bounds, pixels, width,
                            colour, mask);
    }
  }
}

}  // namespace vimra::text
