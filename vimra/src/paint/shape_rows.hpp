#pragma once
// What the row-band shapes share: bounds, the painted rectangle and the alpha
// of a partly covered pixel.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "vimra/paint/canvas.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::paint::detail {

// A bound computed in f32: truncated to i32 (NaN 0, saturating), then at least 0.
inline std::size_t bound(float v) { return static_cast<std::size_t>(std::max(trunc_i32(v), 0)); }

// The bounding rectangle [lo_x, hi_x) × [lo_y, hi_y) cut to the clip and the canvas.
inline PixelRect painted_rect(const Canvas& canvas, const std::optional<PixelRect>& clip, float lo_x,
                              float hi_x, float lo_y, float hi_y) {
  return intersect(canvas.clip(clip), PixelRect{bound(lo_x), bound(lo_y), bound(hi_x), bound(hi_y)});
}

// Coverage in [0, 1] times the colour's alpha, truncated and capped at 255.
inline std::uint8_t coverage_alpha(float coverage, float colour_alpha) {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(trunc_u32(coverage * colour_alpha), 255));
}

// Pixel alphas go through a small stack buffer, this many at a time.
inline constexpr std::size_t kAlphaBatch = 256;

}  // namespace vimra::paint::detail
