#pragma once
// A square RGB picture drawn as an anti-aliased disc under the canvas.

#include <cstddef>

#include "base/bytes.hpp"
#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

// `rgb` holds side × side RGB triples (fewer bytes, or side 0, draw nothing);
// it is sampled nearest-neighbour over the disc of `radius` at (cx, cy), the
// edge soft over one pixel; the damage grows by the disc's box.
void draw_avatar_disc(const vimra::paint::Canvas& canvas, base::ByteView rgb, std::size_t side, float cx, float cy,
                      float radius);

}  // namespace qorvat::ui
