// The viewer's histogram, chromaticity plot and info box on crafted views: the
// bins of the on-screen pixels (output and raw, a peer's raw indexes past their
// lists skipped), the plot's triangle, cross and loci, the cone table's known
// rows, the state and readout lines and the key help's room.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "viewer_testing.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

using viewer_testing::FrameBench;
using viewer_testing::kHarmonic;
using viewer_testing::viewer_of_linear;

// Checks the viewer's counting, plotting and text functions against values worked out by hand. The
// counting tests build a tiny viewer, set its zoom and raw layout, get a ViewerFrame from frame_of
// and read single bins of the returned table. A frame describes the viewer as it was when taken,
// so a changed zoom or pan needs a new one. The tests that draw go through FrameBench and look at
// the recorded text runs and the canvas pixels.
constexpr std::size_t kBins = 65536;
// A NaN pointer position means no pointer: viewer_info_lines then ends with the state or crop line
// instead of a readout.
constexpr float kNoPointer = std::numeric_limits<float>::quiet_NaN();

// A 2 × 1 image in a 512 × 512 image-only view at exactly two screen pixels per
// image pixel: each image pixel covers four screen pixels.
ImageViewer two_pixels() {
  // Pixel 0 is (100, 200, 300) and pixel 1 is (70000, -5, 65535), so the second reaches past both
  // ends of the 16-bit bins.
  ImageViewer v = viewer_of_linear(2, 1, {100, 200, 300, 70000, -5, 65535});
  v.image_only = true;
  v.width = v.height = 512;
  v.fit_pending = false;
  // In a 512-pixel view this gives 512 / 256 = 2 screen pixels per image pixel, so the image
  // covers 4 × 2 screen pixels.
  v.zoom = 1.0f / 256.0f;
  return v;
}

class ViewerPanels : public FrameBench {
 protected:
  ViewerFrame frame_of(const ImageViewer& v) { return viewer_frame_quantities(v, canvas(), kHarmonic, 1.0f); }
  static std::uint32_t bin(const std::vector<std::uint32_t>& t, std::size_t c, std::size_t value) {
    // The table is flat, one run of 65536 bins per channel: channel 1, value 200 sits at index
    // 65736.
    return t[c * kBins + value];
  }
  // Sums a channel over all its values, which shows samples that were skipped or counted in an
  // unexpected bin.
  static std::uint64_t channel_total(const std::vector<std::uint32_t>& t, std::size_t c) {
    std::uint64_t n = 0;
    for (std::size_t i = 0; i < kBins; ++i) n += t[c * kBins + i];
    return n;
  }
};

TEST_F(ViewerPanels, TheHistogramCountsTheOnScreenOutputValuesClamped) {
  ImageViewer v = two_pixels();
  const ViewerFrame f = frame_of(v);
  // The expected counts below rest on this scale: 2 × 2 = 4 per image pixel and 8 per channel.
  ASSERT_EQ(f.s, 2.0f);
  const auto t = count_view_histogram(v, f, false);
  EXPECT_EQ(bin(t, 0, 100), 4u);
  EXPECT_EQ(bin(t, 0, 65535), 4u) << "70000 counts as 65535";
  EXPECT_EQ(bin(t, 1, 200), 4u);
  EXPECT_EQ(bin(t, 1, 0), 4u) << "-5 counts as 0";
  EXPECT_EQ(bin(t, 2, 300), 4u);
  EXPECT_EQ(bin(t, 2, 65535), 4u);
  for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(channel_total(t, c), 8u) << c;
  // Zoomed onto the first pixel: the second is off screen and not counted.
  v.zoom = 1.0f / 512.0f * 512.0f;
  // At 512 screen pixels per image pixel the image is 1024 wide and a centred view shows half of
  // each pixel. A shift of a quarter of that width, 256, makes pixel 0 fill the view.
  v.pan_x = 0.25f;
  const auto near = count_view_histogram(v, frame_of(v), false);
  EXPECT_EQ(bin(near, 0, 100), 512u * 512u);
  EXPECT_EQ(bin(near, 0, 65535), 0u);
}

TEST_F(ViewerPanels, TheRawHistogramCountsPlanesAndMosaicSitesAndSkipsIndexesPastTheirLists) {
  ImageViewer planar = two_pixels();
  planar.raw_samples = {10, 20, 30, 40, 50, 60};
  // Plane c starts at c × 2, so pixel 0 reads 10, 30, 50 and pixel 1 reads 20, 40, 60.
  planar.plane_stride = 2;
  const auto p = count_view_histogram(planar, frame_of(planar), true);
  for (const auto& [c, value] : {std::pair{0, 10}, {0, 20}, {1, 30}, {1, 40}, {2, 50}, {2, 60}}) {
    EXPECT_EQ(bin(p, c, value), 4u) << c << " " << value;
  }
  // A 2 × 2 mosaic whose samples stop short of the second cell's lower row and
  // whose pattern names a colour above 2.
  ImageViewer mosaic = two_pixels();
  // Rows are four samples wide: 1 2 3 4, then 5 6. Pixel 0's cell is 1 2 over 5 6; pixel 1's cell
  // has only its upper row, 3 4.
  mosaic.raw_samples = {1, 2, 3, 4, 5, 6};
  mosaic.cfa_pattern = {0, 1, 1, 5};
  mosaic.tile_columns = mosaic.tile_rows = 2;
  mosaic.source_width = 4;
  const auto m = count_view_histogram(mosaic, frame_of(mosaic), true);
  EXPECT_EQ(bin(m, 0, 1), 4u);
  EXPECT_EQ(bin(m, 0, 3), 4u);
  EXPECT_EQ(bin(m, 1, 2), 4u);
  EXPECT_EQ(bin(m, 1, 5), 4u);
  EXPECT_EQ(bin(m, 1, 4), 4u);
  EXPECT_EQ(bin(m, 2, 6), 4u) << "colour 5 counts as 2";
  EXPECT_EQ(channel_total(m, 2), 4u) << "the second cell's sites past the samples are skipped";
  mosaic.cfa_pattern = {0, 1, 1};  // shorter than its tile
  const auto short_pattern = count_view_histogram(mosaic, frame_of(mosaic), true);
  // The fourth site of the tile now has no colour, so sample 6 is not counted, while samples 1 and
  // 3 still give channel 0 its 4 + 4.
  EXPECT_EQ(channel_total(short_pattern, 2), 0u);
  EXPECT_EQ(channel_total(short_pattern, 0), 8u);
}

TEST_F(ViewerPanels, AnEmptyHistogramDrawsAFlatPlotInEitherYAxis) {
  for (const bool log_y : {false, true}) {
    ImageViewer v = viewer_testing::uniform_viewer(400, 300, 20000);
    v.linear_rgb.clear();  // nothing to count
    v.plot_y_log = log_y;
    draw(v);
    const PanelRect r2 = layout_viewer_panel(v, kHarmonic, 1.0f)[2];
    const float hh = static_cast<float>(r2.height);
    // Leaves out the top rows of the plot, an eighth of its height plus a fifth of it (at least
    // 8): a height of 200 skips 25 + 40 = 65 rows.
    const auto band = static_cast<std::uint64_t>(2.0f * hh * 0.0625f + std::max(hh / 5.0f, 8.0f));
    std::size_t flat = 0, all = 0;
    for (std::uint64_t y = r2.y + band; y < r2.y + r2.height; ++y) {
      for (std::uint64_t x = r2.x; x < r2.x + r2.width; ++x, ++all) flat += pixel(x, y) == vimra::paint::under(0, 0xffffffffu);
    }
    EXPECT_EQ(flat, all) << (log_y ? "log" : "linear");
    EXPECT_FALSE(drawn("X Lin")) << "no camera samples: no buttons";
  }
}

TEST_F(ViewerPanels, TheChromaticityPlotCountsByProportion) {
  // 2 × 312 / √3 is 360.3, cut to 360; the height is then 360 × √3 / 2 = 311.8, cut to 311.
  EXPECT_EQ(chromaticity_size(360, 312), (std::pair<std::uint64_t, std::uint64_t>{360, 311}));
  const auto counted = [&](std::int32_t r, std::int32_t g, std::int32_t b) {
    ImageViewer v = viewer_of_linear(2, 2, {r, g, b, r, g, b, r, g, b, r, g, b});
    fit_view(v);
    return count_view_chromaticity(v, frame_of(v), 360, 311);
  };
  const auto sum = [](const std::vector<std::uint32_t>& c) {
    std::uint64_t n = 0;
    for (const std::uint32_t x : c) n += x;
    return n;
  };
  const auto grey = counted(1000, 1000, 1000);
  EXPECT_GT(sum(grey), 0u);
  // Equal shares land at x = (1/3 + 1/6) × 360 = 180 and y = (1 - 1/3) × 311 = 207.3, so column
  // 180 of row 207.
  EXPECT_EQ(grey[207 * 360 + 180], sum(grey)) << "all under the neutral cross";
  const auto green = counted(0, 5000, 0);
  // With a green share of 1, x is half the width and y is 0.
  EXPECT_EQ(green[180], sum(green)) << "pure green in the apex row";
  EXPECT_GT(sum(green), 0u);
  // Red gives x = 360 and blue gives y = 311, each equal to the exclusive limit of the plot.
  EXPECT_EQ(sum(counted(9000, 0, 0)), 0u) << "pure red falls just outside";
  EXPECT_EQ(sum(counted(0, 0, 9000)), 0u) << "pure blue too";
  EXPECT_EQ(sum(counted(0, 0, 0)), 0u) << "black is not counted";
}

TEST_F(ViewerPanels, AnEmptyPlotStillDrawsTheTriangleCrossDiscAndLoci) {
  const std::vector<std::uint32_t> none(360 * 311, 0);
  const std::vector<std::uint32_t> plot = render_chromaticity_plot(none, 360, 311);
  // Plot pixels hold 255 minus the shown value in each colour byte, so 0xff000000 is opaque white.
  EXPECT_EQ(plot[207 * 360 + 180], 0xff000000u) << "the cross's centre";
  EXPECT_EQ(plot[207 * 360 + 180 + 7], 0xff000000u) << "its arm's end";
  const std::uint32_t disc = plot[static_cast<std::size_t>(0.66917765f * 311) * 360 + static_cast<std::size_t>(0.46704668f * 360)];
  EXPECT_EQ(disc >> 24, 255u);
  // The low byte is inverted blue, so this asks for a shown blue above 199. The loci are painted
  // after the disc, so the byte need not be 0.
  EXPECT_LT(disc & 0xffu, 56u) << "the disc shows near white";
  // Pixels outside the triangle are the loci's alone.
  std::size_t outside = 0;
  for (std::size_t t = 0; t < 311; ++t) {
    for (std::size_t i = 0; i < 360; ++i) {
      // The same edge distance the renderer uses, before its clamp: zero or less means the
      // triangle fill leaves the pixel transparent.
      const float a = (static_cast<float>(t) / 311.0f) * 180.0f - std::abs(static_cast<float>(i) - 180.0f);
      if (a <= 0.0f && (plot[t * 360 + i] >> 24) != 0) ++outside;
    }
  }
  EXPECT_GT(outside, 100u);
  // The bottom-centre of the triangle at the lowest density: g = 0.125 / cw.
  const std::uint32_t base = plot[310 * 360 + 100];
  // No counts means density 0, leaving only the constant 0.125 of the brightness. Red at column
  // 100 is then 0.125 / 360 × 100 × 256 = 8.9, cut to 8.
  const float g = 0.125f / 360.0f;
  EXPECT_EQ(255u - ((base >> 16) & 0xffu), static_cast<std::uint32_t>(g * 100.0f * 256.0f));
}

TEST(ViewerLms, TheTellingRowsAreExactAndThePeaksWhereTheyBelong) {
  struct Row {
    std::size_t nm;
    float l, m, s;
  };
  for (const Row r : {Row{390, 4.875e-6f, 4.81e-6f, 1.287e-4f}, Row{445, 7.195e-4f, 1.368e-3f, 1.824e-2f},
                      Row{490, 2.691e-3f, 4.875e-3f, 3.089e-3f}, Row{540, 7.694e-3f, 9.687e-3f, 4.287e-5f},
                      Row{565, 8.23e-3f, 7.794e-3f, 3.642e-6f}, Row{600, 6.243e-3f, 2.656e-3f, 1.38e-7f},
                      Row{700, 3.522e-5f, 2.433e-6f, 4.27e-11f}, Row{830, 4.906e-9f, 5.356e-10f, 1.229e-15f}}) {
    // The table has one row per nanometre from 390, so 445 nm is row 55.
    const auto& e = lms_table()[r.nm - 390];
    EXPECT_EQ(e[0], r.l) << r.nm;
    EXPECT_EQ(e[1], r.m) << r.nm;
    EXPECT_EQ(e[2], r.s) << r.nm;
  }
  for (const auto& [cone, peak] : {std::pair<std::size_t, std::size_t>{0, 565}, {1, 540}, {2, 445}}) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < lms_table().size(); ++i) {
      EXPECT_GT(lms_table()[i][cone], 0.0f);
      // The strict comparison keeps the first of equal rows, so a flat peak would report its
      // shortest wavelength.
      if (lms_table()[i][cone] > lms_table()[best][cone]) best = i;
    }
    EXPECT_EQ(best + 390, peak) << cone;
  }
}

TEST_F(ViewerPanels, TheStateLineTellsExposureModeZoomClipAndHdr) {
  ImageViewer v = two_pixels();
  ViewerFrame f;
  // The zoom text comes from the frame's scale, not from v.zoom, which is still 1/256 here.
  f.s = 0.25f;
  struct Case {
    float exposure, bias;
    bool clip, hdr, rcd;
    const char* line;
  };
  // The baseline and total parts show only for a nonzero bias: -1.00 + 0.50 gives a total of
  // -0.50.
  for (const Case c : {Case{0.0f, 0.0f, false, false, false, "EV +0.00  binned  zoom 0.25x  clip off  hdr off"},
                       Case{-1.0f, 0.5f, false, false, false,
                            "EV -1.00  baseline +0.50  total -0.50  binned  zoom 0.25x  clip off  hdr off"},
                       Case{1.0f / 3.0f, 0.0f, true, true, true,
                            "EV +0.33  RCD  zoom 0.25x  clip on  hdr on (3x\u2212x\u00b3)/2"}}) {
    v.exposure = c.exposure;
    v.exposure_bias = c.bias;
    v.clip = c.clip;
    v.hdr = c.hdr;
    v.demosaic_rcd = c.rcd;
    const auto lines = viewer_info_lines(v, f, kNoPointer, kNoPointer);
    ASSERT_EQ(lines.size(), v.info_lines.size() + 1);
    EXPECT_EQ(lines.back(), c.line);
  }
  // The crop holds edges, not a size: 5 - 1 = 4 wide and 7 - 2 = 5 high. Its line takes the place
  // of the state line.
  v.crop = ViewerCrop{1, 2, 5, 7};
  EXPECT_EQ(viewer_info_lines(v, f, kNoPointer, kNoPointer).back(),
            "crop 1,2  4\u00d75  (click: nearest corner to cursor)");
}

TEST_F(ViewerPanels, TheReadoutTellsTheMosaicSitesUnderThePointer) {
  ImageViewer v = two_pixels();
  // Two rows of four: pixel 0 owns 10 11 over 20 21 and pixel 1 owns 12 13 over 22 23, read row by
  // row.
  v.raw_samples = {10, 11, 12, 13, 20, 21, 22, 23};
  v.cfa_pattern = {0, 1, 1, 2};
  v.tile_columns = v.tile_rows = 2;
  v.source_width = 4;
  EXPECT_EQ(viewer_raw_readout(v, 0, 0), "R 10 G 11 G 20 B 21");
  EXPECT_EQ(viewer_raw_readout(v, 1, 0), "R 12 G 13 G 22 B 23");
  v.cfa_pattern = {0, 1, 1, 3};
  EXPECT_EQ(viewer_raw_readout(v, 0, 0), "R 10 G 11 G 20 ? 21") << "a colour beyond the names";
  // Samples 22 and 23, at indexes 6 and 7, are now gone, so pixel 1 keeps only its upper row.
  v.raw_samples.resize(6);  // a peer's document whose samples stop short
  EXPECT_EQ(viewer_raw_readout(v, 1, 0), "R 12 G 13") << "entries past the samples are left out";
  v.raw_samples.clear();
  EXPECT_EQ(viewer_raw_readout(v, 0, 0), "");

  // Through the info lines: the pointer over the second image pixel.
  ImageViewer p = two_pixels();
  p.raw_samples = {10, 20, 30, 40, 50, 60};
  p.plane_stride = 2;
  const ViewerFrame f = frame_of(p);
  // At scale 2, an offset of 3 falls in image column 1 and an offset of 1 in row 0.
  const float x = f.ox + 3.0f, y = f.oy + 1.0f;
  // The linear values are divided by 65535 without clamping: 70000 gives 1.0681 and -5 gives
  // -0.0001.
  EXPECT_EQ(viewer_info_lines(p, f, x, y).back(), "px 1,0  raw R 20 G 40 B 60  lin 1.0681 -0.0001 1.0000");
  // Only the raw part goes blank; the linear values are still told.
  p.view_width = 1;  // the rendered raw area ends before the pointer
  p.rendered_width = 1;
  EXPECT_EQ(viewer_info_lines(p, f, x, y).back(), "px 1,0  raw   lin 1.0681 -0.0001 1.0000");
  const std::size_t plain = viewer_info_lines(p, f, kNoPointer, kNoPointer).size();
  // The image is one row high, so it ends 2 screen pixels below oy and 2.5 gives no readout line.
  EXPECT_EQ(viewer_info_lines(p, f, x, f.oy + 2.5f).size(), plain) << "below the drawn image";
  p.image_only = false;  // the panel covers the view's right, the image reaching under it
  p.zoom = 1.0f;
  const ViewerFrame g = frame_of(p);
  // Makes sure x = 500 lies on the image, so the missing readout there can only come from the
  // panel.
  ASSERT_GT(g.ox + 2.0f * g.s, 500.0f);
  EXPECT_EQ(viewer_info_lines(p, g, 300.0f, g.oy + 1.0f).size(), plain + 1) << "over the image area";
  EXPECT_EQ(viewer_info_lines(p, g, 500.0f, g.oy + 1.0f).size(), plain) << "over the panel";
}

TEST_F(ViewerPanels, TheReadoutUndoesTheOrientation) {
  // A 3 × 2 planar rendering shown turned (code 6) as 2 × 3.
  ImageViewer v = viewer_of_linear(2, 3, std::vector<std::int32_t>(18, 1000));
  v.cell_columns = 3;
  v.cell_rows = 2;
  v.source_width = 3;
  v.plane_stride = 6;
  v.rotation = 6;
  // The tens digit names the plane and the units digit is row × 3 + column, so each expected
  // number shows which cell was read.
  v.raw_samples = {0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25};
  // Image pixel (0, 0) is sensor cell (0, 1); (1, 2) is (2, 0).
  EXPECT_EQ(viewer_raw_readout(v, 0, 0), "R 3 G 13 B 23");
  EXPECT_EQ(viewer_raw_readout(v, 1, 2), "R 2 G 12 B 22");
}

TEST_F(ViewerPanels, TheKeyHelpEndsWithEscAndGivesWayToAWideInfoBox) {
  ImageViewer v = viewer_testing::uniform_viewer(400, 300, 20000);
  auto help = viewer_key_help_lines(v);
  EXPECT_EQ(help.size(), 5u);
  EXPECT_EQ(help.back(), "Esc  close");
  v.source_path = "/tmp/p.dng";
  help = viewer_key_help_lines(v);
  EXPECT_EQ(help.size(), 6u);
  // The copy and paste line depends on a source path and goes just before Esc.
  EXPECT_EQ(help[4], "Ctrl+C / Ctrl+V  copy / paste IDT  (Shift forces)");
  v.source_path.reset();
  draw(v);
  EXPECT_TRUE(drawn("Esc  close"));
  EXPECT_TRUE(drawn("test.png  1 kB  "));
  v.info_lines.push_back(std::string(160, 'W'));
  // Each draw starts with an empty run list, so the Esc line of the earlier frame cannot be found
  // here.
  draw(v);
  EXPECT_TRUE(drawn(v.info_lines.back()));
  EXPECT_FALSE(drawn("Esc  close")) << "it would overlap the info box";
}

}  // namespace
}  // namespace qorvat::ui
