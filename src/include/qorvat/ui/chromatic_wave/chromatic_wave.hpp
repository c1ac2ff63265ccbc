#pragma once
// The chromatic wave: a glowing sine wave that runs through the spectrum along
// a band of the canvas, added as light (in squared values of the shown
// channels) to what lies under it.

#include <array>
#include <cstddef>
#include <cstdint>

#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

// One row of the spectrum table: the three colour-matching weights.
struct SpectrumRow {
  float a = 0, b = 0, c = 0;
};

inline constexpr std::size_t kSpectrumRows = 481;
// Each column sums to 1; row 0 is zero; the band reads rows 0 to 399.
extern const std::array<SpectrumRow, kSpectrumRows> kSpectrum;

// From (a, b, c) to the light added to red, green and blue.
inline constexpr std::array<std::array<float, 3>, 3> kWaveMix = {{
    {3.168241f, -2.1568828f, 0.09645688f},
    {-0.26636252f, 1.4049457f, -0.1755548f},
    {0.00389153f, -0.02056768f, 0.9458326f},
}};

// Where a wave is drawn: columns [x0, x1), `rows` rows from y0, drawn only on
// canvas rows in [clip_top, min(canvas height, clip_bottom)).
struct WaveBand {
  std::size_t x0 = 0, x1 = 0;
  std::int64_t y0 = 0;
  std::size_t rows = 0;
  std::int64_t clip_top = 0;
  std::int64_t clip_bottom = 0;
};

// Draws nothing when x1 ≤ x0, x1 is beyond the canvas width or the band has
// fewer than 2 rows. The wave swings most at the right end (row 0 of the table)
// and least at the left (row 399). A channel's light is only ever added: a
// negative amount from the mix adds nothing. The alpha is kept; the hit mask is
// not touched; the damage grows by the rows drawn.
void draw_chromatic_wave(const vimra::paint::Canvas& canvas, const WaveBand& band, float phase, float frequency);

}  // namespace qorvat::ui
