#include "vimra/host/hit.hpp"

#include <algorithm>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/paint/span.hpp"

namespace vimra::host {

HitId HitIdAllocator::next() {
  if (counter_ == 0xFFFF) {
    base::fatal(
        "HitId allocator overflowed u16 — more than 65 535 widgets registered, which is almost "
        "certainly a leak in the allocation pattern, not a real need");
  }
  return ++counter_;
}

HitId HitIdAllocator::reserve(std::size_t n) {
  if (n > std::size_t{0xFFFF} - counter_) {
    base::fatal("hit-id space exhausted: more than 65 535 ids reserved — a span is leaking, not a real need");
  }
  // A span of no ids at the very end gets first id 0; it addresses nothing.
  const HitId first = static_cast<HitId>(counter_ + 1);
  counter_ = static_cast<HitId>(counter_ + n);
  return first;
}

HitMask::HitMask(std::size_t width, std::size_t height) { resize(width, height); }

void HitMask::resize(std::size_t width, std::size_t height) {
  const auto area = paint::checked_mul(width, height);
  base::ensure(area.has_value(), "HitMask: width * height overflows");
  ids_.assign(*area, kNoHit);
  width_ = width;
  height_ = height;
}

void HitMask::clear() noexcept { std::fill(ids_.begin(), ids_.end(), kNoHit); }

HitId HitMask::hit_at(float x, float y) const noexcept {
  const std::int32_t ix = paint::trunc_i32(x), iy = paint::trunc_i32(y);
  if (ix < 0 || iy < 0) return kNoHit;
  const auto ux = static_cast<std::size_t>(ix), uy = static_cast<std::size_t>(iy);
  if (ux >= width_ || uy >= height_) return kNoHit;
  return ids_[uy * width_ + ux];
}

void require_mask_matches(const HitMask* mask, const paint::Canvas& canvas) {
  if (mask == nullptr || (mask->width() == canvas.width() && mask->height() == canvas.height())) return;
  base::fatal(base::format("HitMask dimensions {}×{} don't match canvas {}×{}", mask->width(),
                           mask->height(), canvas.width(), canvas.height()));
}

void Sprite::reset(std::size_t w, std::size_t h) {
  const auto area = paint::checked_mul(w, h);
  base::ensure(area.has_value(), "Sprite: width * height overflows");
  pixels.assign(*area, 0);
  width = w;
  height = h;
}

paint::Canvas Sprite::canvas(paint::PixelRect& damage) noexcept {
  return paint::Canvas(pixels, damage, width, height);
}

void blit_sprite_under(std::span<const std::uint32_t> pixels, std::size_t w, std::size_t h,
                       std::int64_t x, std::int64_t y, const paint::Canvas& canvas, HitMask* mask,
                       HitId id, const std::optional<paint::PixelRect>& clip) {
  if (w == 0 || h == 0) return;
  base::ensure(paint::holds_area(pixels.size(), w, h), "blit_sprite_under: sprite smaller than w * h");
  require_mask_matches(mask, canvas);
  const paint::PixelRect r = paint::clip_rect_span(canvas.clip(clip), x, y, w, h);
  if (r.empty()) return;
  canvas.grow_damage(r);
  // r lies inside the sprite's placement, so these offsets are within the sprite.
  const auto col0 = static_cast<std::size_t>(static_cast<std::int64_t>(r.min_x) - x);
  const auto row0 = static_cast<std::size_t>(static_cast<std::int64_t>(r.min_y) - y);
  const std::size_t span = r.width();
  for (std::size_t cy = r.min_y; cy < r.max_y; ++cy) {
    const std::span<const std::uint32_t> src = pixels.subspan((row0 + cy - r.min_y) * w + col0, span);
    paint::premul_span_under(canvas.row(cy).subspan(r.min_x, span), src);
    if (mask == nullptr) continue;
    HitId* ids = mask->ids().data() + cy * mask->width() + r.min_x;
    // Every entry is written back, changed or not, so the loop runs without branches.
    for (std::size_t i = 0; i < span; ++i) ids[i] = src[i] >= 0xFF000000u ? id : ids[i];
  }
}

void fill_hit_rect(std::span<HitId> cells, std::size_t width, std::size_t height, std::int64_t x0,
                   std::int64_t y0, std::int64_t x1, std::int64_t y1, HitId id) noexcept {
  auto clamp_to = [](std::int64_t v, std::size_t hi) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, paint::to_i64_sat(hi)));
  };
  const std::size_t rows_held = width == 0 ? 0 : std::min(height, cells.size() / width);
  const std::size_t cx0 = clamp_to(x0, width), cx1 = clamp_to(x1, width);
  const std::size_t cy0 = clamp_to(y0, rows_held), cy1 = clamp_to(y1, rows_held);
  if (cx0 >= cx1) return;
  for (std::size_t row = cy0; row < cy1; ++row) std::fill_n(cells.data() + row * width + cx0, cx1 - cx0, id);
}

}  // namespace vimra::host
