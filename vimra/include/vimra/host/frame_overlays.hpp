#pragma once
// The redraw's debug overlays, drawn outside the composite: the statistics
// strip near the bottom of the window, the outline of the frame rectangle in
// the presented pixels, and the screen decay that darkens what a frame did not
// recompose.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vimra/host/app.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::host {

inline constexpr std::size_t kStripHeight = 24;

// The strip's first row in a window `height` rows high.
std::size_t stats_strip_top(std::size_t height) noexcept;

// The strip's line for the statistics as they stand.
std::string stats_strip_text(const FrameStats& stats);

// Draws the statistics strip of a `width` × `height` window into `target`,
// painting it in `strip` first (kept between frames). Painting it never makes
// the frame count as painted. Without a renderer the strip is plain white.
void draw_stats_strip(std::vector<std::uint32_t>& strip, text::TextRenderer* renderer, const FrameStats& stats,
                      std::size_t width, std::size_t height, const BackingView& target);

// Outlines `rect` (canvas coordinates) in opaque magenta, one pixel wide,
// inside `target`.
void outline_rect(const BackingView& target, const paint::PixelRect& rect);

// Every colour byte of every pixel goes down by 4, stopping at 0.
void decay_pixels(std::span<std::uint32_t> pixels) noexcept;

}  // namespace vimra::host
