// DNG files as cameras write them, read from disk: the direct read beside libraw's
// own decode of the same file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/testing/sandbox.hpp"
#include "hespur/camera_raw.hpp"
#include "tiff_writer.hpp"

namespace hespur {
namespace {

class Dng : public base::testing::SandboxTest {
 protected:
  // The stream closes when the function returns, so the bytes are on disk before the caller opens
  // the path. Writing to the same name again replaces the file.
  std::filesystem::path write(const std::string& name, const base::Bytes& bytes) {
    const auto path = root() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// 83 shares no factor with 16000, so the 1280 samples all differ and a swapped or shifted one
// shows up. The ramp climbs to 15936 at i = 192 and restarts at 19, staying below the white level
// of 16383 that the tests expect.
testing::DngSpec ramp_spec(bool be, std::uint32_t strips) {
  testing::DngSpec spec;
  spec.big_endian = be;
  spec.strips = strips;
  spec.width = 40;  // libraw takes nothing under 22 pixels a side for a raw, crop included
  spec.height = 32;
  for (std::uint32_t i = 0; i < spec.width * spec.height; ++i) spec.samples.push_back(static_cast<std::uint16_t>(i * 83 % 16000));
  return spec;
}

TEST_F(Dng, TheFullResolutionSubIfdIsReadBehindTheThumbnail) {
  for (bool be : {false, true}) {
    // Names the byte order in a failure, since both passes run the same checks.
    SCOPED_TRACE(be);
    const auto spec = ramp_spec(be, 1);
    const auto path = write("one-strip.dng", testing::make_dng(spec));
    ::testing::internal::CaptureStderr();
    auto raw = read_camera_raw(path);
    // The capture ends before the first ASSERT, which would leave the test at once and keep stderr
    // captured.
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(raw) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(raw->width, 40u);
    EXPECT_EQ(raw->height, 32u);
    // The samples sit in 16-bit words, but only 14 bits are significant, in line with the white
    // level of 16383; the two fields are checked apart.
    EXPECT_EQ(raw->bits_per_sample, 16);
    EXPECT_FALSE(raw->rgb);  // the thumbnail's RGB does not leak into the mosaic
    EXPECT_TRUE(raw->dng);
    EXPECT_EQ(raw->samples, spec.samples);
    EXPECT_EQ(raw->cfa_rows, 2);
    EXPECT_EQ(raw->cfa_cols, 2);
    EXPECT_EQ(raw->cfa_pattern, (std::vector<std::uint8_t>{0, 1, 1, 2}));
    EXPECT_FLOAT_EQ(raw->black_level, 64.0f);
    EXPECT_FLOAT_EQ(raw->white_level, 16383.0f);
    EXPECT_EQ(raw->effective_bits, 14);
    EXPECT_EQ(raw->make, "Hespur");
    EXPECT_EQ(raw->model, "Test Body 1");
    EXPECT_EQ(raw->orientation, 1);
    EXPECT_EQ(raw->illuminant_1, 21);
    ASSERT_TRUE(raw->color_matrix_1);
    EXPECT_FLOAT_EQ((*raw->color_matrix_1)[0], 1.0f);
    EXPECT_FLOAT_EQ((*raw->color_matrix_1)[1], -0.2f);
    EXPECT_FLOAT_EQ((*raw->color_matrix_1)[8], 0.6f);
    EXPECT_FALSE(raw->color_matrix_2);
    // A border of two pixels on each side: 2 + 36 + 2 = 40 across and 2 + 28 + 2 = 32 down.
    EXPECT_EQ(raw->maker_crop, (CropRect{2, 2, 36, 28}));  // libraw's description of the file
  }
}

// The direct read gives what libraw decodes from the same file.
TEST_F(Dng, TheDirectReadAgreesWithLibraw) {
  const auto spec = ramp_spec(true, 1);
  const auto bytes = testing::make_dng(spec);
  auto raw = read_camera_raw(write("agree.dng", bytes));
  // The decoder gets the bytes from memory and read_camera_raw gets them from disk, so the two
  // results share their input but not their path.
  auto decoded = libraw_decoder().decode(bytes);
  ASSERT_TRUE(raw);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, raw->width);
  EXPECT_EQ(decoded->height, raw->height);
  EXPECT_EQ(decoded->samples, raw->samples);
  EXPECT_EQ(decoded->cfa_pattern, raw->cfa_pattern);
}

// Several strips are libraw's to decode; it must give the samples we wrote.
TEST_F(Dng, AMultiStripDngIsDecodedByLibraw) {
  // 32 rows do not divide evenly into three strips, so the sample comparison also covers strips of
  // unequal height.
  const auto spec = ramp_spec(false, 3);
  const auto path = write("three-strips.dng", testing::make_dng(spec));
  ::testing::internal::CaptureStderr();
  auto raw = read_camera_raw(path);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(raw) << err;
  EXPECT_EQ(raw->width, 40u);
  EXPECT_EQ(raw->height, 32u);
  EXPECT_EQ(raw->samples, spec.samples);
  EXPECT_EQ(raw->cfa_pattern, (std::vector<std::uint8_t>{0, 1, 1, 2}));
  EXPECT_EQ(raw->maker_crop, (CropRect{2, 2, 36, 28}));
}

TEST_F(Dng, LibrawsRefusalIsOneLineNamingIt) {
  const testing::TiffWriter w(false);
  testing::TiffIfd ifd;
  // A 2 × 1 picture of four 8-bit samples per pixel, which is exactly the 8 bytes of the strip:
  // the data is complete, and the refusal is not about a short file.
  ifd.entries = {w.longs(256, {2}), w.longs(257, {1}), w.shorts(258, {8}), w.shorts(259, {1}), w.shorts(262, {2}),
                 w.shorts(277, {4})};
  ifd.strips.push_back(base::Bytes(8, 0x40));
  const auto path = write("rgba.tif", w.write(ifd));
  ::testing::internal::CaptureStderr();
  auto raw = read_camera_raw(path);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(raw);
  // Only the prefix is pinned, as the words after the colon give the reason for the failure.
  EXPECT_TRUE(err.starts_with("libraw failed to decode " + path.string() + ": ")) << err;
  // One newline in the whole capture means that no second message came with the refusal.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

// libtiff's own tool rewrites a tag (and the directory, at the file's end): the walk follows.
TEST_F(Dng, ADirectoryRewrittenByTiffsetIsFollowed) {
  const auto spec = ramp_spec(true, 1);
  const auto path = write("edited.dng", testing::make_dng(spec));
  // Tag 274 is the orientation. The quotes keep the path a single shell word, and the tool's
  // output is dropped so that only its exit status counts.
  const std::string command = "tiffset -s 274 6 '" + path.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "tiffset (libtiff-tools) is needed";
  auto raw = read_camera_raw(path);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->orientation, 6);
  // The samples must survive an edit that touched only a tag.
  EXPECT_EQ(raw->samples, spec.samples);
}

TEST_F(Dng, AMissingFileYieldsNothingSilently) {
  ::testing::internal::CaptureStderr();
  // A file that is not there gives an empty result without a word, unlike one that libraw refuses,
  // which gets a line on stderr.
  EXPECT_FALSE(read_camera_raw(root() / "absent.dng"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace hespur
