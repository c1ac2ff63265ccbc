// The chromatic wave: its spectrum table, where it draws, and its light against
// a straight per-pixel evaluation of the same formulas.

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "canvas_testing.hpp"
#include "qorvat/ui/chromatic_wave/chromatic_wave.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::PixelRect;


constexpr std::uint32_t kShownBlack = 0xFFFFFFFFu;  // stored channels 255
constexpr std::uint32_t kShownGrey = 0xFF9A9A9Au;

TEST(ChromaticWave, TableMeetsItsAnchorRowsSumsAndPeaks) {
  struct Anchor {
    std::size_t row;
    float a, b, c;
  };
  const Anchor anchors[] = {
      {1, 2.0337836e-09f, 1.875304e-09f, 1.2341569e-07f},    {50, 2.0765225e-05f, 2.3938339e-05f, 0.0009688452f},
      {100, 0.00042993354f, 0.0009180509f, 0.01633948f},     {150, 0.0024914467f, 0.0045111864f, 0.0021008363f},
      {200, 0.00810651f, 0.010305439f, 3.3502773e-05f},      {300, 0.0014238663f, 0.00016291348f, 6.093503e-09f},
      {400, 1.3325438e-06f, 1.1410745e-07f, 2.5559069e-12f},
  };
  for (const Anchor& x : anchors) {
    EXPECT_EQ(kSpectrum[x.row].a, x.a) << x.row;
    EXPECT_EQ(kSpectrum[x.row].b, x.b) << x.row;
    EXPECT_EQ(kSpectrum[x.row].c, x.c) << x.row;
  }
  EXPECT_EQ(kSpectrum[0].a, 0.0f);
  EXPECT_EQ(kSpectrum[0].b, 0.0f);
  EXPECT_EQ(kSpectrum[0].c, 0.0f);

  struct Column {
    float SpectrumRow::*member;
    std::size_t peak;
    float value;
  };
  const Column columns[] = {{&SpectrumRow::a, 220, 0.0086220745f},
                            {&SpectrumRow::b, 193, 0.010545765f},
                            {&SpectrumRow::c, 92, 0.017102059f}};
  for (const Column& col : columns) {
    double sum = 0;
    std::size_t top = 0;
    for (std::size_t i = 0; i < kSpectrumRows; ++i) {
      const float v = kSpectrum[i].*col.member;
      EXPECT_GE(v, 0.0f) << i;
      sum += v;
      if (v > kSpectrum[top].*col.member) top = i;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << col.peak;
    EXPECT_EQ(top, col.peak);
    EXPECT_EQ(kSpectrum[col.peak].*col.member, col.value);
  }
}

// Whether any pixel differs from `fill`.
bool touched(const testing::SizedCanvas& s, std::uint32_t fill) {
  return std::any_of(s.pixels.begin(), s.pixels.end(), [fill](std::uint32_t p) { return p != fill; });
}

TEST(ChromaticWave, DrawsOnlyForAUsableBand) {
  struct Case {
    const char* name;
    std::size_t x0, x1, rows;
    bool draws;
  };
  const Case cases[] = {
      {"one row", 0, 64, 1, false},
      {"two rows", 0, 64, 2, true},
      {"x1 at the width", 0, 64, 16, true},
      {"x1 beyond the width", 0, 65, 16, false},
      {"x1 at x0", 10, 10, 16, false},
      {"x1 before x0", 20, 10, 16, false},
  };
  for (const Case& c : cases) {
    testing::SizedCanvas s(64, 16, kShownBlack);
    draw_chromatic_wave(s.canvas, {c.x0, c.x1, 0, c.rows, 0, 16}, 0.3f, 1.0f);
    EXPECT_EQ(touched(s, kShownBlack), c.draws) << c.name;
  }
  // A band refused outright leaves the damage alone.
  testing::SizedCanvas s(64, 16, kShownBlack);
  draw_chromatic_wave(s.canvas, {0, 65, 0, 16, 0, 16}, 0.0f, 1.0f);
  EXPECT_TRUE(s.damage.empty());
}

// The Part's formulas pixel by pixel, nothing hoisted.
std::uint32_t reference_pixel(std::uint32_t p, std::size_t W, std::size_t H, std::size_t i, std::size_t j, float phase,
                              float frequency) {
  const float w = static_cast<float>(W), h = static_cast<float>(H);
  const float half = static_cast<float>(H / 2), even = static_cast<float>(H / 2 * 2);
  const float hm = 2.0f * w * h / (w + h), k = 2.0f * frequency * w / h;
  const float fi = static_cast<float>(i);
  const float env = fi / half * ((even - fi) / half) * 32768.0f;
  const float u = static_cast<float>(W - 1 - j) / w;
  const float amp = half / (12.0f * u + 1.0f);
  const float theta = std::exp2(2.0f - u) * (6.2831855f * u * k) - phase;
  const float wave = amp * std::sin(theta);
  const float dist = std::fabs((wave + fi - half) / half);
  const float s = env / (0.25f * amp / hm + dist);
  const SpectrumRow& t = kSpectrum[(W - 1 - j) * 400 / W];
  std::uint32_t out = p & 0xFF000000u;
  for (int c = 0; c < 3; ++c) {
    const float mix = kWaveMix[c][0] * t.a + kWaveMix[c][1] * t.b + kWaveMix[c][2] * t.c;
    const float added = std::max(mix, 0.0f) * s;
    const int shift = 16 - 8 * c;
    const float shown = static_cast<float>(255 - ((p >> shift) & 0xFFu));
    const float v = shown * shown + added;
    const std::uint32_t lit = v > 0.0f ? static_cast<std::uint32_t>(std::min(std::sqrt(v), 255.0f)) : 0;
    out |= (255 - lit) << shift;
  }
  return out;
}

TEST(ChromaticWave, MatchesThePerPixelFormulasExactly) {
  // The whole 64-wide canvas, and 1..63 (a width that is not a multiple of four).
  struct Span {
    std::size_t x0, x1;
  };
  for (const Span span : {Span{0, 64}, Span{1, 63}}) {
    for (const std::uint32_t fill : {kShownBlack, kShownGrey, 0x80C0A060u}) {
      for (const float phase : {0.0f, 1.7f}) {
        testing::SizedCanvas s(64, 16, fill);
        draw_chromatic_wave(s.canvas, {span.x0, span.x1, 0, 16, 0, 16}, phase, 1.5f);
        const std::size_t w = span.x1 - span.x0;
        for (std::size_t i = 0; i < 16; ++i) {
          for (std::size_t x = 0; x < 64; ++x) {
            const bool inside = x >= span.x0 && x < span.x1;
            const std::uint32_t want = inside ? reference_pixel(fill, w, 16, i, x - span.x0, phase, 1.5f) : fill;
            ASSERT_EQ(s.pixels[i * 64 + x], want) << "row " << i << " x " << x << " fill " << std::hex << fill;
          }
        }
      }
    }
  }
}

TEST(ChromaticWave, ClippedRowsKeepTheirPlaceInTheEnvelope) {
  testing::SizedCanvas whole(64, 24, kShownGrey), clipped(64, 24, kShownGrey);
  draw_chromatic_wave(whole.canvas, {0, 64, 2, 17, 0, 24}, 0.5f, 1.0f);
  // Only rows 6..11 of the canvas: band rows 4..9.
  draw_chromatic_wave(clipped.canvas, {0, 64, 2, 17, 6, 12}, 0.5f, 1.0f);
  for (std::size_t y = 0; y < 24; ++y) {
    for (std::size_t x = 0; x < 64; ++x) {
      const std::uint32_t want = (y >= 6 && y < 12) ? whole.pixels[y * 64 + x] : kShownGrey;
      ASSERT_EQ(clipped.pixels[y * 64 + x], want) << x << "," << y;
    }
  }
  EXPECT_EQ(clipped.damage, (PixelRect{0, 6, 64, 12}));
  EXPECT_EQ(whole.damage, (PixelRect{0, 2, 64, 19}));
}

TEST(ChromaticWave, FirstRowAndAnOddCountsLastRowStayUnchanged) {
  testing::SizedCanvas s(64, 17, kShownGrey);
  draw_chromatic_wave(s.canvas, {0, 64, 0, 17, 0, 17}, 0.0f, 1.0f);
  bool middle_lit = false;
  for (std::size_t x = 0; x < 64; ++x) {
    EXPECT_EQ(s.pixels[x], kShownGrey) << x;
    EXPECT_EQ(s.pixels[16 * 64 + x], kShownGrey) << x;
    middle_lit = middle_lit || s.pixels[8 * 64 + x] != kShownGrey;
  }
  EXPECT_TRUE(middle_lit);
}

TEST(ChromaticWave, WhiteStaysWhiteAndBlackShowsTheLightAlone) {
  testing::SizedCanvas white(64, 16, 0xFF000000u), black(64, 16, kShownBlack);
  draw_chromatic_wave(white.canvas, {0, 64, 0, 16, 0, 16}, 0.0f, 1.0f);
  draw_chromatic_wave(black.canvas, {0, 64, 0, 16, 0, 16}, 0.0f, 1.0f);
  EXPECT_FALSE(touched(white, 0xFF000000u));
  // On black every channel shows √added: the light alone, never negative.
  std::size_t lit = 0;
  for (std::uint32_t p : black.pixels) {
    EXPECT_EQ(p >> 24, 0xFFu);
    lit += p != kShownBlack;
  }
  EXPECT_GT(lit, 64u);
}

}  // namespace
}  // namespace qorvat::ui
