#pragma once
// Video frames on the call screen: a frame scaled into a box under the
// canvas, and the picture-in-picture frame in front of the main one.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "qorvat/wave/call_media.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace qorvat::ui {

// The frame fitted into the box (bw × bh) keeping its aspect, centred (or at
// the box top when `top_aligned`), nearest neighbour, each pixel under the
// canvas unless its 2 × 2 block's mask byte is non-zero; the damage grows by
// the drawn rectangle cut to the canvas, which is returned. A frame whose
// sizes are zero or whose RGB bytes are fewer than w × h × 3 (counted in 64
// bits) draws nothing (an empty rectangle); a mask shorter than
// (h / 2) × (w / 2) is ignored and the frame drawn whole. Samples in the odd
// last column or row, which no mask block covers, are drawn unmasked.
vimra::paint::PixelRect draw_video_frame(const vimra::paint::Canvas& canvas, std::int64_t x, std::int64_t y,
                                         std::size_t box_width, std::size_t box_height, const wave::VideoFrame& frame,
                                         bool top_aligned);

// The square box of the picture-in-picture frame for a call box of the given
// top and height: side max(16, min(canvas width, height) / 4), its right edge
// side / 8 from the canvas's, its bottom side / 8 above the box's (never above
// the box top).
struct PictureBox {
  std::int64_t x = 0, y = 0;
  std::size_t side = 0;
};
PictureBox picture_in_picture_box(std::size_t canvas_width, std::size_t box_top, std::size_t box_height);

// The picture-in-picture frame (when there is one) in its box, then the main
// frame (when there is one) top aligned in the whole call box; painting under
// keeps the small picture in front.
void draw_call_pictures(const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& call_box,
                        const wave::PictureSlot& picture, const std::optional<wave::VideoFrame>& main);

}  // namespace qorvat::ui
