#pragma once
// Group images: a layer's pixels placed under the canvas with a blend mode.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "vimra/paint/pixel_rect.hpp"

namespace vimra::group {

// Blend modes, by the effect on displayed colours. The blends work on stored
// (complemented) channels s of the image and d of the canvas.
enum class BlendMode : std::uint8_t {
  normal = 0,    // the image is premultiplied; plain under
  multiply = 1,  // 255 - ((255 - s) * (255 - d) >> 8)
  screen = 2,    // s * d >> 8
  add = 3,       // max(0, s + d - 255)
  subtract = 4,  // 255 - max(0, s - d)
  hard_light = 5,
  darken = 6,    // max(s, d)
  lighten = 7,   // min(s, d)
};

// Places the w × h image `src` (row-major) at (x, y) under `dst` (a row-major
// buffer of dst_width × dst_height canvas pixels) with blend mode `mode` (0..7).
// Sizes and position come from floats: truncated, saturating, NaN and negative
// sizes as 0. Nothing happens when src is empty, h is 0, the mode is unknown,
// `src` holds fewer than w × h pixels or `dst` fewer than dst_width × dst_height.
// Rows run one after another, each cut into 4096-pixel chunks on the pool. The
// damage rectangle is the caller's to grow.
void blit_group_image(std::span<const std::uint32_t> src, float x, float y, float w, float h,
                      std::uint8_t mode, std::span<std::uint32_t> dst, std::size_t dst_width,
                      std::size_t dst_height, const std::optional<paint::PixelRect>& clip);

// The blended stored channel b of modes 1..7 for image channel s and canvas
// channel d (0 for other modes).
std::uint32_t blended_channel(std::uint8_t mode, std::uint32_t s, std::uint32_t d) noexcept;

// One image pixel `s` composited under canvas pixel `d` with `mode` (0..7): the
// per-pixel rule of blit_group_image.
std::uint32_t group_pixel(std::uint8_t mode, std::uint32_t d, std::uint32_t s) noexcept;

}  // namespace vimra::group
