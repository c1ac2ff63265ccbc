#pragma once
// Linear RGB samples to window pixels: an exposure gain in 16.16 fixed point, an
// optional clipping display, an optional HDR shoulder, an optional additive
// overlay, and a square-root encoding through 65,536-entry tables built once per
// process. Pixels come out as the window canvas stores them: 255 in the top byte
// and 255 minus each encoded channel below (red highest).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace farnu {

// An additive 16-bit RGB overlay over a rectangle of the image.
struct PixelOverlay {
  std::vector<std::array<std::uint16_t, 3>> triples;  // w x h addends, row-major in the rectangle
  std::uint64_t image_width = 0;                      // 0 counts as 1
  std::uint64_t x0 = 0, y0 = 0, w = 0, h = 0;
};

// 65536 x (3x - x^3) / 2 with x = i / 65536, in integers, clamped to 0..65535.
std::uint16_t shoulder_curve(std::uint32_t i);

// The four tables, each built on first use and kept for the life of the process.
const std::array<std::uint8_t, 65536>& encode_table();
const std::array<std::uint8_t, 65536>& shoulder_encode_table();
const std::array<std::uint32_t, 65536>& display_table();
const std::array<std::uint32_t, 65536>& shoulder_display_table();

// One pixel per complete R, G, B triple of `samples` (65535 is nominal white),
// mapped on the data-parallel pool. Stops the process when an overlay holds fewer
// triples than its rectangle.
std::vector<std::uint32_t> render_display_pixels(const std::vector<std::int32_t>& samples, float exposure_ev,
                                                 bool clip, bool hdr, const std::optional<PixelOverlay>& overlay);

}  // namespace farnu
