/*
 * Tests how an Exif orientation is read and turned into a view transform, how interleaved RGB is
 * split into planes through lookup tables, and where the picture size limits lie. Exif blocks come
 * from TiffBuilder in both byte orders, and also from JPEGs written by command-line tools, whose
 * block app1_exif cuts out first. The split is run in one-thread and eight-thread arenas and the
 * planes compared, then spot-checked against the tables.
 */
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <numeric>

#include "farnu/limits.hpp"
#include "farnu/orientation.hpp"
#include "tiff_builder.hpp"
#include "tools.hpp"
#include "base/testing/sandbox.hpp"

namespace farnu {
namespace {

using testing::TiffBuilder;

TEST(Orientation, ExifBlocks) {
  for (bool be : {true, false}) {
    SCOPED_TRACE(be ? "big-endian" : "little-endian");
    TiffBuilder six(be);
    six.short1(TiffBuilder::ifd0, 256, 10);
    six.short1(TiffBuilder::ifd0, 274, 6);
    EXPECT_EQ(exif_orientation(six.build()), 6);

    // The same tag and value stored as LONG instead of SHORT is not accepted as an orientation.
    TiffBuilder as_long(be);
    as_long.long1(TiffBuilder::ifd0, 274, 6);
    EXPECT_EQ(exif_orientation(as_long.build()), std::nullopt);

    TiffBuilder none(be);
    none.short1(TiffBuilder::ifd0, 256, 10);
    EXPECT_EQ(exif_orientation(none.build()), std::nullopt);

    base::Bytes past = six.build();
    // The offset fills bytes 4 to 7, so its low byte is the last one in big-endian order and the
    // first in little-endian order.
    past[be ? 7 : 4] = 200;  // the IFD0 offset points past the block
    EXPECT_EQ(exif_orientation(past), std::nullopt);
  }
  // Seven bytes are one short of the 8-byte TIFF header; the next block is long enough but has no
  // valid byte-order mark.
  EXPECT_EQ(exif_orientation(base::Bytes{'M', 'M', 0, 42, 0, 0, 0}), std::nullopt);
  EXPECT_EQ(exif_orientation(base::Bytes{'X', 'X', 0, 42, 0, 0, 0, 8, 0, 0}), std::nullopt);
}

// The Exif block of a JPEG's APP1 segment.
base::Bytes app1_exif(const base::Bytes& jpeg) {
  // Starts after the two-byte start-of-image marker and steps from segment to segment, giving back
  // an empty block when no Exif segment turns up.
  std::size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
    if (jpeg[at + 1] == 0xE1 && at + 10 <= jpeg.size() && std::equal(jpeg.begin() + at + 4, jpeg.begin() + at + 10, "Exif\0\0")) {
      // The length counts its own two bytes but not the marker. For a segment at 2 with length
      // 100, the block is bytes 12 to 103 and the next segment starts at 104.
      return base::Bytes(jpeg.begin() + at + 10, jpeg.begin() + at + 2 + length);
    }
    at += 2 + length;
  }
  return {};
}

class OrientationFiles : public base::testing::SandboxTest {};

TEST_F(OrientationFiles, ExifOrientationOfAToolMadeJpeg) {
  for (const char* order : {"II", "MM"}) {
    SCOPED_TRACE(order);
    const auto path = root() / (std::string(order) + ".jpg");
    ASSERT_TRUE(testing::run_tool("convert -size 8x4 xc:red " + testing::quoted(path)));
    // The # makes exiftool take 8 as the raw tag value instead of a description.
    ASSERT_TRUE(testing::run_tool("exiftool -q -overwrite_original -ExifByteOrder=" + std::string(order) +
                                  " -Orientation#=8 " + testing::quoted(path)));
    const base::Bytes exif = app1_exif(testing::read_whole(path));
    ASSERT_FALSE(exif.empty());
    EXPECT_EQ(exif[0], order[0]);
    EXPECT_EQ(exif_orientation(exif), 8);
  }
}

TEST(Orientation, ViewTransforms) {
  const auto six = orientation_view_transform(6);
  ASSERT_TRUE(six.has_value());
  EXPECT_EQ(six->space, "qxd_rgb_linear");
  ASSERT_EQ(six->ops.size(), 1u);
  EXPECT_EQ(six->ops[0].name, "orientation");
  EXPECT_EQ(six->ops[0].params, std::vector<float>{6.0f});
  EXPECT_EQ(six->ops[0].idt_class, qxd::IdtClass::technical);
  // 1 means the picture is already upright, so it gives no transform, just like values outside
  // 1..8.
  for (std::uint16_t o : {0, 1, 9, 65535}) EXPECT_EQ(orientation_view_transform(o), std::nullopt) << o;
  for (std::uint16_t o = 2; o <= 8; ++o) EXPECT_TRUE(orientation_view_transform(o).has_value()) << o;
}

TEST(Orientation, SplitThroughTablesIsTheSameOnOneAndEightThreads) {
  // The count is not a multiple of eight, so the work cannot divide evenly among the threads.
  const std::size_t pixels = 100003;
  std::vector<std::uint16_t> samples(3 * pixels);
  // Samples reach 4999, so some lie above max_code and the clamp is also used in the threaded
  // runs.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::uint16_t>((i * 7919) % 5000);
  constexpr std::uint32_t max_code = 4095;
  std::vector<std::uint16_t> tr(max_code + 1), tg(max_code + 1), tb(max_code + 1);
  // The three tables have different shapes, so a swapped channel or a wrong index shows up in the
  // values.
  for (std::uint32_t i = 0; i <= max_code; ++i) {
    tr[i] = static_cast<std::uint16_t>(i * 16);
    tg[i] = static_cast<std::uint16_t>(65535 - i);
    tb[i] = static_cast<std::uint16_t>(i ^ 0x5555);
  }
  const ChannelLuts luts{{tr, tg, tb}, max_code};
  auto split_on = [&](int threads) {
    std::vector<std::uint16_t> r(pixels), g(pixels), b(pixels);
    // The arena caps how many threads the split can use, whatever the machine offers.
    tbb::task_arena arena(threads);
    arena.execute([&] { split_rgb_through_luts(samples, luts, r, g, b); });
    return std::array{r, g, b};
  };
  const auto one = split_on(1);
  EXPECT_EQ(one, split_on(8));
  for (std::size_t j : {std::size_t{0}, std::size_t{1}, pixels - 1}) {
    EXPECT_EQ(one[0][j], tr[std::min<std::uint32_t>(samples[3 * j], max_code)]);
    EXPECT_EQ(one[1][j], tg[std::min<std::uint32_t>(samples[3 * j + 1], max_code)]);
    EXPECT_EQ(one[2][j], tb[std::min<std::uint32_t>(samples[3 * j + 2], max_code)]);
  }
  // A sample above max_code is looked up at max_code.
  const std::vector<std::uint16_t> high = {65535, 4096, 4095};
  std::vector<std::uint16_t> r(1), g(1), b(1);
  split_rgb_through_luts(high, luts, r, g, b);
  // All three samples end at index 4095, giving 65520, 61440 and 23210.
  EXPECT_EQ(r[0], tr[max_code]);
  EXPECT_EQ(g[0], tg[max_code]);
  EXPECT_EQ(b[0], tb[max_code]);
}

// Six samples are two pixels, so the one-entry b plane is refused. The second call passes a
// full-size b2 so that the table check is reached: a max_code of 2 needs three entries and the
// tables have two.
TEST(OrientationDeathTest, SplitRefusesPlanesOfTheWrongSize) {
  const std::vector<std::uint16_t> samples(6), table(2);
  const ChannelLuts luts{{table, table, table}, 1};
  std::vector<std::uint16_t> r(2), g(2), b(1);
  EXPECT_DEATH(split_rgb_through_luts(samples, luts, r, g, b), "planes do not match");
  std::vector<std::uint16_t> b2(2);
  const ChannelLuts short_luts{{table, table, table}, 2};
  EXPECT_DEATH(split_rgb_through_luts(samples, short_luts, r, g, b2), "shorter than max_code");
}

TEST(Limits, PictureCaps) {
  // 16384 × 16384 is exactly 268435456 pixels, and at 2 bytes each exactly 512 MiB, so both limits
  // are inclusive. One more row breaks the first, and 3 bytes per pixel make 768 MiB and break the
  // second.
  EXPECT_TRUE(check_picture_size(16384, 16384, 2).has_value());
  EXPECT_FALSE(check_picture_size(16384, 16385, 1).has_value());
  EXPECT_EQ(check_picture_size(16384, 16384, 3).error(), "16384×16384 picture exceeds the limit of 512 MiB of decoded samples");
  EXPECT_EQ(check_picture_size(UINT64_MAX, 2, 1).error(),
            "18446744073709551615×2 picture exceeds the limit of 268435456 pixels");
  // 2^20 × 2^8 is exactly the pixel limit, so the refusal has to come from the byte count, whose
  // product does not fit 64 bits.
  EXPECT_FALSE(check_picture_size(1 << 20, 1 << 8, UINT64_MAX).has_value());
}

}  // namespace
}  // namespace farnu
