#pragma once
// The painter's target: a borrowed view of one frame's pixels (canvas form,
// row-major) and of the frame's damage rectangle, which every primitive grows.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vimra/paint/pixel_rect.hpp"

namespace vimra::paint {

class Canvas {
 public:
  // `pixels` must hold at least width × height pixels; a shorter buffer is a
  // broken invariant and ends the process.
  Canvas(std::span<std::uint32_t> pixels, PixelRect& damage, std::size_t width,
         std::size_t height);

  std::span<std::uint32_t> pixels() const noexcept { return pixels_; }
  PixelRect& damage() const noexcept { return *damage_; }
  std::size_t width() const noexcept { return width_; }
  std::size_t height() const noexcept { return height_; }
  bool empty() const noexcept { return width_ == 0 || height_ == 0; }

  // Row y (exactly width pixels); y < height.
  std::span<std::uint32_t> row(std::size_t y) const noexcept {
    return pixels_.subspan(y * width_, width_);
  }
  std::uint32_t& at(std::size_t x, std::size_t y) const noexcept { return pixels_[y * width_ + x]; }

  PixelRect bounds() const noexcept { return {0, 0, width_, height_}; }

  // The clip a primitive works in: the given one or the whole canvas, always
  // cut to the canvas so no write can leave the frame.
  PixelRect clip(const std::optional<PixelRect>& clip) const noexcept {
    return clip ? intersect(*clip, bounds()) : bounds();
  }

  void grow_damage(const PixelRect& r) const noexcept { grow(*damage_, r); }

 private:
  std::span<std::uint32_t> pixels_;
  PixelRect* damage_;
  std::size_t width_;
  std::size_t height_;
};

}  // namespace vimra::paint
