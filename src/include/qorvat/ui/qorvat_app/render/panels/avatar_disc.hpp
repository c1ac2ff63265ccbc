#pragma once
// A square RGB picture drawn as an anti-aliased disc under the canvas.

#include <cstddef>

#include "base/bytes.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace qorvat::ui {

// The square RGB picture of `side` (3 bytes a pixel, row by row) as a disc of
// `radius` at (cx, cy): each pixel takes the picture's pixel under it one for
// one from the disc's top-left corner (so a picture as wide as the disc draws
// pixel for pixel), the edge soft over one pixel. Pixels whose picture pixel
// lies outside the picture or the bytes stay undrawn; opaque pixels stay as
// they are; nothing is drawn for a radius of 0 or less, nor outside `clip`
// when one is given. The damage grows by the disc's box within the clip.
void draw_avatar_disc(const vimra::paint::Canvas& canvas, base::ByteView rgb, std::size_t side, float cx, float cy,
                      float radius, const vimra::paint::PixelRect* clip = nullptr);

}  // namespace qorvat::ui
