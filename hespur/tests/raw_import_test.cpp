// Camera raws as mosaic image documents: from records made here, and from DNG
// files the fixture writer lays out (edited by libtiff's tiffset).

#include "hespur/raw_import.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/testing/sandbox.hpp"
#include "qxd/tensor_unpack.hpp"
#include "tiff_writer.hpp"

namespace hespur {
namespace {

// A 4 × 3 RGGB mosaic of 14 significant bits.
RawImage small_mosaic() {
  RawImage raw;
  raw.width = 4;
  raw.height = 3;
  raw.cfa_rows = raw.cfa_cols = 2;
  raw.cfa_pattern = {0, 1, 1, 2};
  raw.effective_bits = 14;
  raw.bits_per_sample = 16;
  raw.black_level = 512.0f;
  raw.white_level = 16383.0f;
  // Twelve distinct values from 1000 to 2100 in steps of 100, so index 4 holds 1400. All fit in 12
  // bits, the smallest depth the tests below store them at.
  for (std::uint16_t i = 0; i < 12; ++i) raw.samples.push_back(static_cast<std::uint16_t>(1000 + 100 * i));
  return raw;
}

// A failed unpack comes back as an empty vector, so the caller's comparison fails instead of a
// missing value being read. A document without planes, or with a wrapped plane, throws here.
std::vector<std::uint16_t> stored_samples(const qxd::VisualDocument& doc) {
  auto s = qxd::unpack_u16(std::get<qxd::BitPackedTensor>(doc.planes.at(0).samples));
  return s ? *s : std::vector<std::uint16_t>{};
}

std::vector<std::string> names_of(const qxd::VisualPlane& plane) {
  std::vector<std::string> out;
  for (const auto& c : plane.channels) out.push_back(c.name);
  return out;
}

TEST(RawImport, AMosaicKeepsItsTileLevelsAndSamples) {
  auto doc = raw_mosaic_document(small_mosaic(), nullptr);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_EQ(doc->planes.size(), 1u);
  const auto& plane = doc->planes[0];
  EXPECT_EQ(plane.role, qxd::PlaneRole::sensor);
  EXPECT_EQ(plane.width, 4u);
  EXPECT_EQ(plane.height, 3u);
  ASSERT_TRUE(plane.cfa);
  // The tile shape is rows first, then columns, and the tensor shape below likewise puts the
  // height before the width.
  EXPECT_EQ(plane.cfa->shape, (qxd::Shape64{2, 2}));
  EXPECT_EQ(plane.cfa->bytes, (base::Bytes{0, 1, 1, 2}));
  EXPECT_EQ(names_of(plane), (std::vector<std::string>{"R", "G", "B"}));
  // The raw has a single black and a single white level; the plane repeats them for each channel.
  EXPECT_EQ(plane.black, (std::vector<float>{512.0f, 512.0f, 512.0f}));
  EXPECT_EQ(plane.white, (std::vector<float>{16383.0f, 16383.0f, 16383.0f}));
  EXPECT_EQ(plane.depth, 14);
  const auto& tensor = std::get<qxd::BitPackedTensor>(plane.samples);
  // The samples are packed at the 14 significant bits, not at the 16 bits of the raw's words.
  EXPECT_EQ(tensor.bit_depth, 14);
  EXPECT_EQ(tensor.shape, (qxd::Shape64{3, 4}));
  EXPECT_EQ(stored_samples(*doc), small_mosaic().samples);
  EXPECT_EQ(plane.orientation, 1);
  EXPECT_FALSE(plane.maker_crop);
  // No matrix, and the model table does not know the camera.
  ASSERT_TRUE(doc->characterization);
  ASSERT_EQ(doc->characterization->patches.size(), 1u);
  EXPECT_EQ(doc->characterization->patches[0].source, "no_colormatrix");
  ASSERT_FALSE(doc->graphs.empty());
  // The first node of the graph refers to the plane by its section name, so the two must stay in
  // step.
  EXPECT_EQ(doc->graphs[0].nodes.at(0).ref, plane.section_name());
}

TEST(RawImport, TileAndSizeMismatchesAreRefused) {
  // The first three cases break the tile, the last one the sample count. The 0×0 tile has an empty
  // pattern, so rows times columns does equal the length, as it would not for 2×0 with two
  // entries; comparing the product alone would let 0×0 through.
  struct Case {
    std::uint16_t rows, cols;
    std::vector<std::uint8_t> pattern;
    std::size_t samples;
    std::string want;
  } cases[] = {
      {2, 2, {0, 1, 1}, 12, "CFA tile 2×2 doesn't match pattern length 3"},
      {0, 0, {}, 12, "CFA tile 0×0 doesn't match pattern length 0"},
      {2, 0, {0, 1}, 12, "CFA tile 2×0 doesn't match pattern length 2"},
      {2, 2, {0, 1, 1, 2}, 11, "mosaic pixel count 11 != 4×3"},
  };
  for (const Case& c : cases) {
    RawImage raw = small_mosaic();
    raw.cfa_rows = c.rows;
    raw.cfa_cols = c.cols;
    raw.cfa_pattern = c.pattern;
    // Keeps all twelve samples, or drops the last one for the case that expects 11.
    raw.samples.resize(c.samples);
    auto doc = raw_mosaic_document(raw, nullptr);
    ASSERT_FALSE(doc) << c.want;
    EXPECT_EQ(doc.error(), c.want);
  }
}

TEST(RawImport, ChannelsFollowTheHighestColourIndex) {
  // The channel count is the highest index in the pattern plus one, not the number of distinct
  // cells in the tile. A highest index of 2 gives three channels named R, G and B; a highest index
  // of 3 or 1 gives numbered names.
  struct Case {
    std::vector<std::uint8_t> pattern;
    std::vector<std::string> names;
  } cases[] = {
      {{0, 1, 1, 2}, {"R", "G", "B"}},
      {{0, 1, 2, 3}, {"ch0", "ch1", "ch2", "ch3"}},
      {{0, 1, 1, 0}, {"ch0", "ch1"}},
  };
  for (const Case& c : cases) {
    RawImage raw = small_mosaic();
    raw.cfa_pattern = c.pattern;
    auto doc = raw_mosaic_document(raw, nullptr);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(names_of(doc->planes[0]), c.names);
    // Levels are stored per channel, so both lists must grow and shrink with the names.
    EXPECT_EQ(doc->planes[0].black.size(), c.names.size());
    EXPECT_EQ(doc->planes[0].white.size(), c.names.size());
  }
}

TEST(RawImport, TheDepthIsTheSignificantBitsAndASampleAboveItStaysBright) {
  // Significant bits of 12, 14 and 16 are taken as they are; 0 and 255 fall back to the 16 bits of
  // the sample words.
  struct Case {
    std::uint8_t effective_bits;
    std::uint8_t depth;
  } cases[] = {{14, 14}, {12, 12}, {16, 16}, {255, 16}, {0, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.effective_bits});
    RawImage raw = small_mosaic();
    raw.effective_bits = c.effective_bits;
    raw.samples[5] = 20000;  // a hot pixel above the white level
    auto doc = raw_mosaic_document(raw, nullptr);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(doc->planes[0].depth, c.depth);
    const auto stored = stored_samples(*doc);
    ASSERT_EQ(stored.size(), 12u);
    const std::uint16_t top = static_cast<std::uint16_t>((1u << c.depth) - 1);
    // At 14 bits 20000 is stored as 16383 and at 12 bits as 4095, while 16 bits keep it whole.
    // Merely dropping the high bits would give 20000 - 16384 = 3616 at 14 bits, a dark pixel in
    // place of a bright one.
    EXPECT_EQ(stored[5], std::min<std::uint16_t>(20000, top));
    // The neighbour in the packed stream fits every depth here and must not change when sample 5
    // is clipped.
    EXPECT_EQ(stored[4], 1400);
  }
}

TEST(RawImport, AMakerCropIsKeptOnlyInsideTheImage) {
  // The image is 4 × 3, so a crop is kept when x + width is at most 4, y + height is at most 3 and
  // it is not empty. In the last case 0xFFFFFFFF + 2 is 1 in 32 bits, which would pass as inside
  // if the sum were not guarded.
  struct Case {
    CropRect crop;
    bool kept;
  } cases[] = {
      {{1, 1, 3, 2}, true},            // ends exactly at the right and bottom edges
      {{1, 1, 4, 2}, false},           // one pixel past the right edge
      {{0, 1, 4, 3}, false},           // one past the bottom
      {{0, 0, 0, 3}, false},           // empty
      {{0xFFFFFFFFu, 0, 2, 1}, false}, // its right edge would wrap
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.crop.width);
    RawImage raw = small_mosaic();
    raw.maker_crop = c.crop;
    auto doc = raw_mosaic_document(raw, nullptr);
    // A crop that does not fit is dropped, and the import still succeeds.
    ASSERT_TRUE(doc) << doc.error();
    using Crop = std::optional<std::array<std::uint32_t, 4>>;
    const Crop want = c.kept ? Crop(std::array<std::uint32_t, 4>{c.crop.x, c.crop.y, c.crop.width, c.crop.height})
                             : std::nullopt;
    EXPECT_EQ(doc->planes[0].maker_crop, want);
  }
}

TEST(RawImport, TextsOrientationBaselineAndProfileComeFromTheRawAndItsTags) {
  RawImage raw = small_mosaic();
  // The length is given because the constructor would otherwise stop at the first NUL: two spaces,
  // six letters, one space and two NULs make 11. Spaces, NULs and the tab in the model must all be
  // trimmed.
  raw.make = std::string("  Hespur \0\0", 11);
  raw.model = "Test Body 1\t";
  raw.orientation = 6;
  raw.color_matrix_1 = Matrix3{1.0f, -0.2f, -0.05f, -0.3f, 1.2f, 0.1f, -0.04f, 0.15f, 0.6f};
  raw.illuminant_1 = 21;
  farnu::TiffCharacterization tags;
  // A fraction of -3 over 2, expected as -1.5 in the capture.
  tags.baseline_exposure = farnu::SignedRational{-3, 2};
  tags.iso = 400;
  auto doc = raw_mosaic_document(raw, &tags);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(doc->capture);
  EXPECT_EQ(doc->capture->make, "Hespur");
  EXPECT_EQ(doc->capture->model, "Test Body 1");
  EXPECT_FLOAT_EQ(doc->capture->baseline, -1.5f);
  EXPECT_EQ(doc->capture->iso, 400.0f);
  EXPECT_EQ(doc->planes[0].orientation, 6);
  ASSERT_EQ(doc->graphs.size(), 1u);
  const auto& nodes = doc->graphs[0].nodes;
  const auto turn = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.op == "orientation"; });
  ASSERT_NE(turn, nodes.end());
  // The turn is recorded twice, as the plane's orientation and as a graph node with the same value
  // as its parameter.
  EXPECT_EQ(turn->params, (std::vector<float>{6.0f}));
  ASSERT_TRUE(doc->characterization);
  EXPECT_EQ(doc->characterization->target, "qxd_rgb");
  ASSERT_FALSE(doc->characterization->patches.empty());
  // With a matrix in the raw the patch names it as its source, where the plain mosaic above gets
  // no_colormatrix.
  EXPECT_EQ(doc->characterization->patches[0].source, "dng_colormatrix1");
  ASSERT_TRUE(doc->characterization->dng1);
  EXPECT_EQ(doc->characterization->dng1->illuminant, 21);

  // A zero denominator, or no walk at all, leaves the baseline at 0; orientation 9 turns nothing.
  tags.baseline_exposure = farnu::SignedRational{5, 0};
  raw.orientation = 9;
  auto plain = raw_mosaic_document(raw, &tags);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->capture->baseline, 0.0f);
  // Orientation 9 is stored as 1, and the graph then carries no orientation node at all.
  EXPECT_EQ(plain->planes[0].orientation, 1);
  const auto& plain_nodes = plain->graphs[0].nodes;
  EXPECT_TRUE(std::none_of(plain_nodes.begin(), plain_nodes.end(), [](const auto& n) { return n.op == "orientation"; }));
  auto untagged = raw_mosaic_document(raw, nullptr);
  ASSERT_TRUE(untagged);
  EXPECT_EQ(untagged->capture->baseline, 0.0f);
  // Make comes from the raw itself, so it is there even without tags.
  EXPECT_EQ(untagged->capture->make, "Hespur");
}

TEST(RawImport, ASpectralResponseInTheXmpIsKept) {
  const std::string xmp =
      "<x:xmpmeta><rdf:Description dravimol:ResponseGrid=\"400 10 3\" "
      "dravimol:Response=\"0.1 0.2 0.3; 0.4 0.5 0.6; 0.7 0.8 0.9\" dravimol:ResponsePrior=\"measured\"/></x:xmpmeta>";
  farnu::TiffCharacterization tags;
  tags.xmp = base::Bytes(xmp.begin(), xmp.end());
  auto doc = raw_mosaic_document(small_mosaic(), &tags);
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_TRUE(doc->characterization);
  ASSERT_TRUE(doc->characterization->response);
  // The response text has three groups of three numbers, parted by semicolons, and three channels
  // are expected from it. The fragment declares none of its namespace prefixes, and must be read
  // all the same.
  EXPECT_EQ(doc->characterization->response->channels.size(), 3u);
  // The packet is also carried over byte for byte beside the parsed response.
  EXPECT_EQ(doc->xmp, tags.xmp);
}

class RawImportFile : public base::testing::SandboxTest {
 protected:
  // The file is closed by the time the path reaches the caller, which tiffset and the importer
  // both depend on.
  std::filesystem::path write(const std::string& name, const base::Bytes& bytes) {
    const auto path = root() / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// A DNG with a hot pixel above its white level, turned by tiffset: the document a
// new user's attachment would open as.
TEST_F(RawImportFile, ADngBecomesAMosaicDocument) {
  testing::DngSpec spec;
  spec.width = 40;
  spec.height = 32;
  // The product reaches only 1279 * 7 = 8953, so the remainder never wraps and the ramp runs from
  // 200 to 9153. Everything fits in 14 bits, which leaves the sample set below as the only one to
  // be clipped.
  for (std::uint32_t i = 0; i < spec.width * spec.height; ++i) spec.samples.push_back(static_cast<std::uint16_t>(200 + i * 7 % 15000));
  spec.samples[100] = 30000;
  const auto path = write("camera.dng", testing::make_dng(spec));
  // Sets the orientation tag to 8 in the file itself, so the value must come through the tag walk
  // and not from the spec.
  const std::string turn = "tiffset -s 274 8 '" + path.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(turn.c_str()), 0) << "tiffset (libtiff-tools) is needed";

  auto imported = import_camera_raw(path);
  ASSERT_TRUE(imported) << imported.error();
  // The result is either a finished document, for a mosaic, or the RawImage handed back, for an
  // RGB picture; the type is checked before std::get, which throws on the wrong one.
  ASSERT_TRUE(std::holds_alternative<qxd::VisualDocument>(*imported));
  const auto& doc = std::get<qxd::VisualDocument>(*imported);
  const auto& plane = doc.planes.at(0);
  EXPECT_EQ(plane.width, 40u);
  EXPECT_EQ(plane.height, 32u);
  EXPECT_EQ(plane.cfa->bytes, (base::Bytes{0, 1, 1, 2}));
  EXPECT_EQ(plane.depth, 14);
  EXPECT_EQ(plane.black, (std::vector<float>{64.0f, 64.0f, 64.0f}));
  EXPECT_EQ(plane.orientation, 8);
  EXPECT_EQ(plane.maker_crop, (std::array<std::uint32_t, 4>{2, 2, 36, 28}));
  EXPECT_EQ(doc.capture->make, "Hespur");
  EXPECT_EQ(doc.capture->model, "Test Body 1");
  ASSERT_TRUE(doc.characterization);
  EXPECT_EQ(doc.characterization->patches.at(0).source, "dng_colormatrix1");
  auto stored = stored_samples(doc);
  ASSERT_EQ(stored.size(), spec.samples.size());
  EXPECT_EQ(stored[100], 16383);  // clipped, not wrapped to 30000 mod 2^14
  // Puts the one clipped value back to 30000 so that a single comparison covers all the other
  // samples.
  stored[100] = spec.samples[100];
  EXPECT_EQ(stored, spec.samples);
}

TEST_F(RawImportFile, AnRgbTiffIsHandedBackAndWhatDoesNotDecodeIsNamed) {
  const testing::TiffWriter w(false);
  testing::TiffIfd ifd;
  // 2 × 2 pixels of three 8-bit samples, which is the 12 bytes of the strip.
  ifd.entries = {w.longs(256, {2}), w.longs(257, {2}), w.shorts(258, {8, 8, 8}), w.shorts(259, {1}),
                 w.shorts(262, {2}), w.shorts(277, {3})};
  ifd.strips.push_back(base::Bytes(12, 0x40));
  auto rgb = import_camera_raw(write("photo.tif", w.write(ifd)));
  ASSERT_TRUE(rgb) << rgb.error();
  ASSERT_TRUE(std::holds_alternative<RawImage>(*rgb));
  EXPECT_TRUE(std::get<RawImage>(*rgb).rgb);
  // The 8-bit values are widened to 16 bits without scaling: 0x40 stays 0x40.
  EXPECT_EQ(std::get<RawImage>(*rgb).samples, std::vector<std::uint16_t>(12, 0x40));

  // The literal is split because a hex escape takes every hex digit that follows, and the f of
  // ftyp would join \x18. The explicit length keeps the leading NULs. The header announces a box
  // of 24 bytes, but only 12 are there.
  const std::string cr3("\0\0\0\x18" "ftypcrx ", 12);
  const auto bad = write("photo.cr3", base::Bytes(cr3.begin(), cr3.end()));
  auto refused = import_camera_raw(bad);
  ASSERT_FALSE(refused);
  // The error is the path followed by a fixed text, so the user can tell which file failed.
  EXPECT_EQ(refused.error(), bad.string() + ": unable to decode");
}

}  // namespace
}  // namespace hespur
