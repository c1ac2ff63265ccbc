// Raw planes of image documents.

#include <gtest/gtest.h>

#include <fstream>

#include "base/testing/sandbox.hpp"
#include "hespur/camera_raw.hpp"
#include "qxd/visual/writer.hpp"

namespace hespur {
namespace {

// Builds a plane whose samples are given channel after channel, not pixel by pixel. The tensor's
// shape is one flat run, so the sample count can be made to disagree with width and height on
// purpose.
qxd::VisualPlane plane_of(std::uint8_t depth, std::uint64_t width, std::uint64_t height, std::size_t channels,
                          std::vector<std::uint16_t> samples, bool mosaic) {
  qxd::VisualPlane p;
  p.width = width;
  p.height = height;
  for (std::size_t i = 0; i < channels; ++i) p.channels.push_back({std::string(1, "RGB?"[i % 4]), std::nullopt});
  p.depth = depth;
  // The samples arrive as 16-bit values, so packing stops at 16 bits. For a larger depth the
  // tensor is then relabelled and its data resized to match: two samples of 17 bits take (34 + 7)
  // / 8 = 5 bytes. The plane's size is then consistent and only its depth is left to object to.
  const std::uint8_t pack_depth = depth > 16 ? 16 : depth;
  auto tensor = qxd::BitPackedTensor::from_u16_samples({samples.size()}, pack_depth, samples);
  tensor.bit_depth = depth;
  if (depth > 16) tensor.data.resize((samples.size() * depth + 7) / 8);
  p.samples = std::move(tensor);
  if (mosaic) p.cfa = qxd::CfaPattern{{2, 2}, {0, 1, 1, 2}};
  return p;
}

struct DocRead {
  std::optional<RawImage> raw;
  std::string err;
};

// Captures stderr around the read, so that the image and its message come back together.
DocRead read_doc(const qxd::VisualDocument& doc) {
  ::testing::internal::CaptureStderr();
  DocRead r{raw_from_visual_document(doc, "doc.qxd"), {}};
  r.err = ::testing::internal::GetCapturedStderr();
  return r;
}

TEST(VisualRaw, AMosaicPlaneReadsWithItsTileAndLevels) {
  qxd::VisualDocument doc;
  auto sensor = plane_of(12, 2, 2, 1, {1, 2, 4095, 3}, true);
  // A black level is set but no white level, so the expected white of 4095 has to come from the
  // depth: 2^12 - 1.
  sensor.black = {256.0f};
  // TIFF orientations run from 1 to 8. A value outside them is not passed on as it is: 12 is
  // expected to come out as 9.
  sensor.orientation = 12;
  sensor.maker_crop = std::array<std::uint32_t, 4>{0, 0, 2, 1};
  auto preview = plane_of(8, 1, 1, 1, {9}, false);
  preview.role = qxd::PlaneRole::preview;
  // The preview stands first, so the reader must choose by role; taking the first plane would give
  // the single sample 9.
  doc.planes = {preview, sensor};
  doc.capture = qxd::VisualCapture{};
  // The byte FF cannot occur in UTF-8. The text is kept, with that byte replaced by EF BF BD, the
  // encoding of U+FFFD.
  doc.capture->make = "Hespur\xFF";
  doc.characterization = qxd::Characterization{};
  // Only the second matrix is given. The first must stay empty instead of being filled from it,
  // and illuminant 17 must stay with the second.
  doc.characterization->dng2 = qxd::DngMatrix{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 17};
  auto r = read_doc(doc);
  ASSERT_TRUE(r.raw) << r.err;
  EXPECT_EQ(r.raw->samples, (std::vector<std::uint16_t>{1, 2, 4095, 3}));
  EXPECT_EQ(r.raw->cfa_pattern, (std::vector<std::uint8_t>{0, 1, 1, 2}));
  EXPECT_EQ(r.raw->cfa_rows, 2);
  EXPECT_FLOAT_EQ(r.raw->black_level, 256.0f);
  EXPECT_FLOAT_EQ(r.raw->white_level, 4095.0f);
  EXPECT_EQ(r.raw->effective_bits, 12);
  EXPECT_EQ(r.raw->orientation, 9);
  EXPECT_EQ(r.raw->maker_crop, (CropRect{0, 0, 2, 1}));
  EXPECT_EQ(r.raw->make, "Hespur\xEF\xBF\xBD");
  EXPECT_FALSE(r.raw->color_matrix_1);
  EXPECT_EQ(r.raw->illuminant_2, 17);
  EXPECT_TRUE(r.raw->dng);
}

TEST(VisualRaw, APlanarPlaneIsInterleaved) {
  qxd::VisualDocument doc;
  auto p = plane_of(16, 2, 1, 3, {1, 2, 3, 4, 5, 6}, false);
  p.role = qxd::PlaneRole::display;  // no sensor plane: the first is read
  doc.planes = {p};
  auto r = read_doc(doc);
  ASSERT_TRUE(r.raw) << r.err;
  EXPECT_TRUE(r.raw->rgb);
  // The plane holds 1 2, then 3 4, then 5 6, one pair per channel. Taking one value from each pair
  // gives the pixels 1 3 5 and 2 4 6.
  EXPECT_EQ(r.raw->samples, (std::vector<std::uint16_t>{1, 3, 5, 2, 4, 6}));
  EXPECT_FLOAT_EQ(r.raw->white_level, 65535.0f);
}

TEST(VisualRaw, PlanesThatCannotBeRawsAreRefusedWithTheirLine) {
  struct Case {
    const char* what;
    qxd::VisualPlane plane;
    std::string line;
  };
  auto wrapped = plane_of(12, 2, 2, 1, {0, 0, 0, 0}, true);
  // Replaces the samples of a plane that is otherwise well formed, so the message can only be
  // about the codec.
  wrapped.samples = qxd::WrappedBytes{'z', {1, 2}};
  auto short_data = plane_of(12, 2, 2, 1, {0, 0, 0, 0}, true);
  // Four samples of 12 bits fill 48 bits, or 6 bytes; taking one away leaves the 5 that the
  // message reports.
  std::get<qxd::BitPackedTensor>(short_data.samples).data.pop_back();
  const Case cases[] = {
      {"depth 17", plane_of(17, 2, 1, 1, {1, 2}, true), "hespur: doc.qxd: 17-bit plane does not fit the u16 raw buffer\n"},
      {"two channels", plane_of(8, 2, 1, 2, {1, 2, 3, 4}, false),
       "hespur: doc.qxd: a planar raw needs exactly 3 channels of 2×1, this plane has 2 channels and 4 samples\n"},
      {"mosaic of the wrong size", plane_of(8, 3, 3, 1, {1, 2, 3, 4}, true),
       "hespur: doc.qxd: mosaic plane holds 4 samples for 3×3\n"},
      {"wrapped", wrapped, "hespur: doc.qxd: plane is wrapped under codec 'z' — only bit-packed planes read as raws\n"},
      {"data shorter than its shape", short_data, "hespur: doc.qxd: plane data holds 5 bytes for 4 samples of 12 bits\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    qxd::VisualDocument doc;
    doc.planes = {c.plane};
    auto r = read_doc(doc);
    EXPECT_FALSE(r.raw);
    EXPECT_EQ(r.err, c.line);
  }
  // A document without planes gives no image and prints nothing, unlike the refusals above.
  auto none = read_doc(qxd::VisualDocument{});
  EXPECT_FALSE(none.raw);
  EXPECT_EQ(none.err, "");
}

class VisualFile : public base::testing::SandboxTest {};

TEST_F(VisualFile, ADocumentFileGoesToTheOpenerAndItsErrorIsShownWithThePath) {
  const auto path = root() / "photo.qxd";
  {
    // The inner scope closes the stream, so the bytes are on disk before the file is read.
    std::ofstream out(path, std::ios::binary);
    out << "\x52\xC3\x85\x3C" << "not a document";
  }
  RawReaders readers;
  readers.open_visual = [](const std::filesystem::path&) -> std::expected<qxd::VisualDocument, std::string> {
    return std::unexpected(std::string("parse: bad section table"));
  };
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read_camera_raw(path, readers));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hespur: " + path.string() + ": parse: bad section table\n");

  // The same file now yields an image, which shows that the document comes from the opener and not
  // from the bytes on disk.
  readers.open_visual = [](const std::filesystem::path&) -> std::expected<qxd::VisualDocument, std::string> {
    qxd::VisualDocument doc;
    doc.planes = {plane_of(16, 1, 1, 1, {7}, true)};
    return doc;
  };
  auto raw = read_camera_raw(path, readers);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->samples, (std::vector<std::uint16_t>{7}));
}

TEST_F(VisualFile, ADocumentFileIsOpenedByTheDocumentLibraryUnlessTheOpenerIsEmptied) {
  const auto path = root() / "photo.qxd";
  qxd::VisualDocument doc;
  doc.planes = {plane_of(12, 2, 2, 1, {5, 4095, 6, 7}, true)};
  // Unlike the documents built in the tests above, this one goes through the real writer and back
  // from disk, with its names and levels filled in.
  doc.planes[0].name_a = "b0";
  doc.planes[0].name_b = "s0";
  doc.planes[0].name_c = "sensor";
  doc.planes[0].black = {0.0f};
  doc.planes[0].white = {4095.0f};
  const auto bytes = qxd::write_visual_sections(doc).value();
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before the read below.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  // No readers are passed, so the default opener has to read the document. The sample 4095 uses
  // all 12 bits and checks that packing and unpacking agree.
  auto raw = read_camera_raw(path);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->samples, (std::vector<std::uint16_t>{5, 4095, 6, 7}));

  RawReaders none;
  // With the opener empty the same valid file must end in a message, not in a call through an
  // empty function, which would throw std::bad_function_call.
  none.open_visual = nullptr;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read_camera_raw(path, none));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hespur: " + path.string() + ": no image document reader\n");
}

}  // namespace
}  // namespace hespur
