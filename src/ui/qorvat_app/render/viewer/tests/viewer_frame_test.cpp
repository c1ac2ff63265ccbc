// One frame of the image viewer drawn headless into a canvas with the embedded
// fonts: the image under the panel, the background, the crop's tint and border,
// the navigator's boxes, the buttons' hit mask at their stored geometry, the
// zoom and exposure texts, the slider's room, the toast's three seconds and the
// image-only frame.

#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "viewer_testing.hpp"
#include "vimra/paint/colour.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::under;
using viewer_testing::FrameBench;
using viewer_testing::kHarmonic;
using viewer_testing::uniform_viewer;

class ViewerFrameTest : public FrameBench {};

TEST_F(ViewerFrameTest, TheImageIsDrawnNearestNeighbourBesideThePanelOnTheBackground) {
  // Four columns of colour, two rows: a fitted wide image leaves rows above and below.
  ImageViewer v = viewer_testing::striped_viewer(4, 2);
  draw(v);
  // Asked for after the draw, because the draw carries out the pending fit and so settles the zoom
  // these numbers come from. `s` is the size of an image pixel on the canvas, and `ox` and `oy`
  // are where the image starts.
  const ViewerFrame f = viewer_frame_quantities(v, canvas(), kHarmonic, 1.0f);
  ASSERT_GT(f.s, 1.0f);
  for (std::uint64_t iy = 0; iy < 2; ++iy) {
    for (std::uint64_t ix = 0; ix < 4; ++ix) {
      // Inside each image pixel's block, near its corners too: hard edges.
      for (const float d : {0.05f, 0.5f, 0.95f}) {
        // Smoothing would mix in neighbouring colours at 5% and 95% of a block while leaving its
        // middle right. With ox 10 and s 100, column 2 is sampled at x 215, 260 and 305.
        const auto x = static_cast<std::size_t>(f.ox + (static_cast<float>(ix) + d) * f.s);
        const auto y = static_cast<std::size_t>(f.oy + (static_cast<float>(iy) + d) * f.s);
        EXPECT_EQ(pixel(x, y), under(0, v.display_pixels[iy * 4 + ix])) << ix << "," << iy << " at " << d;
      }
    }
  }
  // Halfway between the canvas top and the image, in the strip that a wide picture leaves free.
  const auto above = static_cast<std::size_t>(f.oy / 2);
  EXPECT_EQ(pixel(static_cast<std::size_t>(f.aw / 2), above), under(0, 0xfff2f2f2u)) << "the background";
  EXPECT_EQ(pixel(f.xr, 1), under(0, 0xff9f9f9fu)) << "the panel's separator";
  EXPECT_EQ(pixel(f.xr + 2, 1), under(0, 0xffe6e6e6u)) << "the panel's background";
  EXPECT_FALSE(v.fit_pending);
}

TEST_F(ViewerFrameTest, TheCropTintsAroundItAndDrawsItsBorder) {
  ImageViewer v = viewer_testing::striped_viewer(4, 2);
  // The far edges are exclusive: this crop covers columns 1 and 2 of row 0.
  v.crop = ViewerCrop{1, 0, 3, 1};
  // A pending fit would replace the zoom set on the next line.
  v.fit_pending = false;
  v.zoom = 0.15f;  // the whole image in view, no fit to the crop
  draw(v);
  const ViewerFrame f = viewer_frame_quantities(v, canvas(), kHarmonic, 1.0f);
  const auto at = [&](float ix, float iy) {
    return pixel(static_cast<std::size_t>(f.ox + ix * f.s), static_cast<std::size_t>(f.oy + iy * f.s));
  };
  const std::uint32_t veil = 0xb8efefefu;
  // The nested calls put the veil in front and the image pixel beneath it. Entry 4 is the first
  // pixel of the second row, as the picture is four wide, and entry 3 is the last pixel of the
  // first row.
  EXPECT_EQ(at(0.5f, 1.5f), under(under(0, veil), v.display_pixels[4])) << "outside the crop: tinted";
  EXPECT_EQ(at(3.5f, 0.5f), under(under(0, veil), v.display_pixels[3]));
  EXPECT_EQ(at(1.5f, 0.5f), under(0, v.display_pixels[1])) << "inside: the plain image";
  EXPECT_EQ(at(2.5f, 0.5f), under(0, v.display_pixels[2]));
  // The border follows the crop's edges rounded to whole canvas pixels. It lies inside them, so
  // the right edge is found at sx1 - 1, while the left and top edges are at sx0 and sy0. The
  // samples are taken 3 pixels from a corner to meet one edge at a time.
  const auto sx0 = static_cast<std::size_t>(std::lround(1.0f * f.s + f.ox));
  const auto sy0 = static_cast<std::size_t>(std::lround(0.0f * f.s + f.oy));
  const auto sx1 = static_cast<std::size_t>(std::lround(3.0f * f.s + f.ox));
  const std::uint32_t ink = under(0, 0xff1f1f1fu);
  EXPECT_EQ(pixel(sx0 + 3, sy0), ink) << "the top edge";
  EXPECT_EQ(pixel(sx0, sy0 + 3), ink) << "the left edge";
  EXPECT_EQ(pixel(sx1 - 1, sy0 + 3), ink) << "the right edge";
}

TEST_F(ViewerFrameTest, TheNavigatorOutlinesTheVisiblePartAndTheCrop) {
  // One uniform colour makes each thumbnail pixel equal, so the outlines can be found by counting
  // exact colours.
  ImageViewer v = uniform_viewer(400, 300, 20000);
  draw(v);
  const auto r0 = layout_viewer_panel(v, kHarmonic, 1.0f)[0];
  const auto place = navigator_place(r0, v.thumbnail.width, v.thumbnail.height);
  ASSERT_TRUE(place);
  // An outline flips the top bit of each colour channel and leaves the alpha alone, so a channel
  // of 0x20 turns into 0xa0. It therefore stands out on dark and bright pictures alike.
  const std::uint32_t plain = under(0, v.thumbnail.pixels[0]), boxed = plain ^ 0x808080u;
  const auto count_row = [&](std::uint64_t y, std::uint32_t colour) {
    std::size_t n = 0;
    for (std::uint64_t x = place->x; x < place->x + place->width; ++x) n += pixel(x, y) == colour;
    return n;
  };
  const auto count_column = [&](std::uint64_t x, std::uint32_t colour) {
    std::size_t n = 0;
    for (std::uint64_t y = place->y; y < place->y + place->height; ++y) n += pixel(x, y) == colour;
    return n;
  };
  const std::uint64_t mid_y = place->y + place->height / 2, mid_x = place->x + place->width / 2;
  EXPECT_EQ(count_row(mid_y, plain), place->width) << "a fitted view shows all of it: no box inside";
  const float fitted = v.zoom;
  // Zoomed in four times about the centre: the box is a quarter of the thumbnail.
  v.zoom = 4.0f * fitted;
  draw(v);
  // The middle row crosses the box's left and right sides, one pixel each, and all its other
  // pixels stay plain, inside the box as well as outside.
  EXPECT_EQ(count_row(mid_y, boxed), 2u) << "the box's two sides";
  EXPECT_EQ(count_column(mid_x, boxed), 2u) << "its top and bottom";
  EXPECT_EQ(count_row(mid_y, plain), place->width - 2);
  // A crop of the left half at the fitted view: its box's two columns.
  v.zoom = fitted;
  v.crop = ViewerCrop{0, 0, 200, 300};
  draw(v);
  EXPECT_EQ(count_row(mid_y, boxed), 2u) << "the crop's left and right columns";
  EXPECT_EQ(count_column(place->x, boxed), place->height) << "its left side from top to bottom";
  EXPECT_EQ(count_column(place->x + place->width - 1, boxed), 0u) << "the right half is not in it";
}

TEST_F(ViewerFrameTest, EachButtonAndTheSliderAnswerInTheHitMaskWhereTheyWereStored) {
  ImageViewer v = uniform_viewer(400, 300, 20000);
  v.raw_samples.assign(400 * 300 * 3, 100);  // camera samples: the histogram's buttons show
  v.plane_stride = 400 * 300;
  v.source_width = 400;
  draw(v);
  for (const vimra::widgets::Button& b : v.controls) {
    // A button that has not been placed has a width of 1, as the image-only test shows, so a
    // larger width means this frame laid it out.
    ASSERT_GT(b.width, 1.0f) << b.label;
    // The mask holds the id of the control under each pixel, looked up here at the centre the draw
    // stored in the button.
    EXPECT_EQ(mask.at(static_cast<std::size_t>(b.centre_x), static_cast<std::size_t>(b.centre_y)), b.id) << b.label;
  }
  EXPECT_EQ(mask.at(static_cast<std::size_t>(v.slider.centre_x), static_cast<std::size_t>(v.slider.centre_y)),
            v.slider.id);
  EXPECT_TRUE(drawn("1:1"));
  EXPECT_TRUE(drawn("HDR"));
  EXPECT_TRUE(drawn("+0.00"));
  // Moved: the stored geometry follows and the faces are marked for repainting.
  vimra::widgets::Button& fit = v.controls[viewer_slot::kFit];
  const float before = fit.centre_x;
  fit.face_stale = fit.label_stale = false;
  // A different window width moves the panel, so the stored centre must change and the mask must
  // answer at the new place.
  v.width = 1100;
  draw(v);
  EXPECT_NE(fit.centre_x, before);
  EXPECT_EQ(mask.at(static_cast<std::size_t>(fit.centre_x), static_cast<std::size_t>(fit.centre_y)), fit.id);
}

TEST_F(ViewerFrameTest, TheZoomAndExposureTextsTruncateToTwoDecimals) {
  struct Exposure {
    float ev;
    const char* text;
  };
  // Minus a third gives "-0.33", and zero is written with a plus sign.
  for (const Exposure e : {Exposure{-0.5f, "-0.50"}, Exposure{-1.25f, "-1.25"}, Exposure{0.0f, "+0.00"},
                           Exposure{1.5f, "+1.50"}, Exposure{-1.0f / 3.0f, "-0.33"}}) {
    EXPECT_EQ(viewer_exposure_text(e.ev), e.text) << e.ev;
  }
  ImageViewer v = uniform_viewer(400, 300, 20000);
  v.fit_pending = false;
  const float hs = view_geometry(v).hs;
  // The number shown is the zoom times `hs`, so dividing by it picks the text: 1 is written "1x"
  // without decimals and 2.5 as "2.50x". 1.999 gives "1.99x", where rounding would have given
  // 2.00.
  v.zoom = 1.0f / hs;
  draw(v);
  EXPECT_TRUE(drawn("1x"));
  v.zoom = 1.999f / hs;
  draw(v);
  EXPECT_TRUE(drawn("1.99x"));
  v.zoom = 2.5f / hs;
  draw(v);
  EXPECT_TRUE(drawn("2.50x"));
  v.exposure = -0.5f;
  draw(v);
  EXPECT_TRUE(drawn("-0.50"));
}

TEST_F(ViewerFrameTest, TheSliderNeedsMoreThanFiveTimesTheRowsHeight) {
  ImageViewer v = uniform_viewer(400, 300, 20000);
  draw(v);  // display zoom 1: the row is 263 wide and 16 high
  EXPECT_FLOAT_EQ(v.slider.height, 16.0f);
  // No layout gives a width of -7, so any write to the slider's geometry would show. At 199 by 79
  // the row would need more than 5 * 79 = 395 for a slider; at 263 by 16 it needs more than 80.
  v.slider.centre_x = -7.0f;
  v.slider.width = -7.0f;
  draw(v, 5.0f);  // display zoom 5: 199 wide, 79 high
  EXPECT_EQ(v.slider.centre_x, -7.0f) << "the slider keeps the geometry of the last frame that drew it";
  EXPECT_EQ(v.slider.width, -7.0f);
}

TEST_F(ViewerFrameTest, AToastLastsThreeSecondsFromItsLastShowing) {
  // Declared before the viewer, which keeps a pointer to it, so the clock is destroyed last.
  base::ManualClock clock;
  ImageViewer v = uniform_viewer(400, 300, 20000);
  v.clock = &clock;
  show_viewer_toast(v, "copied");
  clock.advance(std::chrono::seconds(2));
  show_viewer_toast(v, "copied again");
  // Now 4.9 seconds after the first showing but 2.9 after the second, so the toast is still there
  // only because showing it again restarted its time.
  clock.advance(std::chrono::milliseconds(2900));
  draw(v);
  EXPECT_TRUE(drawn("copied again"));
  ASSERT_TRUE(v.toast);
  // Exactly three seconds after the last showing: the limit itself already counts as over, and the
  // draw clears the toast from the viewer.
  clock.advance(std::chrono::milliseconds(100));
  draw(v);
  EXPECT_FALSE(v.toast);
  EXPECT_FALSE(drawn("copied again"));
}

TEST_F(ViewerFrameTest, ImageOnlyDrawsNoPanelNorInfoButTheBusyBarAndToast) {
  base::ManualClock clock;
  ImageViewer v = uniform_viewer(400, 300, 20000);
  v.clock = &clock;
  v.image_only = true;
  v.busy_text = "Exporting";
  v.busy_progress = 0.4f;
  show_viewer_toast(v, "done");
  draw(v);
  // The progress of 0.4 is written as a whole percentage after the busy text.
  EXPECT_TRUE(drawn("Exporting  40%"));
  EXPECT_TRUE(drawn("done"));
  EXPECT_FALSE(drawn("1:1"));
  EXPECT_FALSE(drawn("Esc  close")) << "no info box even with info on";
  ASSERT_TRUE(v.info_shown);
  const ViewerFrame f = viewer_frame_quantities(v, canvas(), kHarmonic, 1.0f);
  // The image area reaches the right edge, which leaves the panel no width.
  EXPECT_EQ(f.xr, f.right);
  EXPECT_NE(pixel(1200, 1), under(0, 0xffe6e6e6u)) << "no panel background";
  // The first frame has to be the image-only one for this check, since a full frame would have
  // stored real widths in the buttons.
  for (const vimra::widgets::Button& b : v.controls) EXPECT_EQ(b.width, 1.0f) << "no button was placed: " << b.label;
  // The same viewer drawn in full shows the info box, so it was the mode that held it back and not
  // the info setting.
  v.image_only = false;
  draw(v);
  EXPECT_TRUE(drawn("Esc  close"));
}

}  // namespace
}  // namespace qorvat::ui
