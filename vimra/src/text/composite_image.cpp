#include "composite_image.hpp"

#include <algorithm>
#include <array>

#include "vimra/paint/colour.hpp"
#include "vimra/paint/span.hpp"

namespace vimra::text {
namespace {

// Pixels handed to the span kernels at a time (a multiple of four), and the room to widen
// the last run to one.
constexpr std::size_t kStep = 252;
constexpr std::size_t kChunk = kStep + 3;

// Effective source alpha of coverage s under text alpha a and mask byte m.
inline std::uint32_t source_alpha(std::uint32_t s, std::uint32_t a, std::uint32_t m) {
  return s * a * m / 65025;
}

}  // namespace

void composite_glyph_image(const GlyphImage& image, std::int64_t col0, std::int64_t row0,
                           const ClipBounds& clip, std::span<std::uint32_t> pixels,
                           std::size_t width, std::uint32_t colour,
                           const paint::AlphaMask* mask) {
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
  if (text_alpha == 0) return;
  const std::uint8_t* mask_bytes = mask != nullptr ? mask->pixels().data() : nullptr;
  std::array<std::uint8_t, kChunk> alphas;
  std::array<std::uint32_t, kChunk> sources;

  for (std::int64_t j = j0; j < j1; ++j) {
    const std::size_t row = std::size_t(row0 + j) * width;
    for (std::int64_t i = i0; i < i1; i += std::int64_t(kStep)) {
      const std::size_t n = std::size_t(std::min<std::int64_t>(i1 - i, kStep));
      // The span kernels take four pixels a step; the run is widened to a multiple of four
      // with sources of alpha 0, which leave their pixels as they are, while it stays
      // inside the clip.
      std::size_t span = (n + 3) & ~std::size_t{3};
      if (col0 + i + std::int64_t(span) > clip.max_x) span = n;
      const std::size_t at = row + std::size_t(col0 + i);
      const std::span<std::uint32_t> dst = pixels.subspan(at, span);
      const std::uint8_t* src = image.data.data() + (std::size_t(j * w + i)) * stride;
      const std::uint8_t* m = mask_bytes != nullptr ? mask_bytes + at : nullptr;
      if (!colour_image) {
        if (text_alpha == 255 && m == nullptr) {  // the coverage is the source alpha
          std::copy_n(src, n, alphas.begin());
        } else {
          for (std::size_t k = 0; k < n; ++k)
            alphas[k] = std::uint8_t(source_alpha(src[k], text_alpha, m != nullptr ? m[k] : 255));
        }
        std::fill(alphas.begin() + std::ptrdiff_t(n), alphas.begin() + std::ptrdiff_t(span), 0);
        paint::alpha_span_under(dst, alphas.data(), colour);
        continue;
      }
      // A colour image brings its own colour, complemented into canvas form.
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint8_t* px = src + 4 * k;
        const std::uint32_t sa = source_alpha(px[3], text_alpha, m != nullptr ? m[k] : 255);
        sources[k] = sa << 24 | std::uint32_t(255 - px[0]) << 16 |
                     std::uint32_t(255 - px[1]) << 8 | std::uint32_t(255 - px[2]);
      }
      std::fill(sources.begin() + std::ptrdiff_t(n), sources.begin() + std::ptrdiff_t(span), 0);
      paint::blend_span_under(dst, std::span<const std::uint32_t>(sources.data(), span));
    }
  }
}

}  // namespace vimra::text
