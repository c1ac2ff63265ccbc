#pragma once
// Glow: a soft halo painted under what is already there, fading outward from
// the outermost opaque pixel of every row or column of a region.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vimra/paint/canvas.hpp"

namespace vimra::paint {

inline constexpr std::size_t kGlowMaxSteps = 1024;
inline constexpr std::uint32_t kGlowStartHorizontal = 128;
inline constexpr std::uint32_t kGlowStartVertical = 64;

using GlowTable = std::array<std::uint8_t, kGlowMaxSteps>;

// Fills t[0] = start, t[k + 1] = (t[k] × decay) >> 8, up to the first value that
// would be 0 or 1024 entries; returns the length (at least 1 for start >= 1).
// Values are capped at 255, so a decay above 256 cannot overflow a pixel.
std::size_t glow_falloff(std::uint32_t start, std::uint32_t decay, GlowTable& table) noexcept;

// Each pass searches the region (x, y, w, h) for opaque pixels and paints a
// glow of `colour`'s channels (its alpha is not used) outward from the
// outermost one in every row (right, left) or column (up, down), over opaque
// pixels it passes without changing them. The damage grows by the region
// extended by the glow's length in the pass's direction, within the canvas and
// the clip, even when no row holds an opaque pixel.
void glow_right(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip);
void glow_left(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip);
void glow_up(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
             std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip);
void glow_down(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
               std::uint32_t colour, std::uint32_t decay, const std::optional<PixelRect>& clip);

// The decays of a control's focus glow for its text size s: 256 − trunc(1240 /
// (1.5 s)) for the horizontal passes and 256 − trunc(1240 / (0.75 s)) for the
// vertical ones, a truncated quotient above 256 counting as 256, then clamped to
// 96..254 (so s = 0 gives 96 for both).
struct GlowDecays {
  std::uint32_t horizontal = 96;
  std::uint32_t vertical = 96;
};
GlowDecays focus_glow_decays(float s) noexcept;

// The lengths of the two falloff tables of those decays: how far the glow
// reaches sideways (start 128) and up and down (start 64).
struct GlowReach {
  std::size_t horizontal = 0;
  std::size_t vertical = 0;
};
GlowReach glow_reach(const GlowDecays& decays) noexcept;

// The four passes over the region (x, y, w, h): right and left with the
// horizontal decay, up and down with the vertical one.
void glow_around(const Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h,
                 std::uint32_t colour, const GlowDecays& decays, const std::optional<PixelRect>& clip);

}  // namespace vimra::paint
