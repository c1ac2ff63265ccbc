#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorvat::ui {
namespace {

// What one column of the band needs, computed once per call.
struct WaveColumns {
  std::vector<float> wave;  // the wave's offset from the band's middle row
  std::vector<float> lift;  // 0.25 × amp / hm: keeps S finite on the line
  std::vector<float> mix;   // three added amounts per unit of S, none negative
};

WaveColumns wave_columns(std::size_t width, float half, float hm, float k, float phase) {
  WaveColumns cols;
  cols.wave.resize(width);
  cols.lift.resize(width);
  cols.mix.resize(width * 3);
  const float w = static_cast<float>(width);
  for (std::size_t j = 0; j < width; ++j) {
    const std::size_t back = width - 1 - j;
    const float u = static_cast<float>(back) / w;
    const float amp = half / (12.0f * u + 1.0f);
    const float theta = std::exp2(2.0f - u) * (6.2831855f * u * k) - phase;
    cols.wave[j] = amp * std::sin(theta);
    cols.lift[j] = 0.25f * amp / hm;
    const SpectrumRow& s = kSpectrum[back * 400 / width];
    for (std::size_t c = 0; c < 3; ++c) {
      const float m = kWaveMix[c][0] * s.a + kWaveMix[c][1] * s.b + kWaveMix[c][2] * s.c;
      cols.mix[j * 3 + c] = std::max(m, 0.0f);
    }
  }
  return cols;
}

// The shown channel value s lit by `added`: √(s² + added), clamped and truncated.
inline std::uint32_t lit(std::uint32_t shown, float added) {
  const float s = static_cast<float>(shown);
  const float v = s * s + added;
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(std::sqrt(v), 255.0f));
}

}  // namespace

void draw_chromatic_wave(const vimra::paint::Canvas& canvas, const WaveBand& band, float phase, float frequency) {
  if (band.x1 <= band.x0 || band.x1 > canvas.width() || band.rows < 2) return;
  const std::int64_t ymax = std::min(static_cast<std::int64_t>(canvas.height()), band.clip_bottom);
  const std::int64_t rows = static_cast<std::int64_t>(band.rows);
  const std::int64_t top = std::max({band.y0, band.clip_top, std::int64_t{0}});
  const std::int64_t bottom = std::min(std::max(band.y0 + rows, std::int64_t{0}), ymax);
  if (top >= bottom) return;
  canvas.grow_damage({band.x0, static_cast<std::size_t>(top), band.x1, static_cast<std::size_t>(bottom)});

  const std::size_t width = band.x1 - band.x0;
  const float w = static_cast<float>(width), h = static_cast<float>(band.rows);
  const float half = static_cast<float>(band.rows / 2);
  const float even = static_cast<float>(band.rows / 2 * 2);
  const float hm = 2.0f * w * h / (w + h);
  const float k = 2.0f * frequency * w / h;
  const WaveColumns cols = wave_columns(width, half, hm, k, phase);

  const std::int64_t first = std::max(top, band.y0) - band.y0, last = bottom - band.y0;
  for (std::int64_t i = first; i < last; ++i) {
    const float fi = static_cast<float>(i);
    const float env = fi / half * ((even - fi) / half) * 32768.0f;
    std::uint32_t* row = canvas.row(static_cast<std::size_t>(band.y0 + i)).data() + band.x0;
    for (std::size_t j = 0; j < width; ++j) {
      const float dist = std::fabs((cols.wave[j] + fi - half) / half);
      const float s = env / (cols.lift[j] + dist);
      const float* mix = &cols.mix[j * 3];
      const std::uint32_t p = row[j];
      const std::uint32_t r = 255 - lit(255 - ((p >> 16) & 0xFFu), mix[0] * s);
      const std::uint32_t g = 255 - lit(255 - ((p >> 8) & 0xFFu), mix[1] * s);
      const std::uint32_t b = 255 - lit(255 - (p & 0xFFu), mix[2] * s);
      row[j] = (p & 0xFF000000u) | (r << 16) | (g << 8) | b;
    }
  }
}

}  // namespace qorvat::ui
