#pragma once
// Glyph bitmaps from FreeType made into the images the compositor takes.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <optional>
#include <vector>

#include "vimra/text/rasteriser.hpp"

namespace vimra::text {

// A colour bitmap with premultiplied R, G, B, A per pixel, as floats for resampling.
struct ColourPlane {
  std::int32_t left = 0, top = 0;
  std::uint32_t width = 0, height = 0;
  std::vector<float> rgba;
};

// A rendered FreeType bitmap (grey, mono or premultiplied BGRA) as an image; colour comes
// out as straight RGBA. Nothing for other pixel modes.
std::optional<GlyphImage> image_from_bitmap(const FT_Bitmap& bitmap, std::int32_t left,
                                            std::int32_t top);

ColourPlane plane_from_bgra(const FT_Bitmap& bitmap, std::int32_t left, std::int32_t top);
// Area-averaged to `scale` times its size; nothing when the result would exceed
// `max_pixels`.
std::optional<ColourPlane> scale_plane(const ColourPlane& plane, float scale,
                                       std::size_t max_pixels);
// Under `matrix` (outline space, y upwards), sampled bilinearly; nothing for a singular or
// non-finite matrix or an image beyond `max_pixels`.
std::optional<ColourPlane> transform_plane(const ColourPlane& plane, const GlyphMatrix& matrix,
                                           std::size_t max_pixels);
// Straight RGBA bytes of a plane.
GlyphImage image_from_plane(const ColourPlane& plane);

}  // namespace vimra::text
