/*
 * Pins down the texts and sizes shown for an image: decimals, file size, exposure time, levels,
 * illuminant names, display size and box downscale. Expected values are written by hand, except in
 * one downscale check that recomputes the boxes and compares totals. Death tests cover inputs the
 * downscale aborts on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "farnu/image_info.hpp"

namespace farnu {
namespace {

// The first argument is the number of decimals to round to; trailing zeros then go, and the point
// with them. 400.04 at one decimal is 400.0, then 400, but zeros before the point stay.
TEST(ImageInfo, TrimmedNumbers) {
  EXPECT_EQ(format_trimmed(3, 100.0), "100");
  EXPECT_EQ(format_trimmed(2, 2.5), "2.5");
  EXPECT_EQ(format_trimmed(2, 512.0), "512");
  EXPECT_EQ(format_trimmed(0, 512.0), "512");
  EXPECT_EQ(format_trimmed(1, 400.04), "400");
  EXPECT_EQ(format_trimmed(3, 4.123456), "4.123");
  EXPECT_EQ(format_trimmed(2, -0.5), "-0.5");
}

TEST(ImageInfo, Texts) {
  // This is 1023.999 kB, which rounds to 1024: the unit follows the byte count, not the rounded
  // figure.
  EXPECT_EQ(file_size_text(1048575), "1024 kB");
  EXPECT_EQ(file_size_text(1048576), "1.0 MB");
  EXPECT_EQ(file_size_text(0), "0 kB");
  EXPECT_EQ(exposure_time_text(0.004f), "1/250 s (0.0040 s)");
  EXPECT_EQ(exposure_time_text(2.5), "2.500 s");
  EXPECT_EQ(exposure_time_text(1.0), "1.000 s");
  EXPECT_EQ(exposure_time_text(0.0), "0.000 s");
  EXPECT_EQ(level_list_text({512, 512, 512}), "512");
  EXPECT_EQ(level_list_text({512, 511}), "[512.0, 511.0]");
  EXPECT_EQ(level_list_text({0.5f, 0.25f}), "[0.5, 0.25]");
  // Equal levels collapse into one number, but NaN never equals itself, so two of them stay a
  // list.
  EXPECT_EQ(level_list_text({NAN, NAN}), "[nan, nan]");
  struct Name {
    std::uint16_t code;
    std::string_view name;
  };
  const Name names[] = {{0, "-"}, {1, "?"}, {2, "A"}, {3, "?"}, {16, "?"}, {17, "A"}, {18, "?"}, {19, "?"},
                        {20, "D55"}, {21, "D65"}, {22, "D75"}, {23, "D50"}, {24, "?"}, {65535, "?"}};
  for (const auto& n : names) EXPECT_EQ(illuminant_name(n.code), n.name) << n.code;
}

TEST(ImageInfo, DisplaySizeLimit) {
  struct Case {
    std::uint64_t w, h, nw, nh;
  };
  // 4000 × 4096 / 6000 is 2730.67, cut to 2730. For 10000 × 1 the short side would be cut to 0 and
  // is held at 1. A picture with a zero side comes back unchanged, even with 9000 on the other.
  const Case cases[] = {
      {6000, 4000, 4096, 2730}, {4000, 6000, 2730, 4096}, {4096, 100, 4096, 100}, {4097, 4097, 4096, 4096},
      {5000, 3, 4096, 2},       {10000, 1, 4096, 1},      {1, 10000, 1, 4096},    {0, 9000, 0, 9000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(limited_display_size(c.w, c.h), (std::pair{c.nw, c.nh})) << c.w << "x" << c.h;
  }
}

TEST(ImageInfo, DownscaleCarriesRemaindersAlongARow) {
  // One row of four pixels to three: boxes [0,1), [1,2), [2,4); then to one pixel.
  const std::vector<std::int32_t> row = {1, 0, -1, 2, 0, -2, 3, 7, -3, 4, 8, -4};
  EXPECT_EQ(downscale_box_rows(row, 4, 1, 3, 1), (std::vector<std::int32_t>{1, 0, -1, 2, 0, -2, 3, 7, -4}));
  // 7 + 8 = 15 over 2 is 7 carrying 1; -3 - 4 = -7 is floor -4 carrying 1.
  const std::vector<std::int32_t> two = {1, 1, 1, 2, 2, 2};
  EXPECT_EQ(downscale_box_rows(two, 2, 1, 1, 1), (std::vector<std::int32_t>{1, 1, 1}));

  // Over a whole row, the carried remainders keep the row's total: the outputs
  // times their box sizes add up to the inputs, less a final carry below one box.
  const std::uint64_t w = 9, h = 2, nw = 4;
  std::vector<std::int32_t> src(3 * w * h);
  for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::int32_t>((i * 37) % 101) - 20;
  const auto out = downscale_box_rows(src, w, h, nw, 1);
  std::int64_t in_sum = 0, out_sum = 0;
  for (std::size_t i = 0; i < src.size(); i += 3) in_sum += src[i];
  for (std::uint64_t x = 0; x < nw; ++x) {
    // Nine columns into four give the edges 0, 2, 4, 6 and 9; over two rows the boxes hold 4, 4, 4
    // and 6 samples.
    const std::uint64_t x0 = x * w / nw, x1 = std::max(x0 + 1, (x + 1) * w / nw);
    out_sum += static_cast<std::int64_t>(out[3 * x]) * static_cast<std::int64_t>((x1 - x0) * h);
  }
  EXPECT_GE(in_sum - out_sum, 0);
  const auto last_box = static_cast<std::int64_t>((w - (nw - 1) * w / nw) * h);
  EXPECT_LT(in_sum - out_sum, last_box);

  std::vector<std::int32_t> big(3 * 6000 * 4);
  std::iota(big.begin(), big.end(), 0);
  EXPECT_EQ(downscale_box_rows(big, 6000, 4, 4096, 2).size(), 3u * 4096 * 2);
}

TEST(ImageInfoDeathTest, DownscaleRefusesAWrongBuffer) {
  EXPECT_DEATH(downscale_box_rows(std::vector<std::int32_t>(5), 1, 2, 1, 1), "not 3 x w x h");
  // Three values do fit 1 × 1; here it is the zero output width that is refused, with the same
  // message.
  EXPECT_DEATH(downscale_box_rows(std::vector<std::int32_t>(3), 1, 1, 0, 1), "not 3 x w x h");
}

}  // namespace
}  // namespace farnu
