/*
 * Lights up a glowing, spectrum-coloured wave on a horizontal band of the canvas. Values that
 * depend only on the column are computed once per call; each visible row then adds its own
 * envelope and brightens its pixels by their distance from the wave. Rows are processed four
 * pixels at a time with SSE2 and finished one by one, so the vector and scalar paths must stay in
 * step or the last columns would look different.
 */
#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <emmintrin.h>

namespace qorvat::ui {
namespace {

// What one column of the band needs, computed once per call.
struct WaveColumns {
  std::vector<float> wave;  // the wave's offset from the band's middle row
  std::vector<float> lift;  // 0.25 × amp / hm: keeps S finite on the line
  // The added amounts per unit of S of red, green and blue, none negative.
  std::array<std::vector<float>, 3> mix;
};

WaveColumns wave_columns(std::size_t width, float half, float hm, float k, float phase) {
  WaveColumns cols;
  cols.wave.resize(width);
  cols.lift.resize(width);
  for (auto& m : cols.mix) m.resize(width);
  const float w = static_cast<float>(width);
  for (std::size_t j = 0; j < width; ++j) {
    // Columns are measured from the right edge. There u is 0 and the swing is the full half
    // height; towards the left it shrinks to nearly 1/13 of that.
    const std::size_t back = width - 1 - j;
    const float u = static_cast<float>(back) / w;
    const float amp = half / (12.0f * u + 1.0f);
    const float theta = std::exp2(2.0f - u) * (6.2831855f * u * k) - phase;
    cols.wave[j] = amp * std::sin(theta);
    cols.lift[j] = 0.25f * amp / hm;
    // back is below width, so the index stays within 0 to 399.
    const SpectrumRow& s = kSpectrum[back * 400 / width];
    for (std::size_t c = 0; c < 3; ++c) {
      const float m = kWaveMix[c][0] * s.a + kWaveMix[c][1] * s.b + kWaveMix[c][2] * s.c;
      cols.mix[c][j] = std::max(m, 0.0f);
    }
  }
  return cols;
}

// The shown channel value s lit by `added`: √(s² + added), clamped and truncated.
inline std::uint32_t lit(std::uint32_t shown, float added) {
  const float s = static_cast<float>(shown);
  const float v = s * s + added;
  // Written as a negated test so that NaN also gives 0; converting NaN to an integer would be
  // undefined.
  if (!(v > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(std::sqrt(v), 255.0f));
}

// Channels are stored inverted: a stored 0 is shown as 255. Each one is flipped, lit and flipped
// back, so more light lowers the stored value. Alpha is kept.
inline std::uint32_t lit_pixel(std::uint32_t p, float r, float g, float b) {
  return (p & 0xFF000000u) | (255 - lit(255 - ((p >> 16) & 0xFFu), r)) << 16 |
         (255 - lit(255 - ((p >> 8) & 0xFFu), g)) << 8 | (255 - lit(255 - (p & 0xFFu), b));
}

// The same for four stored channels at `shift` in `p`; IEEE division and
// square root round as the scalar ones do.
inline __m128i lit4(__m128i p, int shift, __m128 added) {
  const __m128i mask = _mm_set1_epi32(0xFF), full = _mm_set1_epi32(255);
  const __m128i shown = _mm_sub_epi32(full, _mm_and_si128(_mm_srli_epi32(p, shift), mask));
  const __m128 s = _mm_cvtepi32_ps(shown);
  // The operand order matters: this instruction returns its second operand when one is NaN, so
  // zero must come second to match the scalar test.
  const __m128 v = _mm_max_ps(_mm_add_ps(_mm_mul_ps(s, s), added), _mm_setzero_ps());
  const __m128 root = _mm_min_ps(_mm_sqrt_ps(v), _mm_set1_ps(255.0f));
  // Truncates like the scalar cast; a rounding conversion would differ by one on some pixels.
  return _mm_slli_epi32(_mm_sub_epi32(full, _mm_cvttps_epi32(root)), shift);
}

// One row of the band: row index `fi` with its envelope.
void light_row(std::uint32_t* row, const WaveColumns& cols, std::size_t width, float fi, float half, float env) {
  std::size_t j = 0;
  const __m128 fi4 = _mm_set1_ps(fi), half4 = _mm_set1_ps(half), env4 = _mm_set1_ps(env);
  // Clearing the sign bit gives the absolute value.
  const __m128 abs_mask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
  for (; j + 4 <= width; j += 4) {
    // Adds and subtracts in the same order as the scalar loop below, as a different order could
    // round differently. The result is zero on row half - wave, so a positive offset moves the
    // line up.
    const __m128 t = _mm_sub_ps(_mm_add_ps(_mm_loadu_ps(&cols.wave[j]), fi4), half4);
    const __m128 dist = _mm_and_ps(_mm_div_ps(t, half4), abs_mask);
    const __m128 s = _mm_div_ps(env4, _mm_add_ps(_mm_loadu_ps(&cols.lift[j]), dist));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + j));
    __m128i out = _mm_and_si128(p, _mm_set1_epi32(static_cast<int>(0xFF000000u)));
    out = _mm_or_si128(out, lit4(p, 16, _mm_mul_ps(_mm_loadu_ps(&cols.mix[0][j]), s)));
    out = _mm_or_si128(out, lit4(p, 8, _mm_mul_ps(_mm_loadu_ps(&cols.mix[1][j]), s)));
    out = _mm_or_si128(out, lit4(p, 0, _mm_mul_ps(_mm_loadu_ps(&cols.mix[2][j]), s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + j), out);
  }
  // Handles the last width % 4 columns, or the whole row if it is narrower than four.
  for (; j < width; ++j) {
    const float dist = std::fabs((cols.wave[j] + fi - half) / half);
    // On the line itself dist is 0 and lift alone keeps the divisor above zero.
    const float s = env / (cols.lift[j] + dist);
    row[j] = lit_pixel(row[j], cols.mix[0][j] * s, cols.mix[1][j] * s, cols.mix[2][j] * s);
  }
}

}  // namespace

void draw_chromatic_wave(const vimra::paint::Canvas& canvas, const WaveBand& band, float phase, float frequency) {
  // Fewer than two rows would make half zero, and it is a divisor throughout.
  if (band.x1 <= band.x0 || band.x1 > canvas.width() || band.rows < 2) return;
  const std::int64_t ymax = std::min(static_cast<std::int64_t>(canvas.height()), band.clip_bottom);
  const std::int64_t rows = static_cast<std::int64_t>(band.rows);
  const std::int64_t top = std::max({band.y0, band.clip_top, std::int64_t{0}});
  const std::int64_t bottom = std::min(std::max(band.y0 + rows, std::int64_t{0}), ymax);
  if (top >= bottom) return;
  // Damage is reported only once some visible rows are known to remain, and only for those.
  canvas.grow_damage({band.x0, static_cast<std::size_t>(top), band.x1, static_cast<std::size_t>(bottom)});

  const std::size_t width = band.x1 - band.x0;
  const float w = static_cast<float>(width), h = static_cast<float>(band.rows);
  const float half = static_cast<float>(band.rows / 2);
  // Rounded down to an even count, so 5 rows give 4 and the envelope ends at 0 on the last row
  // instead of going negative.
  const float even = static_cast<float>(band.rows / 2 * 2);
  // The harmonic mean of width and height: 300 × 100 gives 150.
  const float hm = 2.0f * w * h / (w + h);
  const float k = 2.0f * frequency * w / h;
  const WaveColumns cols = wave_columns(width, half, hm, k, phase);

  // Rows are counted from the band's own top, so clipping does not shift the wave. With y0 = -3
  // and 10 rows on a tall enough canvas, i runs from 3 to 9.
  const std::int64_t first = std::max(top, band.y0) - band.y0, last = bottom - band.y0;
  for (std::int64_t i = first; i < last; ++i) {
    const float fi = static_cast<float>(i);
    // A parabola over the rows: 0 on the first row and 32768 at i = half.
    const float env = fi / half * ((even - fi) / half) * 32768.0f;
    std::uint32_t* row = canvas.row(static_cast<std::size_t>(band.y0 + i)).data() + band.x0;
    light_row(row, cols, width, fi, half, env);
  }
}

}  // namespace qorvat::ui
