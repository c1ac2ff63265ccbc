#pragma once
// Highlights applied while a surface is composed: the tint of a hovered,
// focused or pressed widget recolours, in the surface's backing, the pixels the
// hit mask gives that widget, so hover and press feedback never repaints the
// canvas. A memory of the ids tinted last time puts back the plain colours of a
// highlight that went away.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vimra/host/chrome_widget.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::host {

// A tint: channel offsets added to the stored (complemented) channels, red in
// bits 16..23, green 8..15, blue 0..7; 0 is none. Bit 24 brightens instead.
inline constexpr std::uint32_t kBrightenTint = 0x01000000;

// The tint of a chrome button of `kind` while it is hovered or pressed.
std::uint32_t chrome_tint(std::uint8_t kind) noexcept;

// Entry i is round(255 × √(i / 255)), halves up.
const std::array<std::uint8_t, 256>& brightening_table() noexcept;

// One composition's tints and tint rectangles, indexed by HitId; both hold the
// application's id counter + 1 entries. Kept by the host between frames.
struct HighlightTables {
  std::vector<std::uint32_t> tints;
  std::vector<std::optional<paint::PixelRect>> rects;

  // n entries of no tint and no rectangle, reusing the storage.
  void reset(std::size_t n);
};

// A surface's backing in display form, `width` pixels a row, and where the
// window's canvas lands in it.
struct BackingView {
  std::span<std::uint32_t> backing;
  std::size_t width = 0;
  std::int32_t ox = 0;
  std::int32_t oy = 0;
};

// Recolours in `target` every pixel whose chrome mask id has a tint or was
// tinted last time (`memory`, one byte per id, rewritten), from the canvas
// `source` of the chrome layer's size. Without a chrome layer nothing changes.
// Answers the canvas rectangle that holds every pixel rewritten.
paint::PixelRect apply_highlights(std::span<const std::uint32_t> source, const ChromeLayer* chrome,
                      const BackingView& target, const HighlightTables& tables,
                      std::vector<std::uint8_t>& memory);

}  // namespace vimra::host
