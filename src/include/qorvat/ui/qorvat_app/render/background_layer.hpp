#pragma once
// The background layer drawn at the end of a frame's background stage: the
// logo marks, two faint texts, the dithered fill and the chromatic waves, each
// under what the screen already drew.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/par/function_ref.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

// A faint text: its words, the anchor (the first text's left edge, the
// second's centre) and its size.
struct FaintText {
  std::string text;
  float x = 0, y = 0, size = 0;
};

// A chromatic wave's band with its phase and frequency.
struct WavePlace {
  WaveBand band;
  float phase = 0;
  float frequency = 1;
};

// What the render prepares for the layer. `fill` is cut to the canvas;
// `colour` is a plain 0xRRGGBB (0x0B140E when none is given).
struct BackgroundLayer {
  std::array<std::optional<LogoBox>, 2> logos;
  std::array<std::optional<FaintText>, 2> texts;
  vimra::paint::PixelRect fill;
  std::optional<std::uint32_t> colour;
  std::array<std::optional<WavePlace>, 2> waves;
};

using LogoPainter = vimra::par::FunctionRef<void(const vimra::paint::Canvas&, const LogoBox&)>;
using WavePainter = vimra::par::FunctionRef<void(const vimra::paint::Canvas&, const WavePlace&)>;

// In order: each present logo through `logo`; the first faint text from its
// left edge (Oxanium 400, white at 1/8) and the second centred (white at 1/4),
// when a renderer is given; the fill region's rows filled under the canvas by
// the row-parallel dithered fill (damage grown by the region; nothing on a
// canvas below 2 × 2 or an empty region); each present wave through `wave`.
void draw_background_layer(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer* renderer,
                           const BackgroundLayer& layer, LogoPainter logo, WavePainter wave);

// The painters the program uses: the wordmark (which needs a renderer, and
// draws nothing without one) and the chromatic wave.
void paint_logo_mark(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer* renderer, const LogoBox& box);
void paint_wave(const vimra::paint::Canvas& canvas, const WavePlace& place);

}  // namespace qorvat::ui
