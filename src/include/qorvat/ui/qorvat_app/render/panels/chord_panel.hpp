#pragma once
// The panel listing the debug chord's letters, shown while "[" and "]" are held.

#include <array>
#include <string_view>

#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

struct ChordRow {
  char letter;
  std::string_view label;
};

// The chord's letters in the order the panel lists them.
inline constexpr std::array<ChordRow, 13> kChordRows{{
    {'h', "Hit-mask overlay"},
    {'p', "Skip premultiply"},
    {'a', "Show alpha (cycle)"},
    {'c', "Skip chrome"},
    {'l', "Skip controls"},
    {'r', "Force redraw"},
    {'f', "FPS / per-stage timings strip"},
    {'w', "Damage rect outline (Where)"},
    {'d', "Screen-buffer decay (fade)"},
    {'b', "Finalize copy-pass blue tint"},
    {'n', "Nuke vault \u2014 keeps you attested (dev only)"},
    {'u', "Un-attest \u2014 clear session, keep vault (dev only)"},
    {'x', "Nuke vault + un-attest + wipe logs + EXIT for a clean relaunch (dev only)"},
}};

// Whether a canvas is large enough for the panel: at least 200 × 120.
bool chord_panel_fits(std::size_t width, std::size_t height) noexcept;

// The title, the rows, then the ellipse under them; `hz` is harmonic × zoom.
void draw_chord_panel(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, float hz,
                      const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
