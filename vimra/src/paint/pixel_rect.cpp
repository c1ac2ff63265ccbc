/*
 * Cuts a positioned span to a clip rectangle one axis at a time, with saturating arithmetic, and
 * prints rectangles as text.
 */
#include "vimra/paint/pixel_rect.hpp"

#include <utility>

#include "base/format.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::paint {
namespace {

// One axis: start at `pos`, end at `pos + len`, both limited to [lo, hi].
std::pair<std::size_t, std::size_t> clip_axis(std::size_t lo, std::size_t hi, std::int64_t pos,
                                              std::size_t len) {
  auto limit = [&](std::int64_t v) {
    std::size_t u = static_cast<std::size_t>(v);
    // When hi < lo this returns lo for any v, so both ends meet and the span is empty.
    return u < lo ? lo : (u > hi ? std::max(lo, hi) : u);
  };
  const std::size_t start = pos < 0 ? lo : limit(pos);
  // Saturates so a huge len cannot wrap negative. With [0, 100], pos -5 and len 20 give 0 and 15.
  const std::int64_t end_pos = add_sat(pos, to_i64_sat(len));
  const std::size_t end = end_pos < 0 ? lo : limit(end_pos);
  return {start, end};
}

}  // namespace

std::string to_string(const PixelRect& r) {
  return base::format("({}, {}, {}, {})", r.min_x, r.min_y, r.max_x, r.max_y);
}

PixelRect clip_rect_span(const PixelRect& clip, std::int64_t x, std::int64_t y, std::size_t w,
                         std::size_t h) noexcept {
  auto [x0, x1] = clip_axis(clip.min_x, clip.max_x, x, w);
  auto [y0, y1] = clip_axis(clip.min_y, clip.max_y, y, h);
  return {x0, y0, x1, y1};
}

}  // namespace vimra::paint
