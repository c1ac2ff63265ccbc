// The import's readers as this library fills them: a DNG's bytes become a mosaic
// document, an RGB TIFF raw reaches the TIFF source, and bytes no format claims
// are guessed as a headerless dump, where the pipeline's empty readers refuse.

#include "hespur/import_readers.hpp"

#include <gtest/gtest.h>

#include "tiff_writer.hpp"

namespace hespur {
namespace {

base::Bytes small_dng() {
  testing::DngSpec spec;
  spec.width = 16;
  spec.height = 12;
  for (std::uint32_t i = 0; i < spec.width * spec.height; ++i) {
    spec.samples.push_back(static_cast<std::uint16_t>(300 + 37 * i % 9000));
  }
  return testing::make_dng(spec);
}

base::Bytes rgb_tiff() {
  const testing::TiffWriter w(false);
  testing::TiffIfd ifd;
  ifd.entries = {w.longs(256, {2}), w.longs(257, {2}), w.shorts(258, {8, 8, 8}), w.shorts(259, {1}),
                 w.shorts(262, {2}), w.shorts(277, {3})};
  ifd.strips.push_back(base::Bytes(12, 0x40));
  return w.write(ifd);
}

// 16-bit little-endian samples of a smooth 64 × 48 frame, with no header.
base::Bytes sensor_dump() {
  base::Bytes out;
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      const auto v = static_cast<std::uint16_t>(1000 + 40 * x + 25 * y + ((x + y) % 2) * 300);
      out.push_back(static_cast<std::uint8_t>(v & 0xFF));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return out;
}

TEST(ImportReaders, EachKindOfFileReachesItsReader) {
  const farnu::ImportReaders filled = import_readers();
  const farnu::ImportReaders empty;

  const base::Bytes dng = small_dng();
  auto mosaic = farnu::import_image_bytes("camera.dng", dng, filled);
  ASSERT_TRUE(mosaic) << mosaic.error();
  ASSERT_EQ(mosaic->document.planes.size(), 1u);
  const qxd::VisualPlane& plane = mosaic->document.planes[0];
  EXPECT_EQ(plane.width, 16u);
  EXPECT_EQ(plane.height, 12u);
  ASSERT_TRUE(plane.cfa);
  EXPECT_EQ(plane.cfa->bytes, (base::Bytes{0, 1, 1, 2}));
  auto unread = farnu::import_image_bytes("camera.dng", dng, empty);
  EXPECT_TRUE(!unread || unread->document.planes.size() != 1 || !unread->document.planes[0].cfa)
      << "without the raw reader a DNG is no mosaic";

  const base::Bytes tiff = rgb_tiff();
  auto photo = farnu::import_image_bytes("photo.tif", tiff, filled);
  ASSERT_TRUE(photo) << photo.error();
  EXPECT_FALSE(photo->document.planes.empty());
  EXPECT_FALSE(photo->document.planes[0].cfa) << "an RGB raw is a photograph, not a mosaic";

  const base::Bytes dump = sensor_dump();
  auto guessed = farnu::import_image_bytes("sensor.bin", dump, filled);
  ASSERT_TRUE(guessed) << guessed.error();
  ASSERT_TRUE(guessed->document.capture);
  EXPECT_EQ(guessed->document.capture->make, "headerless");
  auto refused = farnu::import_image_bytes("sensor.bin", dump, empty);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), std::string("sensor.bin: ") + std::string(farnu::kNoHeaderlessGuesser));
}

}  // namespace
}  // namespace hespur
