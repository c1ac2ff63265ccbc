/*
 * Draws a centred list of key chords on a translucent backing, with all sizes scaled from hz. Text
 * is drawn first and the backing last, because later drawing goes underneath.
 */
#include "qorvat/ui/qorvat_app/render/panels/chord_panel.hpp"

#include <string>

#include "vimra/paint/shape.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The drawing function does not test this itself.
bool chord_panel_fits(std::size_t width, std::size_t height) noexcept { return width >= 200 && height >= 120; }

void draw_chord_panel(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, float hz,
                      const vimra::paint::PixelRect& clip) {
  const float s = 0.014f * hz, p = 1.55f * s, q = 1.25f * s, t = 1.18f * s;
  // The height is fixed at 14.5 row pitches plus padding, whatever the length of kChordRows, so a
  // longer table needs a larger factor. For hz 1000 it is 349.65.
  const float panel = 14.5f * p + 2.0f * q;
  const float cx = static_cast<float>(canvas.width()) / 2.0f;
  const float cy = 0.4f * static_cast<float>(canvas.height());
  const float y0 = cy - panel / 2.0f + q;
  vimra::paint::Canvas target = canvas;
  renderer.draw_run(target, "Debug chord \u2014 [ + ] then \u2026",
                    {.family = "Open Sans", .size = t, .colour = 0xFF000000u, .weight = 500}, clip, cx, y0 + t / 2.0f);
  const vimra::text::TextStyle row{.family = "Open Sans", .size = s, .colour = 0xFF232323u, .weight = 400};
  for (std::size_t i = 0; i < kChordRows.size(); ++i) {
    const std::string line = std::string(1, kChordRows[i].letter) + "  \u2014  " + std::string(kChordRows[i].label);
    renderer.draw_run(target, line, row, clip, cx, y0 + t + (static_cast<float>(i) + 0.5f) * p + s / 2.0f);
  }
  vimra::paint::fill_ellipse(canvas, 0xD8FFFFFFu, clip, cx, cy, 0.45f * hz, panel);
}

}  // namespace qorvat::ui
