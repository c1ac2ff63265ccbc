/*
 * Checks two ways of turning sensor mosaics into RGB, using small synthetic pictures whose right
 * answer is known. The Rcd tests go through mosaic(), which asks a colour lookup what a photosite
 * sees, and demosaic(), which spreads the samples into an RGB buffer and has rcd_demosaic fill it
 * in place; both steps need the same lookup. The Binned tests chain cfa_weights,
 * channel_coefficients and bin_cfa_rows, which makes one pixel of a whole tile. Random input comes
 * from fixed seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include "farnu/debayer.hpp"

namespace farnu {
namespace {

using Tile4 = std::array<std::uint8_t, 4>;

CfaColourAt lookup(const Tile4& t) { return CfaColourAt(std::span<const std::uint8_t, 4>(t)); }

// A mosaic of width × height whose photosite (y, x) samples value(y, x, its colour).
std::vector<std::uint16_t> mosaic(std::uint32_t w, std::uint32_t h, const CfaColourAt& colour,
                                  const std::function<std::uint16_t(std::uint32_t, std::uint32_t, int)>& value) {
  std::vector<std::uint16_t> s(std::size_t{w} * h);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) s[std::size_t{y} * w + x] = value(y, x, colour(y, x));
  }
  return s;
}

std::vector<std::uint16_t> demosaic(const std::vector<std::uint16_t>& s, std::uint32_t w, std::uint32_t h,
                                    const CfaColourAt& colour) {
  std::vector<std::uint16_t> rgb = mosaic_rgb16(s, w, h, colour);
  // ASSERT cannot be used in a function that returns a value, so a failure is only recorded and
  // the caller still compares the buffer.
  EXPECT_TRUE(rcd_demosaic(rgb, w, h, colour));
  return rgb;
}

TEST(Rcd, LineStatisticHasThePublishedCoefficients) {
  // One or two unit values at positions -4..4: the squares' and the products'
  // coefficients, and 0 for the products the form leaves out.
  struct Case {
    int a, b;  // positions set to 1 (b == a: one position)
    float q;
  };
  // One unit value gives its square's coefficient; two give both squares plus their product. So
  // {0, 1, 66} is 38 + 46 - 18, a product coefficient of -18, while {-3, 4, 11} is just 10 + 1, a
  // product the form leaves out.
  const Case cases[] = {
      {0, 0, 38},  {1, 1, 46},   {-1, -1, 46}, {2, 2, 11},    {3, 3, 10},   {4, 4, 1},
      {0, 1, 66},  {0, -2, 13},  {0, 3, 66},   {0, -4, 37},   {-1, 1, 22},  {-1, -2, 45},
      {-1, 2, 81}, {1, 3, 18},   {-1, 3, 72},  {1, 4, 59},    {-1, 4, 41},  {-2, 2, 36},
      {-2, 3, 9},  {2, 4, 10},   {-2, 4, 14},  {-3, 3, 22},   {3, 4, 5},    {-3, 4, 11},
      {-2, -3, 21}, {2, 3, 21},  {-4, 4, 2},
  };
  for (const Case& c : cases) {
    std::array<float, 9> s{};
    s[static_cast<std::size_t>(c.a + 4)] = 1.0f;
    s[static_cast<std::size_t>(c.b + 4)] = 1.0f;
    EXPECT_FLOAT_EQ(rcd_line_statistic(s), c.q) << c.a << ", " << c.b;
  }
  // Flat lines give 0, and a sum of squared differences is never negative.
  EXPECT_NEAR(rcd_line_statistic({0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}), 0.0f, 1e-5f);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 2000; ++i) {
    std::array<float, 9> s{};
    for (float& v : s) v = unit(rng);
    EXPECT_GE(rcd_line_statistic(s), -1e-4f);
  }
}

TEST(Rcd, ColourLookupRepeatsTheTileAndReadsHighBytesAsBlue) {
  // Cells run row by row: green and red on even rows, blue and green on odd ones. (5, 4) folds
  // back to cell (1, 0), index 2, which is blue.
  const CfaColourAt grbg = lookup({1, 0, 2, 1});
  EXPECT_EQ(grbg(0, 0), 1);
  EXPECT_EQ(grbg(0, 1), 0);  // red
  EXPECT_EQ(grbg(1, 0), 2);  // blue
  EXPECT_EQ(grbg(5, 4), 2);
  EXPECT_EQ(grbg(4, 5), 0);
  const CfaColourAt odd = lookup({7, 0, 3, 1});
  EXPECT_EQ(odd(0, 0), 2);
  EXPECT_EQ(odd(1, 0), 2);
}

// Every Bayer arrangement, so each row start and each step's column parity is met.
const Tile4 kBayers[] = {{0, 1, 1, 2}, {1, 0, 2, 1}, {2, 1, 1, 0}, {1, 2, 0, 1}};

TEST(Rcd, UniformMosaicComesBackUniform) {
  for (const Tile4& t : kBayers) {
    const CfaColourAt colour = lookup(t);
    // At 0 and 65535 a result one step out of range would wrap to the opposite end and miss the
    // tolerance of 1 by far.
    for (std::uint16_t level : {std::uint16_t{0}, std::uint16_t{1234}, std::uint16_t{30000}, std::uint16_t{65535}}) {
      const auto rgb = demosaic(mosaic(24, 20, colour, [&](auto, auto, int) { return level; }), 24, 20, colour);
      for (std::size_t i = 0; i < rgb.size(); ++i) {
        ASSERT_LE(std::abs(int(rgb[i]) - int(level)), 1)
            << "tile " << int(t[0]) << int(t[1]) << int(t[2]) << int(t[3]) << " level " << level << " pixel "
            << i / 3 / 24 << ", " << i / 3 % 24 << " channel " << i % 3;
      }
    }
  }
}

TEST(Rcd, GreyEdgesStaySharp) {
  // A grey step across the columns and one across the rows: the interpolation
  // follows the edge, so both sides keep their own value up to the edge itself.
  // (The frame up to six photosites deep is filled from fewer neighbours and is
  // left out.)
  struct Case {
    const char* name;
    bool across_columns;
  };
  for (const Case c : {Case{"vertical edge", true}, Case{"horizontal edge", false}}) {
    for (const Tile4& t : kBayers) {
      const CfaColourAt colour = lookup(t);
      // The step lies between positions 10 and 11, inside a tile rather than between two. With a
      // margin of 6 the vertical edge still has columns 6 to 10 on one side and 11 to 17 on the
      // other.
      auto truth = [&](std::uint32_t y, std::uint32_t x) -> int { return (c.across_columns ? x : y) < 11 ? 8000 : 50000; };
      const auto rgb = demosaic(mosaic(24, 22, colour, [&](auto y, auto x, int) { return std::uint16_t(truth(y, x)); }),
                                24, 22, colour);
      for (std::uint32_t y = 6; y < 22 - 6; ++y) {
        for (std::uint32_t x = 6; x < 24 - 6; ++x) {
          for (int ch = 0; ch < 3; ++ch) {
            ASSERT_LE(std::abs(int(rgb[3 * (y * 24 + x) + ch]) - truth(y, x)), 1)
                << c.name << " tile " << int(t[0]) << int(t[1]) << int(t[2]) << int(t[3]) << " at " << y << ", " << x
                << " channel " << ch;
          }
        }
      }
    }
  }
}

TEST(Rcd, ColourRatiosSurviveASmoothScene) {
  // A smooth coloured gradient: every channel is rebuilt close to the scene.
  const CfaColourAt colour = lookup({0, 1, 1, 2});
  // The channels keep the ratio 1.4 : 1.0 : 0.6 everywhere. The brightest value, red at (31, 31),
  // is 1.4 × 32800 = 45920, so the cast to 16 bits below cannot wrap.
  auto scene = [](std::uint32_t y, std::uint32_t x, int c) {
    const double base = 8000 + 500.0 * x + 300.0 * y;
    return base * (c == 0 ? 1.4 : c == 1 ? 1.0 : 0.6);
  };
  const auto rgb =
      demosaic(mosaic(32, 32, colour, [&](auto y, auto x, int c) { return std::uint16_t(scene(y, x, c)); }), 32, 32, colour);
  for (std::uint32_t y = 6; y < 26; ++y) {
    for (std::uint32_t x = 6; x < 26; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double want = scene(y, x, c);
        EXPECT_NEAR(rgb[3 * (y * 32 + x) + c], want, want * 0.02) << y << ", " << x << " channel " << c;
      }
    }
  }
}

TEST(Rcd, MosaicsBelowNineStayRaw) {
  const CfaColourAt colour = lookup({0, 1, 1, 2});
  // Either side below nine is enough to skip the interpolation. demosaic() still expects
  // rcd_demosaic to return true, so a small mosaic counts as success with its buffer unchanged.
  for (auto [w, h] : {std::pair{8u, 12u}, std::pair{12u, 8u}, std::pair{3u, 3u}, std::pair{1u, 1u}}) {
    std::mt19937 rng(w * 100 + h);
    const auto s = mosaic(w, h, colour, [&](auto, auto, int) { return std::uint16_t(rng() & 0xffff); });
    const auto raw = mosaic_rgb16(s, w, h, colour);
    EXPECT_EQ(demosaic(s, w, h, colour), raw) << w << "×" << h;
    // Only the photosite's own channel is set.
    for (std::uint32_t y = 0; y < h; ++y) {
      for (std::uint32_t x = 0; x < w; ++x) {
        for (int c = 0; c < 3; ++c) {
          EXPECT_EQ(raw[3 * (y * w + x) + c], c == colour(y, x) ? s[y * w + x] : 0);
        }
      }
    }
  }
}

// Only the centre (4, 4) of a 9 × 9 mosaic has four photosites on every side. Its colour is
// expected in all 81 pixels, so even the samples the other photosites measured are replaced.
TEST(Rcd, NineByNineFillsEverythingFromTheCentre) {
  const CfaColourAt colour = lookup({0, 1, 1, 2});
  std::mt19937 rng(9);
  const auto s = mosaic(9, 9, colour, [&](auto, auto, int) { return std::uint16_t(20000 + (rng() % 20000)); });
  const auto rgb = demosaic(s, 9, 9, colour);
  const std::uint16_t* centre = &rgb[3 * (4 * 9 + 4)];
  EXPECT_EQ(centre[0], s[4 * 9 + 4]);  // red photosite keeps its sample
  // Samples start at 20000, so a zero here means a channel left empty. The loop below would miss
  // that, as it only compares pixels with the centre.
  EXPECT_GT(centre[1], 0);
  EXPECT_GT(centre[2], 0);
  for (std::size_t p = 0; p < 81; ++p) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(rgb[3 * p + c], centre[c]) << p;
  }
}

// The result has one entry per colour up to the highest in the tile, with 0 for those that do not
// occur; an empty tile still gives a single 0.
TEST(Binned, WeightsCountEachColour) {
  EXPECT_EQ(cfa_weights(std::vector<std::uint8_t>{0, 1, 1, 2}), (std::vector<double>{1, 2, 1}));
  EXPECT_EQ(cfa_weights(std::vector<std::uint8_t>{0, 1, 1, 1}), (std::vector<double>{1, 3}));
  EXPECT_EQ(cfa_weights(std::vector<std::uint8_t>{}), (std::vector<double>{0}));
  EXPECT_EQ(cfa_weights(std::vector<std::uint8_t>{3, 3}), (std::vector<double>{0, 0, 0, 2}));
}

constexpr Mat3 kMix = {0.8f, 0.15f, 0.05f, 0.1f, 0.7f, 0.2f, 0.25f, 0.25f, 0.5f};

TEST(Binned, EachTileBecomesOnePixel) {
  // Red 10000, greens 20000 and 22000, blue 40000 over black 1000: the greens
  // are averaged, and each output channel mixes the colours through the matrix.
  const std::vector<std::uint8_t> rggb = {0, 1, 1, 2};
  const std::vector<float> black = {1000.0f}, white = {65535.0f};
  const auto weights = cfa_weights(rggb);
  auto c = channel_coefficients(weights.size(), black, white, kMix, weights);
  ASSERT_TRUE(c);
  const std::uint16_t cell[4] = {10000, 20000, 22000, 40000};
  // In the 5 × 5 case one row and one column fill no tile. They hold 65535, so a pixel that took
  // them in would miss the tolerance.
  for (auto [w, h, ow, oh] : {std::array{4u, 4u, 2u, 2u}, std::array{5u, 5u, 2u, 2u}, std::array{6u, 2u, 3u, 1u}}) {
    std::vector<std::uint16_t> s(std::size_t{w} * h, 65535);  // what lies past the last tile is dropped
    for (std::uint32_t y = 0; y < oh * 2; ++y) {
      for (std::uint32_t x = 0; x < ow * 2; ++x) s[y * w + x] = cell[(y % 2) * 2 + x % 2];
    }
    RenderedRgb out;
    ASSERT_TRUE(bin_cfa_rows(out, s, w, h, CfaTile{2, 2, rggb}, *c));
    ASSERT_EQ(out.width, ow);
    ASSERT_EQ(out.height, oh);
    const double scale = 65535.0 / 64535.0;
    // Red is 10000 - 1000 = 9000, green (20000 + 22000) / 2 - 1000 = 20000 and blue 39000,
    // stretched so that 65535 - 1000 reaches full scale. Output red is then (7200 + 3000 + 1950) ×
    // 1.0155, about 12338.
    const double in[3] = {9000 * scale, 20000 * scale, 39000 * scale};
    for (std::size_t p = 0; p < std::size_t{ow} * oh; ++p) {
      for (int k = 0; k < 3; ++k) {
        const double want = kMix[3 * k] * in[0] + kMix[3 * k + 1] * in[1] + kMix[3 * k + 2] * in[2];
        EXPECT_NEAR(out.samples[3 * p + k], want, 1.0) << w << "×" << h << " pixel " << p << " channel " << k;
      }
    }
  }
}

TEST(Binned, ATileWithoutBlueStillFillsTheBlueChannel) {
  // Colours 0, 1, 1, 1: two weights, red once and green three times; blue comes
  // from the matrix's third row applied to red and green.
  const std::vector<std::uint8_t> tile = {0, 1, 1, 1};
  const std::vector<float> black = {0.0f}, white = {65535.0f};
  const auto weights = cfa_weights(tile);
  auto c = channel_coefficients(weights.size(), black, white, kMix, weights);
  ASSERT_TRUE(c);
  const std::vector<std::uint16_t> s = {30000, 12000, 12000, 12000};
  RenderedRgb out;
  ASSERT_TRUE(bin_cfa_rows(out, s, 2, 2, CfaTile{2, 2, tile}, *c));
  ASSERT_EQ(out.samples.size(), 3u);
  // With no blue input the matrix's third column has nothing to multiply: blue is 7500 + 3000 =
  // 10500 and red 24000 + 1800 = 25800.
  EXPECT_NEAR(out.samples[2], 0.25 * 30000 + 0.25 * 12000, 1.0);
  EXPECT_NEAR(out.samples[0], 0.8 * 30000 + 0.15 * 12000, 1.0);
}

TEST(Binned, RefusesWhatItCannotRead) {
  const std::vector<std::uint8_t> rggb = {0, 1, 1, 2};
  const std::vector<float> black = {0.0f}, white = {65535.0f};
  auto c = channel_coefficients(3, black, white, std::nullopt, cfa_weights(rggb));
  ASSERT_TRUE(c);
  const std::vector<std::uint16_t> s(16, 100);
  const std::vector<std::uint8_t> two = {0, 1}, blue_beyond = {0, 1, 1, 5};
  struct Case {
    const char* name;
    std::span<const std::uint16_t> samples;
    std::uint32_t w, h;
    CfaTile tile;
  };
  // Each case spoils one thing only: 15 samples for 16 photosites, say, or colour 5 where
  // coefficients cover 0 to 2. The 1 × 16 mosaic has the right number of samples but is narrower
  // than a tile.
  const Case cases[] = {
      {"fewer samples than photosites", std::span(s).first(15), 4, 4, {2, 2, rggb}},
      {"a tile of no rows", s, 4, 4, {0, 2, rggb}},
      {"fewer colours than cells", s, 4, 4, {2, 2, two}},
      {"a colour without coefficients", s, 4, 4, {2, 2, blue_beyond}},
      {"no whole tile", s, 1, 16, {2, 2, rggb}},
  };
  for (const Case& k : cases) {
    RenderedRgb out;
    EXPECT_FALSE(bin_cfa_rows(out, k.samples, k.w, k.h, k.tile, *c)) << k.name;
    EXPECT_TRUE(out.samples.empty()) << k.name;
  }
}

}  // namespace
}  // namespace farnu
