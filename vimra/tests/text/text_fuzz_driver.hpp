/*
 * Turns a byte string into one style, position, clip and mask, then calls the renderer's measuring
 * and drawing methods on a small canvas and image made afresh for the call. Only the renderer
 * outlives it, so its caches carry over between calls. Nothing is returned or checked: an input
 * passes when the calls come back.
 */
#pragma once
// Any bytes through the ways text enters the renderer: the first eight choose the style,
// position, clip and mask (and, for one way only, which), the rest is the text. Shared
// by the randomised test (every way) and the libFuzzer target (one way, so an input
// stays cheap); nothing may crash, read out of bounds or overflow.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "vimra/paint/alpha_mask.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::text::testing {

inline void drive_text_renderer(TextRenderer& r, std::span<const std::uint8_t> bytes, bool every_way = true) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr std::array<float, 8> sizes = {14, 0, 9.5f, 31, -4, kNaN, 1e9f, 0.05f};
  constexpr std::array<float, 4> angles = {0, 0.3f, -2.5f, kNaN};
  constexpr std::array<float, 4> stretches = {1, 0.5f, 0, -1};
  constexpr std::array<float, 4> slants = {0, 0.25f, -3, kInf};
  constexpr std::array<float, 8> positions = {10, 0, -20, 63.5f, 1e12f, -1e12f, kNaN, 31.25f};
  constexpr std::array<std::uint16_t, 4> weights = {400, 800, 0, 65535};
  constexpr std::array<std::string_view, 4> families = {"Open Sans", "Oxanium", "", "Nope"};
  std::array<std::uint8_t, 8> pick{};
  // With fewer than eight bytes the choices stay 0 and the whole input is text, drawn at size 14,
  // weight 400 and position (10, 10) without clip or mask.
  if (bytes.size() >= pick.size()) {
    std::copy_n(bytes.begin(), pick.size(), pick.begin());
    bytes = bytes.subspan(pick.size());
  }
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  TextStyle style;
  style.size = sizes[pick[0] % sizes.size()];
  // One byte holds four two-bit choices. For 0xE4 the indices are 0, 1, 2 and 3: angle 0, stretch
  // 0.5, slant -3, weight 65535.
  style.angle = angles[pick[1] % angles.size()];
  style.stretch = stretches[(pick[1] >> 2) % stretches.size()];
  style.slant = slants[(pick[1] >> 4) % slants.size()];
  style.weight = weights[(pick[1] >> 6) % weights.size()];
  style.family = families[pick[2] % families.size()];
  style.colour = 0xFF000000u | pick[3] * 0x010101u;
  if (pick[2] & 0x80) style.colour = (style.colour & 0xFFFFFF) | std::uint32_t(pick[3]) << 24;
  const float x = positions[pick[4] % positions.size()];
  const float y = positions[(pick[4] >> 3) % positions.size()];

  constexpr std::size_t w = 64, h = 32;
  std::vector<std::uint32_t> pixels(w * h, 0);
  paint::PixelRect damage;
  paint::Canvas canvas(pixels, damage, w, h);
  std::optional<paint::PixelRect> clip;
  // Left is below 40 and right at least 40, top below 20 and bottom at least 20, so the clip is
  // never empty; the maxima of 64 and 32 keep it on the canvas.
  if (pick[5] & 1)
    clip = paint::PixelRect{pick[5] % 40u, pick[6] % 20u, 40 + pick[6] % 25u, 20 + pick[5] % 13u};
  std::optional<paint::AlphaMask> mask;
  if (pick[7] & 1) {
    std::vector<std::uint8_t> coverage(w * h);
    // The product wraps at 256; as pick[7] is odd here, the coverage runs through all byte values.
    for (std::size_t i = 0; i < coverage.size(); ++i) coverage[i] = std::uint8_t(i * pick[7]);
    mask = paint::AlphaMask::make(std::move(coverage), w, h).value();
  }

  const unsigned way = (pick[0] >> 3) % 6;
  auto runs = [&](unsigned w) { return every_way || way == w; };
  if (runs(0)) (void)r.measure(text, style);
  if (runs(1)) (void)r.draw(canvas, text, style, clip, x, y, mask ? &*mask : nullptr);
  if (runs(2)) r.draw_block(canvas, text, style, clip, x, y);
  if (runs(3)) r.draw_run(canvas, text, style, clip, x, y);
  std::vector<std::uint8_t> image(w * h * 3, 0);
  // Zero to three bytes, so colours shorter than a full pixel are passed too.
  std::vector<std::uint8_t> colour(pick[7] % 4, 200);
  if (runs(4)) r.draw_fitted(image, w, h, text, x, y, style.size, style.weight, colour);
  // When all ways run, this one is taken only if pick[6] is a multiple of 16.
  if (runs(5) && (!every_way || pick[6] % 16 == 0)) draw_logo_wordmark(r, image, w, h, colour, x, y, style.size);
}

}  // namespace vimra::text::testing
