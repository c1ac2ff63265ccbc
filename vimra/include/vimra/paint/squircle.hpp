#pragma once
// Squircles: rectangles with superellipse corners, the face of every control.
//
// A corner profile (edge table) has one entry per step d = 0, 1, 2, … along the
// corner: the curve point at distance d from the corner's centre line is
// x(d) = r × (1 − (d / r)^n)^(1/n) and the inset g = r − x(d). An entry packs
//   bits 0..15   trunc(g), clamped to 0..65535,
//   bits 16..23  min(255, trunc(256 × sqrt(frac(g)))): the edge pixel's uncovered part,
//   bits 24..31  min(255, trunc(256 × sqrt(1 − frac(g)))): its covered part.
// Tables stop just past the 45-degree point; the fill mirrors them across the
// diagonal.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vimra/paint/pixel_rect.hpp"

namespace vimra::paint {

// Steps d = 0, 1, …; an entry for every g >= 0; ends after the first d > x(d).
// A radius below 1 (or not finite) or an exponent that is not a positive finite
// number gives no entries.
std::vector<std::uint32_t> squircle_edge_table(float radius, float exponent);

// The same for exponent 3.
std::vector<std::uint32_t> squircle_edge_table_cubic(float radius);

struct SquircleFromOne {
  std::uint32_t straight = 0;          // r − d_last, saturating (negative gives 0)
  std::vector<std::uint32_t> entries;  // last step first
};

// Steps d = 1, 2, …; an entry for every g > 0; ends after the first d > x(d).
// A radius <= 0 (or not finite) or an exponent below 1 gives straight 0 and no entries.
SquircleFromOne squircle_edge_table_from_one(float radius, std::int32_t exponent);

// What colour a squircle's pixels take: one colour, or the two-tone backing
// that every control face lies on, split on the target's anti-diagonal.
class SquircleColour {
 public:
  static constexpr std::uint32_t kBackingUpperLeft = 0xFFD3CBCAu;   // shows #2C3435
  static constexpr std::uint32_t kBackingLowerRight = 0xFFB7BFCAu;  // shows #484035

  static constexpr SquircleColour solid(std::uint32_t colour) { return {colour, colour, false}; }
  // Buttons, the dropdown's closed field, the checkbox badge.
  static constexpr SquircleColour backing() { return {kBackingUpperLeft, kBackingLowerRight, true}; }
  // Text boxes and the open dropdown list: the two colours the other way round.
  static constexpr SquircleColour backing_flipped() {
    return {kBackingLowerRight, kBackingUpperLeft, true};
  }

  // The same rule over the rectangle (left, top, w, h) of the target instead of
  // the whole target: for a face painted straight into the canvas.
  constexpr SquircleColour framed(std::int64_t left, std::int64_t top, std::size_t w,
                                  std::size_t h) const {
    SquircleColour out = *this;
    out.framed_ = true;
    out.frame_left_ = left;
    out.frame_top_ = top;
    out.frame_width_ = w;
    out.frame_height_ = h;
    return out;
  }

  // The colour at (x, y) of a target of width w and height h: the first colour
  // where x / w + y / h <= 1 (in f32), the second elsewhere. A framed rule
  // measures x and y from the frame's corner and divides by the frame's size.
  std::uint32_t at(std::size_t x, std::size_t y, std::size_t w, std::size_t h) const noexcept;

  bool two_tone() const noexcept { return two_tone_; }
  std::uint32_t first() const noexcept { return first_; }
  std::uint32_t second() const noexcept { return second_; }

 private:
  constexpr SquircleColour(std::uint32_t first, std::uint32_t second, bool two_tone)
      : first_(first), second_(second), two_tone_(two_tone) {}

  std::uint32_t first_;
  std::uint32_t second_;
  bool two_tone_;
  bool framed_ = false;
  std::int64_t frame_left_ = 0;
  std::int64_t frame_top_ = 0;
  std::size_t frame_width_ = 0;
  std::size_t frame_height_ = 0;
};

// Corner radii in the order top-left, top-right, bottom-right, bottom-left.
using SquircleRadii = std::array<std::size_t, 4>;

// Paints the face [left, right) × [top, bottom) under the pixels of a row-major
// target of the given size (the canvas, or a control's sprite in canvas form):
// the four corners from their tables (a radius of 0 is skipped), then the rows
// between them. Edge pixels take the table's coverage as their alpha, all others
// alpha 255; the colour's own alpha is not used. Nothing is written outside the
// face, the target or the clip. The caller grows the damage when the target is
// the canvas.
void fill_squircle(std::span<std::uint32_t> target, std::size_t target_width,
                   std::size_t target_height, std::int64_t left, std::int64_t top,
                   std::int64_t right, std::int64_t bottom, const SquircleRadii& radii,
                   float exponent, const SquircleColour& colour,
                   const std::optional<PixelRect>& clip = std::nullopt);

}  // namespace vimra::paint
