/*
 * Tests the step from interleaved 8-bit pixels to 16-bit R, G and B planes, and the document built
 * around such planes. Each byte goes through a 256-entry table, and with four channels the result
 * is also multiplied by alpha. Expected values are worked out here from the same tables, and the
 * per-channel version must give equal planes on one and eight threads. Inputs whose sizes do not
 * fit together must stop the process.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include "farnu/plane_set.hpp"

namespace farnu {
namespace {

ByteTable scaled_table() {
  ByteTable t{};
  // 255 × 257 = 65535, so the table covers the full 16-bit range in equal steps.
  for (std::size_t i = 0; i < 256; ++i) t[i] = static_cast<std::uint16_t>(i * 257);
  return t;
}

TEST(PlaneSet, RgbaIsPremultipliedForEveryValueAndAlpha) {
  // Every byte value against every alpha, through a table that spans 0..65535.
  const ByteTable t = scaled_table();
  base::Bytes rgba;
  for (int v = 0; v < 256; ++v) {
    // Green runs against red and blue stays at 7, so mixed-up channels give different planes.
    for (int a = 0; a < 256; ++a) rgba.insert(rgba.end(), {std::uint8_t(v), std::uint8_t(255 - v), 7, std::uint8_t(a)});
  }
  const std::size_t pixels = 256 * 256;
  std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
  decode_rgb8_planes(r, g, b, 4, t, rgba);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint32_t a = rgba[4 * i + 3];
    // Adding 127 before dividing by 255 rounds to the nearest value. The largest product, 65535 ×
    // 255, still fits 32 bits.
    ASSERT_EQ(r[i], (t[rgba[4 * i]] * a + 127) / 255) << i;
    ASSERT_EQ(g[i], (t[rgba[4 * i + 1]] * a + 127) / 255) << i;
    ASSERT_EQ(b[i], (t[7] * a + 127) / 255) << i;
  }
  ByteTable full{};
  full.fill(65535);
  std::vector<std::uint16_t> r1(3), g1(3), b1(3);
  decode_rgb8_planes(r1, g1, b1, 4, full, base::Bytes{9, 9, 9, 0, 9, 9, 9, 128, 9, 9, 9, 255});
  // Alpha 0 clears the sample, 255 leaves it unchanged, and 128 gives 65535 × 128 / 255 = 32896.
  EXPECT_EQ(r1, (std::vector<std::uint16_t>{0, 32896, 65535}));
}

TEST(PlaneSet, PerChannelTablesOnOneAndManyThreads) {
  std::array<ByteTable, 3> tables{};
  for (std::size_t i = 0; i < 256; ++i) {
    // The three tables give 0..255, 1000..1255 and 65280..65535. These ranges do not overlap, so a
    // sample that went through the wrong table cannot match.
    tables[0][i] = static_cast<std::uint16_t>(i);
    tables[1][i] = static_cast<std::uint16_t>(1000 + i);
    tables[2][i] = static_cast<std::uint16_t>(65535 - i);
  }
  const std::size_t pixels = 70001;
  base::Bytes rgb(3 * pixels);
  // The shifted term keeps the bytes from repeating every 256, so a block of pixels written to the
  // wrong place would show.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8));
  auto run = [&](int threads) {
    std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
    tbb::task_arena arena(threads);
    arena.execute([&] { decode_rgb8_planes_per_channel(r, g, b, 3, tables, rgb); });
    return std::array{r, g, b};
  };
  const auto planes = run(1);
  EXPECT_EQ(planes, run(8));
  for (std::size_t i : {std::size_t{0}, std::size_t{12345}, pixels - 1}) {
    EXPECT_EQ(planes[0][i], tables[0][rgb[3 * i]]);
    EXPECT_EQ(planes[1][i], tables[1][rgb[3 * i + 1]]);
    EXPECT_EQ(planes[2][i], tables[2][rgb[3 * i + 2]]);
  }
}

// Each call breaks one rule and matches its message. Two pixels need six bytes and get five; eight
// bytes would be plenty, but two channels are not allowed; one plane is shorter than the others. A
// 2 × 2 picture needs 12 samples, not 11, and a size whose product does not fit 64 bits must be
// refused as well.
TEST(PlaneSetDeathTest, ShortfallsStopTheProcess) {
  const ByteTable t{};
  std::vector<std::uint16_t> r(2), g(2), b(2), b1(1);
  EXPECT_DEATH(decode_rgb8_planes(r, g, b, 3, t, base::Bytes(5)), "fewer bytes");
  EXPECT_DEATH(decode_rgb8_planes(r, g, b, 2, t, base::Bytes(8)), "3 or 4 channels");
  EXPECT_DEATH(decode_rgb8_planes(r, g, b1, 3, t, base::Bytes(6)), "differ in length");
  EXPECT_DEATH(build_rgb_plane_set(2, 2, std::vector<std::uint16_t>(11), std::nullopt, 8), "3 x width x height");
  EXPECT_DEATH(build_rgb_plane_set(UINT64_MAX, 2, std::vector<std::uint16_t>(6), std::nullopt, 8),
               "3 x width x height");
}

TEST(PlaneSet, DocumentOfThreePlanes) {
  const qxd::VisualDocument one = build_rgb_plane_set(1, 1, {1, 2, 3}, std::nullopt, 8);
  ASSERT_EQ(one.planes.size(), 1u);
  const qxd::VisualPlane& p = one.planes[0];
  ASSERT_EQ(p.channels.size(), 3u);
  EXPECT_EQ(p.channels[0].name, "R");
  EXPECT_EQ(p.channels[1].name, "G");
  EXPECT_EQ(p.channels[2].name, "B");
  const auto& tensor = std::get<qxd::BitPackedTensor>(p.samples);
  // The order is channels, height, width, as the 4 × 2 picture below shows with its shape {3, 2,
  // 4}.
  EXPECT_EQ(tensor.shape, (qxd::Shape64{3, 1, 1}));
  EXPECT_EQ(tensor.bit_depth, 16);
  EXPECT_EQ(p.depth, 8);  // the source's depth, not the tensor's
  EXPECT_EQ(p.black, (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(p.white, (std::vector<float>{65535, 65535, 65535}));
  EXPECT_EQ(p.width, 1u);
  EXPECT_EQ(p.height, 1u);
  EXPECT_EQ(one.characterization, std::nullopt);
  EXPECT_EQ(one.capture, std::nullopt);

  ColourProfile profile;
  profile.target = "qxd_rgb";
  profile.patches.push_back(qxd::ProfilePatch{.source = "icc:sRGB"});
  std::vector<std::uint16_t> planes(3 * 4 * 2);
  // The largest sample is 23 × 2000 = 46000, so all 24 values are distinct and a reordered plane
  // would not compare equal.
  for (std::size_t i = 0; i < planes.size(); ++i) planes[i] = static_cast<std::uint16_t>(i * 2000);
  const auto doc = build_rgb_plane_set(4, 2, planes, profile, 16);
  EXPECT_EQ(doc.characterization, profile);
  EXPECT_EQ(std::get<qxd::BitPackedTensor>(doc.planes[0].samples),
            qxd::BitPackedTensor::from_u16_samples({3, 2, 4}, 16, planes));
}

}  // namespace
}  // namespace farnu
