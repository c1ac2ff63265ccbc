/*
 * Sets up a canvas as a view over the caller's pixels and damage rectangle, which must both
 * outlive it, after checking the buffer's size.
 */
#include "vimra/paint/canvas.hpp"

#include "base/fatal.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::paint {

Canvas::Canvas(std::span<std::uint32_t> pixels, PixelRect& damage, std::size_t width,
               std::size_t height)
    : pixels_(pixels), damage_(&damage), width_(width), height_(height) {
  base::ensure(holds_area(pixels.size(), width, height),
               "Canvas: pixel buffer smaller than width * height");
}

}  // namespace vimra::paint
