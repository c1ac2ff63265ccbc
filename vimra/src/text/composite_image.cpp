#include "composite_image.hpp"

#include <algorithm>

#include "vimra/paint/colour.hpp"

namespace vimra::text {

void composite_glyph_image(const GlyphImage& image, std::int64_t col0, std::int64_t row0,
                           const ClipBounds& clip, std::span<std::uint32_t> pixels,
                           std::size_t width, std::uint32_t colour, const paint::AlphaMask* mask) {
  const auto w = static_cast<std::int64_t>(image.width);
  const auto h = static_cast<std::int64_t>(image.height);
  const std::int64_t i0 = std::max<std::int64_t>(0, clip.min_x - col0);
  const std::int64_t i1 = std::min(w, clip.max_x - col0);
  const std::int64_t j0 = std::max<std::int64_t>(0, clip.min_y - row0);
  const std::int64_t j1 = std::min(h, clip.max_y - row0);
  if (i0 >= i1 || j0 >= j1) return;
  const bool colour_image = image.content == ImageContent::colour;
  const std::size_t stride = colour_image ? 4 : 1;
  if (image.data.size() < std::size_t(w) * std::size_t(h) * stride) return;
  const std::uint32_t text_alpha = paint::alpha_of(colour);
  std::span<const std::uint8_t> mask_bytes;
  if (mask != nullptr) mask_bytes = mask->pixels();
  for (std::int64_t j = j0; j < j1; ++j) {
    const std::size_t row = std::size_t(row0 + j) * width;
    const std::uint8_t* src = image.data.data() + std::size_t(j * w) * stride;
    for (std::int64_t i = i0; i < i1; ++i) {
      const std::uint8_t* px = src + std::size_t(i) * stride;
      const std::uint32_t s = colour_image ? px[3] : px[0];
      if (s == 0) continue;
      const std::size_t at = row + std::size_t(col0 + i);
      const std::uint32_t m = mask != nullptr ? mask_bytes[at] : 255;
      const std::uint32_t p = s * text_alpha * m;
      if (p < 65025) continue;
      const std::uint32_t sa = p / 65025;
      std::uint32_t channels = colour;
      if (colour_image)  // displayed colour to canvas form
        channels = std::uint32_t(255 - px[0]) << 16 | std::uint32_t(255 - px[1]) << 8 |
                   std::uint32_t(255 - px[2]);
      pixels[at] = paint::under(pixels[at], sa, channels);
    }
  }
}

}  // namespace vimra::text
