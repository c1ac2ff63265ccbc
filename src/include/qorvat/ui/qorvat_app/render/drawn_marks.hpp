#pragma once
// Small drawn marks: widening and stamping coverage bytes (the wordmark's
// glow), and the two icons of the compose bar.

#include <cstddef>
#include <cstdint>
#include <span>

#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

// Widens coverage in place: forward from the second byte each v becomes
// max(v, (3·p + v) >> 2) with p the byte before it (already widened), then
// backward from the second-to-last with p the byte after it.
void spread_coverage(std::span<std::uint8_t> bytes);

// Adds white coverage under the canvas: byte i (stride `width`) lands on
// column i mod width of row first_row + i / width; rows outside the canvas are
// skipped; a pixel that is not opaque gains floor(e · (256 − alpha) / 256)
// alpha, its channels unchanged.
void stamp_coverage(std::span<std::uint32_t> pixels, std::size_t width, std::int64_t first_row,
                    std::size_t canvas_height, std::span<const std::uint8_t> bytes);

// The compose bar's two marks centred on (cx, cy) at size s, filled and
// anti-aliased over one pixel outside each edge, in `colour` (its alpha scales
// the coverage) under the canvas; the damage grows by the mark's box. Icon a
// is a plus of two bars, icon b a triangle pointing right.
void draw_compose_icon_a(const vimra::paint::Canvas& canvas, float cx, float cy, float s, std::uint32_t colour);
void draw_compose_icon_b(const vimra::paint::Canvas& canvas, float cx, float cy, float s, std::uint32_t colour);

// An hourglass in a square of side b (d = b / 1000) centred on (cx, cy),
// turned by `angle` radians: the top and bottom edges at ∓400·d from ∓300·d to
// 300·d and the four lines from each corner to the centre, each 83·d thick
// with a one-pixel soft edge, in `colour` under the canvas within the clip.
void draw_hourglass(const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& clip, float cx, float cy,
                    float b, float angle, std::uint32_t colour);

}  // namespace qorvat::ui
