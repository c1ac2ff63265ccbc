#pragma once
// Canvas form and the under operator.
//
// A canvas pixel keeps alpha in bits 24..31 and, in the three lower bytes, the
// complement of each colour channel (255 minus it) premultiplied by alpha; 0 is
// transparent and a buffer cleared to zero is empty. Colour arguments of every
// primitive are written the same way but not premultiplied: 0xAARRGGBB with the
// RGB bytes complemented (0xFF13232C shows as #ECDCD3).
//
// Painting runs front to back: each primitive composites *under* what is
// already there, so an opaque pixel is final.

#include <cstdint>

namespace vimra::paint {

constexpr std::uint32_t alpha_of(std::uint32_t c) noexcept { return c >> 24; }
constexpr bool is_opaque(std::uint32_t pixel) noexcept { return pixel > 0xFEFFFFFFu; }

// The canvas-form colour of a displayed 0xRRGGBB with the given alpha.
constexpr std::uint32_t canvas_colour(std::uint32_t rgb, std::uint32_t alpha = 255) noexcept {
  return (alpha & 0xFFu) << 24 | (~rgb & 0xFFFFFFu);
}

// The displayed 0xRRGGBB of a canvas-form colour argument (alpha dropped).
constexpr std::uint32_t display_rgb(std::uint32_t colour) noexcept { return ~colour & 0xFFFFFFu; }

// `colour` with its alpha byte replaced.
constexpr std::uint32_t with_alpha(std::uint32_t colour, std::uint32_t alpha) noexcept {
  return (alpha & 0xFFu) << 24 | (colour & 0xFFFFFFu);
}

// Canvas pixel `d` with a source of alpha `sa` (0..255) and the channels of
// `colour` (its alpha byte is not used) composited under it:
//   w = ((256 - Da) * sa) >> 8;  Dc += (Sc * w) >> 8;  Da += w.
// An opaque pixel is returned unchanged; alpha 0 changes nothing. Channels are
// capped at 255 (only reachable from a pixel that already broke the invariant
// channel <= alpha).
constexpr std::uint32_t under(std::uint32_t d, std::uint32_t sa, std::uint32_t colour) noexcept {
  if (is_opaque(d)) return d;
  const std::uint32_t da = d >> 24;
  const std::uint32_t w = ((256 - da) * sa) >> 8;
  auto channel = [&](int shift) {
    std::uint32_t c = ((d >> shift) & 0xFF) + ((((colour >> shift) & 0xFF) * w) >> 8);
    return (c > 255 ? 255u : c) << shift;
  };
  return (da + w) << 24 | channel(16) | channel(8) | channel(0);
}

// The same with the colour's own alpha.
constexpr std::uint32_t under(std::uint32_t d, std::uint32_t colour) noexcept {
  return under(d, colour >> 24, colour);
}

}  // namespace vimra::paint
