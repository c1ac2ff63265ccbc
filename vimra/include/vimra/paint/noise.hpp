#pragma once
// The textured backdrop: a procedural noise fixed to an origin row, growing
// outward from a vertical split line, painted opaque under the canvas.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vimra/paint/canvas.hpp"

namespace vimra::paint {

// The displayed colour (0xRRGGBB, not canvas form) the noise varies around.
inline constexpr std::uint32_t kNoiseColour = 0x000B140E;

// Fills the clip (or the canvas), shrunk by one pixel on every side unless
// `keep_edge`, with noise: every row carries two generators, one walking right
// from the split column (split_x, at most the canvas width; half the width when
// absent) seeded from `right_origin`, one walking left from it seeded from
// `left_origin` (default: right_origin). A pixel's colour depends only on its
// row, its column, the origins, the split, `start` and the canvas height, never
// on the clip or the pool. Nothing happens on a canvas narrower or lower than 2.
void fill_noise_under(const Canvas& canvas, const std::optional<PixelRect>& clip, bool keep_edge,
                      std::optional<std::size_t> split_x, std::int64_t right_origin,
                      std::optional<std::int64_t> left_origin, std::uint64_t start,
                      std::optional<std::uint32_t> colour);

}  // namespace vimra::paint
