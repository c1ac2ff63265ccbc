/*
 * Checks the picture arithmetic on small inputs with known answers: sRGB bytes to linear working
 * colour, the square-root encoding with its conversion to display bytes, area-average resampling,
 * and the size a picture is fitted to. The functions work on interleaved RGB floats, and the
 * encoding changes its vector in place.
 */
#include "qorvat/attachments/working_colour.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qorvat::attachments {
namespace {

TEST(WorkingColour, WhiteStaysWhiteAndBlackStaysBlack) {
  // One white, one black and one red pixel.
  const base::Bytes rgb = {255, 255, 255, 0, 0, 0, 255, 0, 0};
  const std::vector<float> lin = srgb8_to_working_linear(rgb, 3, 1);
  ASSERT_EQ(lin.size(), 9u);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(lin[c], 1.0f, 1e-6f);
  for (int c = 3; c < 6; ++c) EXPECT_EQ(lin[c], 0.0f);
  // Pure sRGB red lands on the first column of the matrix.
  EXPECT_NEAR(lin[6], 0.5433384f, 1e-6f);
  EXPECT_NEAR(lin[7], 0.09402187f, 1e-6f);
  EXPECT_NEAR(lin[8], 0.013049488f, 1e-6f);
  std::vector<float> encoded = lin;
  encode_square_roots(encoded);
  EXPECT_EQ(encoded[0], 1.0f);
  EXPECT_EQ(display_byte(encoded[0]), 255);
  EXPECT_EQ(display_byte(encoded[3]), 0);
}

TEST(WorkingColour, TheCurveHasBothPieces) {
  // 0.04045 is where the sRGB curve changes from a division by 12.92 to a power; 128/255 lies on
  // the power side.
  EXPECT_NEAR(srgb_to_linear(0.04045f), 0.04045f / 12.92f, 1e-7f);
  EXPECT_NEAR(srgb_to_linear(128.0f / 255.0f), 0.2158605f, 1e-6f);
  const base::Bytes grey = {128, 128, 128};
  const auto lin = srgb8_to_working_linear(grey, 1, 1);
  // White maps to white, so each matrix row sums to 1 and a grey keeps its value in all three
  // channels.
  for (float v : lin) EXPECT_NEAR(v, 0.2158605f, 1e-6f);
}

TEST(WorkingColour, OddValuesEncodeToTheRange) {
  std::vector<float> v = {-1.0f, 2.0f, NAN, 0.25f};
  encode_square_roots(v);
  // NaN never equals itself, so one left in the vector would fail this comparison.
  EXPECT_EQ(v, (std::vector<float>{0.0f, 1.0f, 0.0f, 0.5f}));
  // display_byte has to limit its input itself, as converting NaN or an out-of-range float to an
  // integer is undefined.
  EXPECT_EQ(display_byte(NAN), 0);
  EXPECT_EQ(display_byte(-3.0f), 0);
  EXPECT_EQ(display_byte(7.0f), 255);
}

TEST(WorkingColour, AreaAverageTakesTheMeanUnderEachPixel) {
  // Four pixels in a row, one channel shown (all three the same).
  const auto row = [](std::initializer_list<float> vs) {
    std::vector<float> out;
    for (float v : vs) out.insert(out.end(), {v, v, v});
    return out;
  };
  struct Case {
    std::vector<float> src;
    std::uint64_t sw, dw;
    std::vector<float> want;
  };
  // Source ranges start and end on whole pixels. For 3 to 2 the split at 1.5 drops to 1, so the
  // outputs are 1 and (2 + 6) / 2 = 4.
  const Case cases[] = {
      {row({1, 3, 5, 7}), 4, 2, row({2, 6})},
      {row({1, 2, 6}), 3, 2, row({1, 4})},         // [0,1) and [1,3)
      {row({4, 8}), 2, 4, row({4, 4, 8, 8})},       // growing repeats
      {row({1, 2, 3}), 3, 3, row({1, 2, 3})},       // equal sizes copy
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resample_area_average(c.src, c.sw, 1, c.dw, 1), c.want);
  }
  // Rows as well: a 2 × 2 picture to one pixel.
  EXPECT_EQ(resample_area_average(row({1, 2, 3, 6}), 2, 2, 1, 1), row({3}));
}

TEST(WorkingColour, TargetSizes) {
  struct Case {
    std::uint64_t w, h, max;
    PixelSize want;
  };
  // The longer side is cut to `max` and the other rounded to nearest: 4000 × 4096 / 6000 = 2730.67
  // gives 2731. A side never falls below 1, as with 3000 × 1, and smaller pictures are not
  // enlarged.
  const Case cases[] = {
      {1000, 10, 512, {512, 5}},   {3000, 1, 512, {512, 1}},      {300, 200, 512, {300, 200}},
      {4000, 3000, 512, {512, 384}}, {3000, 4000, 512, {384, 512}}, {10, 1000, 512, {5, 512}},
      {511, 300, 512, {511, 300}},  {6000, 4000, 4096, {4096, 2731}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_target_size(c.w, c.h, c.max), c.want) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace qorvat::attachments
