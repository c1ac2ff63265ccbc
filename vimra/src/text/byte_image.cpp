/*
 * Blends laid-out text into a byte image of N interleaved channels, N being the size of the given
 * colour. Each glyph gives a pixel position and a key, the renderer's rasteriser returns the image
 * for that key, and its coverage mixes colour over what the bytes already hold. Glyphs are drawn
 * in layout order, so a later one lies over an earlier one.
 */
#include "base/fatal.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::text {

void blend_glyphs_into_bytes(TextRenderer& renderer, const LayoutBuffer& layout,
                             std::span<std::uint8_t> bytes, std::uint32_t width,
                             std::uint32_t height, float x, float y, float line_width,
                             float line_height, std::span<const std::uint8_t> colour,
                             bool left_aligned) {
  const std::size_t n = colour.size();
  if (n == 0) return;
  // Two 32-bit sizes cannot overflow 64 bits, so only the product with N is checked. The pixel
  // index below relies on this bound.
  auto area = paint::checked_mul(std::uint64_t{width} * height, n);
  base::ensure(area && *area <= bytes.size(), "byte image smaller than width * height * N");
  const float x0 = left_aligned ? x : x - line_width / 2;
  const float y0 = y - line_height / 2;
  const FontDatabase& db = renderer.fonts().db();
  for (const LayoutLine& line : layout.lines()) {
    for (const LayoutGlyph& glyph : line.glyphs) {
      const PhysicalGlyph at = glyph.physical(x0, y0 + line.baseline);
      const GlyphImage* image = renderer.rasteriser().image(db, at.key);
      if (image == nullptr || image->width == 0 || image->height == 0) continue;
      const bool colour_image = image->content == ImageContent::colour;
      const std::size_t stride = colour_image ? 4 : 1;
      const std::int64_t px = std::int64_t{at.x} + image->left;
      const std::int64_t py = std::int64_t{at.y} - image->top;
      for (std::uint32_t j = 0; j < image->height; ++j) {
        const std::int64_t ty = py + j;
        if (ty < 0 || ty >= std::int64_t{height}) continue;
        for (std::uint32_t i = 0; i < image->width; ++i) {
          const std::int64_t tx = px + i;
          if (tx < 0 || tx >= std::int64_t{width}) continue;
          const std::uint8_t* src = &image->data[(std::size_t{j} * image->width + i) * stride];
          const std::uint32_t k = colour_image ? src[3] : src[0];
          if (k == 0) continue;
          std::uint8_t* dst = &bytes[(std::size_t(ty) * width + std::size_t(tx)) * n];
          for (std::size_t c = 0; c < n; ++c) {
            // A colour image supplies three channels; a fourth or later one still moves towards
            // the text colour.
            const std::uint32_t s = colour_image && c < 3 ? src[c] : colour[c];
            // The weights add up to 256, so the result fits a byte: 200 over 100 at k = 128 gives
            // 38400 >> 8 = 150.
            dst[c] = static_cast<std::uint8_t>((s * k + dst[c] * (256 - k)) >> 8);
          }
        }
      }
    }
  }
}

}  // namespace vimra::text
