#pragma once
// Hit identifiers: every widget that can be clicked, hovered, focused or typed
// into carries a HitId, and painting writes it into the hit mask at the pixels
// the widget paints fully opaque. The pointer is resolved by reading the mask.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::host {

// 0 is no widget; ids handed out run from 1 to 65 535.
using HitId = std::uint16_t;
inline constexpr HitId kNoHit = 0;

// The one counter of the run that every widget takes its ids from. Ids are
// never returned or reused; running out is a leak and ends the process.
class HitIdAllocator {
 public:
  // The next id; the first is 1.
  HitId next();
  // The first id of a span of n consecutive ids; the next id handed out follows
  // the span. Item i of the span is first + i.
  HitId reserve(std::size_t n);
  // The last id handed out (0 before the first).
  HitId last() const noexcept { return counter_; }

 private:
  HitId counter_ = 0;
};

// One HitId per canvas pixel, row-major (entry y × width + x), the canvas's size.
class HitMask {
 public:
  HitMask() = default;
  HitMask(std::size_t width, std::size_t height);

  // Takes a new size; every entry becomes 0.
  void resize(std::size_t width, std::size_t height);
  // Every entry 0, as before a frame is painted.
  void clear() noexcept;

  std::size_t width() const noexcept { return width_; }
  std::size_t height() const noexcept { return height_; }
  std::span<HitId> ids() noexcept { return ids_; }
  std::span<const HitId> ids() const noexcept { return ids_; }
  HitId& at(std::size_t x, std::size_t y) noexcept { return ids_[y * width_ + x]; }
  HitId at(std::size_t x, std::size_t y) const noexcept { return ids_[y * width_ + x]; }

  // The id under a point in canvas pixels: each coordinate truncated to a
  // signed 32-bit integer (saturating, NaN as 0); 0 for a negative coordinate
  // or one at or past the mask's width or height.
  HitId hit_at(float x, float y) const noexcept;

 private:
  std::vector<HitId> ids_;
  std::size_t width_ = 0;
  std::size_t height_ = 0;
};

// A mask handed to a painter must match the canvas; any other size is a broken
// invariant and ends the process. No mask passes.
void require_mask_matches(const HitMask* mask, const paint::Canvas& canvas);

// A block of width × height pixels in canvas form (premultiplied), row-major:
// the cached face, label and text layers of the widgets.
struct Sprite {
  std::vector<std::uint32_t> pixels;
  std::size_t width = 0;
  std::size_t height = 0;

  // width × height transparent pixels, reusing the storage.
  void reset(std::size_t w, std::size_t h);
  bool empty() const noexcept { return width == 0 || height == 0; }
  // A canvas over the sprite, growing `damage`.
  paint::Canvas canvas(paint::PixelRect& damage) noexcept;
};

// Composites the w × h sprite with its top-left at (x, y) under the canvas,
// within the clip. The damage grows by the visible part (even when no pixel
// changes); a sprite wholly outside touches nothing. Every opaque sprite pixel
// writes `id` into the mask, also over canvas pixels that were already opaque;
// pixels of alpha 1 to 254 blend without writing it. `pixels` must hold
// w × h pixels; a shorter run ends the process.
void blit_sprite_under(std::span<const std::uint32_t> pixels, std::size_t w, std::size_t h,
                       std::int64_t x, std::int64_t y, const paint::Canvas& canvas, HitMask* mask,
                       HitId id, const std::optional<paint::PixelRect>& clip);

inline void blit_sprite_under(const Sprite& sprite, std::int64_t x, std::int64_t y,
                              const paint::Canvas& canvas, HitMask* mask, HitId id,
                              const std::optional<paint::PixelRect>& clip) {
  blit_sprite_under(sprite.pixels, sprite.width, sprite.height, x, y, canvas, mask, id, clip);
}

// Writes `id` into the cells of (x0, y0)–(x1, y1) (maxima exclusive) of a
// width × height mask held row-major in `cells`, whatever is painted there:
// negative corners are raised to 0, x1 and y1 are limited to the width and the
// height, and an empty rectangle writes nothing. Rows `cells` does not hold
// whole are left alone, so no write passes its end.
void fill_hit_rect(std::span<HitId> cells, std::size_t width, std::size_t height, std::int64_t x0,
                   std::int64_t y0, std::int64_t x1, std::int64_t y1, HitId id) noexcept;

// The same over a hit mask.
inline void fill_hit_rect(HitMask& mask, std::int64_t x0, std::int64_t y0, std::int64_t x1,
                          std::int64_t y1, HitId id) noexcept {
  fill_hit_rect(mask.ids(), mask.width(), mask.height(), x0, y0, x1, y1, id);
}

}  // namespace vimra::host
