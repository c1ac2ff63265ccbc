#pragma once
// Integer pixel rectangles: clipping rectangles and the frame's damage.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace vimra::paint {

// [min_x, max_x) × [min_y, max_y); empty when either minimum reaches its maximum.
struct PixelRect {
  std::size_t min_x = 0;
  std::size_t min_y = 0;
  std::size_t max_x = 0;
  std::size_t max_y = 0;

  constexpr bool empty() const noexcept { return min_x >= max_x || min_y >= max_y; }
  constexpr std::size_t width() const noexcept { return max_x > min_x ? max_x - min_x : 0; }
  constexpr std::size_t height() const noexcept { return max_y > min_y ? max_y - min_y : 0; }
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// "(min_x, min_y, max_x, max_y)", for logs and test failures.
std::string to_string(const PixelRect& r);
inline std::ostream& operator<<(std::ostream& os, const PixelRect& r) { return os << to_string(r); }

// The one union rule of damage: an empty accumulator becomes `r` (even an empty
// `r`); an empty `r` leaves a non-empty accumulator alone; otherwise the
// smallest rectangle holding both.
constexpr PixelRect unite(const PixelRect& acc, const PixelRect& r) noexcept {
  if (acc.empty()) return r;
  if (r.empty()) return acc;
  return {std::min(acc.min_x, r.min_x), std::min(acc.min_y, r.min_y),
          std::max(acc.max_x, r.max_x), std::max(acc.max_y, r.max_y)};
}

// The same with an optional accumulator: an absent one counts as empty.
constexpr PixelRect unite(const std::optional<PixelRect>& acc, const PixelRect& r) noexcept {
  return acc ? unite(*acc, r) : r;
}

// Grows `damage` in place by `r`.
constexpr void grow(PixelRect& damage, const PixelRect& r) noexcept { damage = unite(damage, r); }

// The overlap of two rectangles; its minimum never exceeds its maximum.
constexpr PixelRect intersect(const PixelRect& a, const PixelRect& b) noexcept {
  PixelRect out{std::max(a.min_x, b.min_x), std::max(a.min_y, b.min_y),
                std::min(a.max_x, b.max_x), std::min(a.max_y, b.max_y)};
  out.min_x = std::min(out.min_x, out.max_x);
  out.min_y = std::min(out.min_y, out.max_y);
  return out;
}

// The part of the rectangle (x, y, w, h) inside `clip`; may be empty. A start
// left of (or above) 0 starts at the clip's minimum; an end left of 0 collapses
// onto it.
PixelRect clip_rect_span(const PixelRect& clip, std::int64_t x, std::int64_t y, std::size_t w,
                         std::size_t h) noexcept;

}  // namespace vimra::paint
