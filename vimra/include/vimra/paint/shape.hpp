#pragma once
// Anti-aliased shapes and a fitted image, painted under the canvas row by row
// on the pool. Coordinates are f32 with pixel (x, y) covering
// [x, x + 1) × [y, y + 1). Each grows the damage once by its bounding rectangle
// cut to the clip and the canvas, and paints nothing (damage untouched) when
// that is empty. Edge pixels take alpha trunc(coverage × colour alpha).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "vimra/paint/canvas.hpp"

namespace vimra::paint {

// A disc whose edge is soft over one pixel, linear in the squared distance.
void fill_circle(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                 float cx, float cy, float radius);

// An ellipse centred on (cx, cy) with the given half-axes (at least 0.5 each),
// soft over one pixel of its shorter half-axis.
void fill_ellipse(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip, float cx,
                  float cy, float half_x, float half_y);

// An axis-aligned box centred on (cx, cy) with soft edges; sizes below 1 paint
// a box of half-size 0.5.
void fill_rect_aa(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                  float cx, float cy, float width, float height);

// A box centred on (cx, cy) turned by `angle` radians.
void fill_rotated_rect(const Canvas& canvas, std::uint32_t colour, const std::optional<PixelRect>& clip,
                       float cx, float cy, float width, float height, float angle);

// The columns k of [lo, hi) for which a + (k − lo) × d lies in [p, q], as a
// half-open range; an empty one is (hi, hi). lo > hi is a broken invariant.
std::pair<std::int64_t, std::int64_t> solve_span(std::int64_t lo, std::int64_t hi, float a, float d,
                                                 float p, float q);

// `image` (image_width × image_height pixels in canvas form) stretched to the
// box of the given size centred on (cx, cy), nearest neighbour, each pixel
// under the canvas with its own alpha. Nothing happens when the image holds
// fewer pixels than its stated size.
void draw_image_fit(const Canvas& canvas, std::span<const std::uint32_t> image, std::size_t image_width,
                    std::size_t image_height, const std::optional<PixelRect>& clip, float cx, float cy,
                    float box_width, float box_height);

}  // namespace vimra::paint
