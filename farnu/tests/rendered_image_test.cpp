/*
 * Checks the complete image record that a viewer would show: title, info lines, raw samples with
 * their tile geometry, levels, and the rendered and display pictures. Documents built in memory go
 * through render_image_document, decoded float pictures through render_decoded_picture, and files
 * on disk through render_image_file, which adds the name, size and capture time. The cases cover
 * planar and mosaic layouts, view steps, the display size limit and malformed documents, which
 * must fail with a text.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/testing/sandbox.hpp"
#include "farnu/plane_set.hpp"
#include "farnu/rendered_image.hpp"
#include "qxd/visual/graph_sections.hpp"
#include "tools.hpp"

namespace farnu {
namespace {

qxd::VisualDocument planar_rgb(std::uint64_t w, std::uint64_t h, std::uint16_t level = 1000) {
  return build_rgb_plane_set(w, h, std::vector<std::uint16_t>(3 * w * h, level), std::nullopt, 16);
}

// The one black and one white level serve the entire mosaic, and the samples sit at 600, a little
// above black. The size must be a multiple of 2 each way for whole tiles, as in the 6 × 4 used
// here.
qxd::VisualDocument rggb(std::uint64_t w, std::uint64_t h) {
  qxd::VisualPlane p;
  p.width = w;
  p.height = h;
  p.channels = {{"cfa", std::nullopt}};
  p.black = {512};
  p.white = {16383};
  p.depth = 14;
  p.cfa = qxd::CfaPattern{{2, 2}, {0, 1, 1, 2}};
  p.samples = qxd::BitPackedTensor::from_u16_samples({h, w}, 14, std::vector<std::uint16_t>(w * h, 600));
  qxd::VisualDocument doc;
  doc.planes.push_back(p);
  return doc;
}

// Replaces the document's graphs and views with a single default view made of these steps. Plane 0
// must exist, because the graph refers to its section.
void with_steps(qxd::VisualDocument& d, const std::vector<qxd::ViewOp>& ops) {
  d.graphs = {qxd::build_default_graph("g0", d.planes[0].section_name(), std::nullopt, ops)};
  d.views = {qxd::visual_view_on("v0", d.graphs[0])};
  d.default_view = "view.v0";
}

TEST(RenderedImage, PlanarDocumentCarriesItsGeometryAndLines) {
  qxd::VisualDocument d = planar_rgb(3, 2);
  d.planes[0].black = {10.0f, 20.0f, 30.0f};
  // The declared depth is set to 8 while the samples stay packed at 16 bits. The title and
  // display_bits must follow the declared depth, not the packing.
  d.planes[0].depth = 8;
  auto r = render_image_document(d, std::nullopt, "photo.jpg", 2048, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->title, "farnu — photo.jpg (3×2, 3 ch, 8-bit)");
  ASSERT_GE(r->info_lines.size(), 3u);
  // The line ends in two spaces because the capture time that would follow them is empty.
  EXPECT_EQ(r->info_lines[0], "photo.jpg  2 kB  ");
  EXPECT_EQ(r->info_lines.back(), "IDT none — QXD RGB (untagged samples are QXD RGB by specification)");
  EXPECT_EQ(r->name, "photo.jpg");
  EXPECT_EQ(r->raw_samples.size(), 18u);
  EXPECT_TRUE(r->cfa_pattern.empty());
  // For planar data the stride is the number of samples in one plane, 3 · 2 = 6; the mosaic test
  // expects 0, as there is a single plane. Planar data also counts as a 1 × 1 tile, so cells and
  // pixels coincide.
  EXPECT_EQ(r->plane_stride, 6u);
  EXPECT_EQ(r->tile_columns, 1u);
  EXPECT_EQ(r->tile_rows, 1u);
  EXPECT_EQ(r->cell_columns, 3u);
  EXPECT_EQ(r->cell_rows, 2u);
  EXPECT_EQ(r->display_bits, 8u);
  EXPECT_EQ(r->black, (std::array<float, 3>{10.0f, 20.0f, 30.0f}));
  EXPECT_EQ(r->white, (std::array<float, 3>{65535.0f, 65535.0f, 65535.0f}));
  EXPECT_EQ(r->cfa_counts, (std::array<float, 3>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(r->channel_names, (std::vector<std::string>{"R", "G", "B"}));
  for (float g : r->gains) EXPECT_NEAR(g, 1.0f, 1e-5f);
  EXPECT_EQ(r->display_width, 3u);
  EXPECT_EQ(r->view_height, 2u);
  // linear_rgb holds three numbers per pixel, 6 · 3 = 18, while display_pixels holds one packed
  // value per pixel.
  EXPECT_EQ(r->linear_rgb.size(), 18u);
  EXPECT_EQ(r->display_pixels.size(), 6u);
  EXPECT_EQ(r->exposure_present, 0u);
  ASSERT_TRUE(r->document);
  EXPECT_EQ(*r->document, d);
}

TEST(RenderedImage, MosaicGeometryAndCounts) {
  auto r = render_image_document(rggb(6, 4), std::nullopt, "raw.dng", 0, true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->cfa_pattern, (std::vector<std::uint8_t>{0, 1, 1, 2}));
  // The counts tell how often each colour occurs in one tile; index 1 occurs twice in 0, 1, 1, 2.
  EXPECT_EQ(r->cfa_counts, (std::array<float, 3>{1.0f, 2.0f, 1.0f}));
  EXPECT_EQ(r->tile_columns, 2u);
  EXPECT_EQ(r->cell_columns, 3u);
  EXPECT_EQ(r->cell_rows, 2u);
  EXPECT_EQ(r->plane_stride, 0u);
  // The rendering has one pixel per tile, so 6 photosites across give 3.
  EXPECT_EQ(r->rendered_width, 3u);
  EXPECT_EQ(r->display_bits, 14u);
  // The plane lists a single black level, which is repeated for all three colours.
  EXPECT_EQ(r->black, (std::array<float, 3>{512.0f, 512.0f, 512.0f}));
  EXPECT_EQ(r->info_lines.back(), "IDT none — a mosaic with no characterization: sensor counts rendered as QXD RGB");
}

TEST(RenderedImage, ViewStepsGiveExposureAndOrientation) {
  struct Case {
    const char* name;
    std::vector<qxd::ViewOp> ops;
    std::uint32_t present;
    float exposure;
    std::uint16_t orientation;
    std::uint64_t w, h;
  };
  // Unusable values fall back to the defaults: an exposure that is not a number counts as absent,
  // and orientation 9 as 1. Orientation 6.7 is cut to 6 and turns 3 × 2 into 2 × 3.
  const Case cases[] = {
      {"none", {}, 0, 0.0f, 1, 3, 2},
      {"exposure 1.5", {{"exposure", qxd::IdtClass::creative, {1.5f}}}, 1, 1.5f, 1, 3, 2},
      {"exposure not a number", {{"exposure", qxd::IdtClass::creative, {std::nanf("")}}}, 0, 0.0f, 1, 3, 2},
      {"orientation 6.7", {{"orientation", qxd::IdtClass::technical, {6.7f}}}, 0, 0.0f, 6, 2, 3},
      {"orientation 9", {{"orientation", qxd::IdtClass::technical, {9.0f}}}, 0, 0.0f, 1, 3, 2},
  };
  for (const Case& c : cases) {
    qxd::VisualDocument d = planar_rgb(3, 2);
    if (!c.ops.empty()) with_steps(d, c.ops);
    auto r = render_image_document(d, std::nullopt, "x", 0, true);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->exposure_present, c.present) << c.name;
    // The exposure value is compared only when it is marked present; otherwise it carries no
    // meaning here.
    if (c.present) {
      EXPECT_EQ(r->exposure, c.exposure) << c.name;
    }
    EXPECT_EQ(r->orientation, c.orientation) << c.name;
    EXPECT_EQ(r->display_width, c.w) << c.name;
    EXPECT_EQ(r->display_height, c.h) << c.name;
    EXPECT_NE(std::find(r->info_lines.begin(), r->info_lines.end(),
                        "black 0  white 65535  orientation " + std::to_string(c.orientation)),
              r->info_lines.end())
        << c.name;
  }
}

TEST(RenderedImage, LargeRenderingsAreLimitedOnlyWhenAsked) {
  struct Case {
    std::uint64_t w, h;
    bool limit;
    std::uint64_t dw, dh;
  };
  // The longer side is brought to 4096 and the other follows: 3 · 4096 / 5000 = 2.46 gives 2. For
  // 10000 × 1 the short side would be 0.41 and is kept at 1, so the picture does not vanish. A
  // side of exactly 4096 is left alone.
  const Case cases[] = {
      {5000, 3, true, 4096, 2},   {10000, 1, true, 4096, 1}, {4096, 100, true, 4096, 100},
      {3, 5000, true, 2, 4096},   {5000, 3, false, 5000, 3},
  };
  for (const Case& c : cases) {
    auto r = render_image_document(planar_rgb(c.w, c.h, 20000), std::nullopt, "big", 0, c.limit);
    ASSERT_TRUE(r) << c.w << "×" << c.h;
    // The rendered size keeps reporting the full picture; only the display size and the buffers
    // below shrink.
    EXPECT_EQ(r->rendered_width, c.w);
    EXPECT_EQ(r->rendered_height, c.h);
    EXPECT_EQ(r->display_width, c.dw) << c.w << "×" << c.h;
    EXPECT_EQ(r->display_height, c.dh) << c.w << "×" << c.h;
    EXPECT_EQ(r->linear_rgb.size(), c.dw * c.dh * 3);
    EXPECT_EQ(r->display_pixels.size(), c.dw * c.dh);
    // The area average keeps a flat picture flat.
    for (std::int32_t v : r->linear_rgb) ASSERT_NEAR(v, 20000, 2);
  }
}

TEST(RenderedImage, UntrustedDocumentsFailWithAText) {
  struct Case {
    const char* name;
    std::function<void(qxd::VisualDocument&)> spoil;
    std::string error;  // empty: any text
  };
  // The 18-bit tensor has the 54 bytes that 24 samples need, so its depth alone is at fault. Width
  // 8 asks for 8 · 4 = 32 samples where 24 exist.
  const Case cases[] = {
      {"no planes", [](auto& d) { d.planes.clear(); }, "document has no planes"},
      {"no black level", [](auto& d) { d.planes[0].black.clear(); }, "empty black or white level list"},
      {"no white level", [](auto& d) { d.planes[0].white.clear(); }, "empty black or white level list"},
      {"a one-dimensional tile", [](auto& d) { d.planes[0].cfa->shape = {4}; }, ""},
      {"a zero tile dimension", [](auto& d) { d.planes[0].cfa->shape = {2, 0}; }, ""},
      {"18-bit samples", [](auto& d) { d.planes[0].samples = qxd::BitPackedTensor{18, {4, 6}, base::Bytes(54, 0)}; },
       "Cannot unpack 18-bit data into u16 (would truncate)"},
      {"samples short of the size", [](auto& d) { d.planes[0].width = 8; }, ""},
      {"width 0", [](auto& d) { d.planes[0].width = 0; }, ""},
  };
  for (const Case& c : cases) {
    qxd::VisualDocument d = rggb(6, 4);
    c.spoil(d);
    auto r = render_image_document(d, std::nullopt, "bad", 0, true);
    ASSERT_FALSE(r) << c.name;
    EXPECT_FALSE(r.error().empty()) << c.name;
    if (!c.error.empty()) {
      EXPECT_EQ(r.error(), c.error) << c.name;
    }
  }
}

TEST(RenderedImage, DecodedPicturesBecomeSquaredPlanes) {
  const std::vector<float> rgb = {0.0f, 0.5f, 1.0f, 2.0f, -1.0f, std::nanf("")};
  auto r = render_decoded_picture(rgb, 2, 1, "sent.png", 1024);
  ASSERT_TRUE(r) << r.error();
  // The input is interleaved and the result planar, two reds first. Values are clamped to 0..1 and
  // then squared: 0.5 gives 0.25 · 65535, rounded to 16384, and 2.0 gives 65535. Clamping has to
  // come first, since squaring -1 would turn it into full white; a non-number becomes 0.
  EXPECT_EQ(r->raw_samples, (std::vector<std::uint16_t>{0, 65535, 16384, 0, 65535, 0}));
  EXPECT_EQ(r->title, "farnu — sent.png (2×1, 3 ch, 16-bit)");
  EXPECT_EQ(r->info_lines[0], "sent.png  1 kB  ");
  EXPECT_EQ(r->info_lines[1], std::string(" ") + kAssumedSrgbNote + "  2×1  3 ch  16-bit  planar");
  // Shown at full size, never limited.
  auto wide = render_decoded_picture(std::vector<float>(3 * 5000, 0.5f), 5000, 1, "wide.png", 10);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->display_width, 5000u);
  // Six floats cannot fill 3 × 1 pixels, which need nine.
  EXPECT_FALSE(render_decoded_picture(rgb, 3, 1, "short.png", 1));
  EXPECT_FALSE(render_decoded_picture(rgb, 1u << 20, 1u << 20, "huge.png", 1));
}

class RenderedImageFile : public base::testing::SandboxTest {};

TEST_F(RenderedImageFile, AFileGivesItsNameSizeAndTags) {
  // A TIFF whose Exif capture time the tag walk finds, and a file it cannot walk.
  const auto tiff = root() / "shot.tif";
  ASSERT_TRUE(testing::run_tool("convert -size 4x4 xc:gray " + testing::quoted(tiff)));
  ASSERT_TRUE(testing::run_tool("exiftool -overwrite_original '-DateTimeOriginal=2024:05:06 07:08:09' " +
                                testing::quoted(tiff)));
  // The pixels come from the document passed in; the file supplies only its name, size and tags.
  auto r = render_image_file(tiff, planar_rgb(4, 4));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "shot.tif");
  // The size is left out of the comparison because it depends on what the external tools write.
  EXPECT_EQ(r->info_lines[0].substr(0, 10), "shot.tif  ");
  EXPECT_TRUE(r->info_lines[0].ends_with("  2024:05:06 07:08:09")) << r->info_lines[0];

  const auto other = root() / "note.jpg";
  testing::write_whole(other, base::Bytes(3000, 0x41));
  auto plain = render_image_file(other, planar_rgb(2, 2));
  ASSERT_TRUE(plain) << plain.error();
  // Without tags the file still succeeds: the time is left empty and the size is shown as usual.
  EXPECT_EQ(plain->info_lines[0], "note.jpg  3 kB  ");
}

}  // namespace
}  // namespace farnu
