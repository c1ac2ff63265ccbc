/*
 * Pins the exact text that describe_image_document makes from a document, optional TIFF tags, a
 * file name, a byte size and an orientation. Two builders supply the documents, a planar RGB one
 * and a small sensor mosaic, and the tests change capture data, characterization or levels on
 * them. The info lines have a fixed order, in which the capture line and the matrix rows appear
 * only when there is something to show, so the tests check line counts and indexes as well as
 * words.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "farnu/image_description.hpp"
#include "farnu/plane_set.hpp"

namespace farnu {
namespace {

// The closing line expected for planar documents, which carry no characterization here.
constexpr const char* kUntagged = "IDT none — QXD RGB (untagged samples are QXD RGB by specification)";

qxd::VisualDocument planar(std::uint64_t w, std::uint64_t h) {
  return build_rgb_plane_set(w, h, std::vector<std::uint16_t>(3 * w * h), std::nullopt, 16);
}

// The smallest mosaic that exercises each variant: two black levels against one white, a 2×2
// colour tile, and a make and model.
qxd::VisualDocument rggb_mosaic() {
  qxd::VisualDocument doc;
  qxd::VisualPlane p;
  p.width = 6;
  p.height = 4;
  p.channels = {{"cfa", std::nullopt}};
  p.black = {512, 511};
  p.white = {16383};
  p.depth = 14;
  // The tile is listed row by row as channel indexes: red, green, green, blue.
  p.cfa = qxd::CfaPattern{{2, 2}, {0, 1, 1, 2}};
  // The shape is rows first, so {4, 6} matches height 4 and width 6, and 24 samples fill it. 600
  // fits in 14 bits.
  p.samples = qxd::BitPackedTensor::from_u16_samples({4, 6}, 14, std::vector<std::uint16_t>(24, 600));
  doc.planes.push_back(p);
  qxd::VisualCapture c;
  c.make = "Maker";
  c.model = "M1";
  doc.capture = c;
  return doc;
}

TEST(ImageDescription, PlanarDocumentsOfSeveralSizes) {
  struct Case {
    std::uint64_t w, h;
    const char* title;
    const char* line2;
  };
  const Case cases[] = {
      {6000, 4000, "farnu — a.jpg (6000×4000, 3 ch, 16-bit)", "   6000×4000  3 ch  16-bit  planar"},
      {5000, 3, "farnu — a.jpg (5000×3, 3 ch, 16-bit)", "   5000×3  3 ch  16-bit  planar"},
      {10000, 1, "farnu — a.jpg (10000×1, 3 ch, 16-bit)", "   10000×1  3 ch  16-bit  planar"},
  };
  for (const auto& c : cases) {
    auto d = describe_image_document(planar(c.w, c.h), std::nullopt, "a.jpg", 2048, 1);
    ASSERT_TRUE(d.has_value()) << d.error();
    EXPECT_EQ(d->title, c.title);
    ASSERT_EQ(d->info_lines.size(), 4u);
    EXPECT_EQ(d->info_lines[0], "a.jpg  2 kB  ");  // no capture time: two spaces end the line
    EXPECT_EQ(d->info_lines[1], c.line2);
    EXPECT_EQ(d->info_lines[2], "black 0  white 65535  orientation 1");
    EXPECT_EQ(d->info_lines[3], kUntagged);
  }
}

TEST(ImageDescription, MosaicWithoutCharacterization) {
  // 1048576 bytes are 1024 × 1024 and print as 1.0 MB, while the 2048 bytes above stay in kB.
  auto d = describe_image_document(rggb_mosaic(), std::nullopt, "r.dng", 1048576, 6);
  ASSERT_TRUE(d.has_value()) << d.error();
  EXPECT_EQ(d->title, "farnu — r.dng (6×4, 1 ch, 14-bit)");
  // Several levels print as a bracketed list with one decimal; a single level prints as a bare
  // number.
  EXPECT_EQ(d->info_lines, (std::vector<std::string>{
                               "r.dng  1.0 MB  ",
                               "Maker M1  6×4  1 ch  14-bit  CFA 2×2 [0, 1, 1, 2]",
                               "black [512.0, 511.0]  white 16383  orientation 6",
                               "IDT none — a mosaic with no characterization: sensor counts rendered as QXD RGB",
                           }));
  EXPECT_EQ(cfa_counts({0, 1, 1, 2}), (std::array<float, 3>{1, 2, 1}));
  // The odd index 7 leaves the third count at 1. An empty pattern likewise gives ones, so no count
  // comes back as zero.
  EXPECT_EQ(cfa_counts({1, 1, 0, 0, 7}), (std::array<float, 3>{2, 2, 1}));
  EXPECT_EQ(cfa_counts({}), (std::array<float, 3>{1, 1, 1}));
}

TEST(ImageDescription, CaptureLinePieces) {
  struct Case {
    const char* name;
    qxd::VisualCapture capture;
    std::optional<TiffCharacterization> tags;
    std::optional<std::string> line;  // none: no capture line
  };
  TiffCharacterization tags;
  tags.focal_length = Rational{50, 1};
  tags.f_number = Rational{28, 10};
  // A zero denominator must read as 0 and print as 0.000 s, not as infinity.
  tags.exposure_time = Rational{1, 0};
  tags.iso = 400;
  tags.taken_at = "2024:05:06 07:08:09";
  qxd::VisualCapture own;
  own.focal_mm = 23.5f;
  own.f_number = 1.4f;
  own.exposure_s = 2.5f;
  own.iso = 100.0f;
  own.baseline = 0.5f;
  qxd::VisualCapture quarter;
  // Exposures under a second print as a fraction with the decimal value behind it: 1 / 0.004 =
  // 250. From one second on only the decimal form is used.
  quarter.exposure_s = 0.004f;
  // Would print as +0.00, so the baseline is left out of the line.
  quarter.baseline = 0.00005f;
  qxd::VisualCapture second;
  second.exposure_s = 1.0f;
  qxd::VisualCapture placed;
  // Degrees to radians. The location is stored as a point on the unit sphere, so the expected text
  // proves the way back to latitude and longitude, with west negative.
  const double lat = 10.5 * M_PI / 180, lon = -20.25 * M_PI / 180;
  placed.location = qxd::WorldCoord{
      qxd::WorldCoord::from_xyz(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat))};
  const Case cases[] = {
      {"nothing", {}, std::nullopt, std::nullopt},
      {"from the tags, a zero denominator as 0", {}, tags, "50 mm  f/2.8  0.000 s  ISO 400"},
      {"the document's own values first", own, tags, "23.5 mm  f/1.4  2.500 s  ISO 100  baseline +0.50 EV"},
      {"a short exposure, a tiny baseline", quarter, std::nullopt, "1/250 s (0.0040 s)"},
      {"one second", second, std::nullopt, "1.000 s"},
      {"a location", placed, std::nullopt, "10.50000, -20.25000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = planar(2, 2);
    doc.capture = c.capture;
    auto d = describe_image_document(doc, c.tags, "x", 0, 1);
    ASSERT_TRUE(d.has_value());
    // The capture line goes in at index 2, before the levels, and makes five lines of four. An
    // empty capture must add no line at all.
    if (c.line) {
      ASSERT_EQ(d->info_lines.size(), 5u);
      EXPECT_EQ(d->info_lines[2], *c.line);
    } else {
      EXPECT_EQ(d->info_lines.size(), 4u);
    }
  }
  auto doc = planar(2, 2);
  // This document has no capture, so the time comes from the tags. Once the capture has its own
  // at_text, that wins.
  EXPECT_EQ(describe_image_document(doc, tags, "x", 0, 1)->info_lines[0], "x  0 kB  2024:05:06 07:08:09");
  doc.capture = qxd::VisualCapture{};
  doc.capture->at_text = "own time";
  EXPECT_EQ(describe_image_document(doc, tags, "x", 0, 1)->info_lines[0], "x  0 kB  own time");
}

TEST(ImageDescription, CharacterizationLines) {
  auto doc = rggb_mosaic();
  qxd::Characterization profile;
  profile.target = "qxd_rgb";
  profile.patches.push_back(qxd::ProfilePatch{.source = "dng:ColorMatrix1",
                                              .illuminant = 21,
                                              .tier = qxd::ProfileTier::model,
                                              .idt_class = qxd::IdtClass::absolute});
  // The printed rows are this matrix, row by row, not the patch's. Values are right-aligned with
  // five decimals, so 0.123456 becomes 0.12346, and the negative and three-digit numbers test the
  // column width.
  profile.dng1 = qxd::DngMatrix{{1.0f, -0.25f, 0.123456f, 0, 1, 0, -12.5f, 0, 100.0f}, 21};
  doc.characterization = profile;
  TiffCharacterization tags;
  tags.profile_name = "Camera Standard";
  auto d = describe_image_document(doc, tags, "r.dng", 10, 1);
  ASSERT_TRUE(d.has_value());
  const auto& lines = d->info_lines;
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[3], "IDT dng:ColorMatrix1  model  absolute  D65  \"Camera Standard\"");
  EXPECT_EQ(lines[4], "     1.00000  -0.25000   0.12346");
  EXPECT_EQ(lines[5], "     0.00000   1.00000   0.00000");
  EXPECT_EQ(lines[6], "   -12.50000   0.00000 100.00000");
  // Without dng1 the three matrix rows disappear and the IDT line is the last one.
  doc.characterization->dng1.reset();
  // A code without a name prints as "?". No tags are passed either, so the quoted profile name is
  // gone too.
  doc.characterization->patches[0].illuminant = 99;
  EXPECT_EQ(describe_image_document(doc, std::nullopt, "r.dng", 10, 1)->info_lines.back(),
            "IDT dng:ColorMatrix1  model  absolute  ?");
  // The characterization is still set but has no patches, which must read the same as having none.
  doc.characterization->patches.clear();
  EXPECT_EQ(describe_image_document(doc, std::nullopt, "r.dng", 10, 1)->info_lines.back(),
            "IDT none — a mosaic with no characterization: sensor counts rendered as QXD RGB");
}

TEST(ImageDescription, OrientationParameters) {
  // The fraction is dropped, so 6.7 gives 6 and 8.99 gives 8. Everything outside 1 to 8 gives 1,
  // including NaN, a missing value and 1e9, which does not fit the 16-bit result.
  const std::pair<std::optional<float>, std::uint16_t> cases[] = {
      {9.0f, 1}, {0.0f, 1}, {1.5f, 1}, {6.7f, 6}, {2.0f, 2}, {8.99f, 8}, {-3.0f, 1}, {NAN, 1}, {std::nullopt, 1},
      {1e9f, 1}};
  for (const auto& [param, want] : cases) EXPECT_EQ(orientation_from_param(param), want) << param.value_or(-1);
}

// Each document is broken in one place by hand, and the exact error text is compared.
TEST(ImageDescription, DocumentsNoBuilderMakesAreRefused) {
  EXPECT_EQ(describe_image_document(qxd::VisualDocument{}, std::nullopt, "x", 0, 1).error(), "document has no planes");
  auto no_black = planar(1, 1);
  // The white levels stay, so one empty list is enough for the refusal.
  no_black.planes[0].black.clear();
  EXPECT_EQ(describe_image_document(no_black, std::nullopt, "x", 0, 1).error(), "empty black or white level list");
  auto bad = rggb_mosaic();
  // The four tile entries are untouched, so only the shape is at fault: first a zero extent, then
  // one dimension where two are needed. The message repeats the shape as given.
  bad.planes[0].cfa->shape = {2, 0};
  EXPECT_EQ(describe_image_document(bad, std::nullopt, "x", 0, 1).error(), "bad mosaic tile shape [2, 0]");
  bad.planes[0].cfa->shape = {4};
  EXPECT_EQ(describe_image_document(bad, std::nullopt, "x", 0, 1).error(), "bad mosaic tile shape [4]");
}

}  // namespace
}  // namespace farnu
