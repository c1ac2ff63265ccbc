// The image viewer's state operations: the thumbnail's size and sampling, the
// orientation codes of a quarter turn, the turn of pixels, crop and document
// (a shared document left alone), the fit with and without a crop, the panel
// layout and the toast's wake.

#include <gtest/gtest.h>

#include <future>

#include "farnu/render_rgb.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"

namespace qorvat::ui {
namespace {

// A viewer of W × H whose linear pixel (x, y) is (x, y, 7) scaled into 0..65535.
ImageViewer state_test_viewer(std::uint32_t w, std::uint32_t h) {
  // The thumbnail is left unfilled here, so a test that finds one after an operation knows the
  // operation made it. With 1000 a step, x and y up to 65 stay within 65535.
  ImageViewer v;
  v.image_width = w;
  v.image_height = h;
  v.has_image = true;
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      // Rows run in the outer loop, so pixel (x, y) starts at index (y·w + x)·3, the place
      // state_test_linear_at reads. No two pixels are equal, so a misplaced one shows.
      v.linear_rgb.insert(v.linear_rgb.end(), {static_cast<std::int32_t>(1000 * x), static_cast<std::int32_t>(1000 * y), 7});
    }
  }
  v.display_pixels = farnu::render_display_pixels(v.linear_rgb, 0.0f, false, false, std::nullopt);
  v.rendered_width = v.view_width = w;
  v.rendered_height = v.view_height = h;
  return v;
}

std::array<std::int32_t, 3> state_test_linear_at(const ImageViewer& v, std::uint64_t x, std::uint64_t y) {
  // The width is the viewer's present one: after a 3 × 2 image is turned, pixel (0, 2) starts at
  // (2·2 + 0)·3 = 12.
  const std::size_t k = (y * v.image_width + x) * 3;
  return {v.linear_rgb[k], v.linear_rgb[k + 1], v.linear_rgb[k + 2]};
}

TEST(ViewerState, TheThumbnailKeepsTheLongerSideWithin512) {
  struct Case {
    std::uint64_t w, h, tw, th;
  };
  // 4000·512/6000 = 341.33 is cut to 341. A picture already within 512 is not enlarged, a side
  // that would shrink to 0 is kept at 1, and an input without pixels gives an empty thumbnail.
  for (const Case c : {Case{6000, 4000, 512, 341}, Case{300, 200, 300, 200}, Case{1, 5000, 1, 512},
                       Case{5000, 1, 512, 1}, Case{0, 10, 0, 0}}) {
    const std::vector<std::uint32_t> pixels(c.w * c.h, 0xff000000u);
    const ViewerPicture t = downscale_to_512(pixels, c.w, c.h);
    EXPECT_EQ(t.width, c.tw) << c.w << "x" << c.h;
    EXPECT_EQ(t.height, c.th) << c.w << "x" << c.h;
    EXPECT_EQ(t.pixels.size(), c.tw * c.th);
  }
  // Each thumbnail pixel is the input pixel at (x·w/nw, y·h/nh).
  std::vector<std::uint32_t> pixels(1024 * 3);
  // Each pixel holds its own index, so a thumbnail value names the input pixel it was taken from.
  // For 1024 × 3 the result is 512 × 1, and column 511 reads 511·1024/512 = 1022.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint32_t>(i);
  const ViewerPicture t = downscale_to_512(pixels, 1024, 3);
  ASSERT_EQ(t.width, 512u);
  ASSERT_EQ(t.height, 1u);
  EXPECT_EQ(t.pixels[0], 0u);
  EXPECT_EQ(t.pixels[1], 2u);
  EXPECT_EQ(t.pixels[511], 1022u);
}

TEST(ViewerState, AQuarterTurnMovesTheOrientationCode) {
  struct Case {
    std::uint16_t from;
    bool clockwise;
    std::uint16_t to;
  };
  // A clockwise turn and a counterclockwise one undo each other (1 to 6, 6 to 1), and the mirrored
  // code 2 goes to the mirrored 7. Codes outside 1..8 are still accepted: 0 turns as 1 does, 9 as
  // 8 does.
  for (const Case c : {Case{1, true, 6}, Case{1, false, 8}, Case{6, true, 3}, Case{6, false, 1}, Case{2, true, 7},
                       Case{0, true, 6}, Case{9, true, turned_orientation(8, true)}}) {
    EXPECT_EQ(turned_orientation(c.from, c.clockwise), c.to) << c.from << (c.clockwise ? " cw" : " ccw");
  }
}

TEST(ViewerState, TurningMovesTheCornerPixelAndTheCrop) {
  for (const bool clockwise : {true, false}) {
    // The sides differ so that their exchange is visible in every size checked below.
    ImageViewer v = state_test_viewer(3, 2);
    const auto corner = state_test_linear_at(v, 0, 0);
    rotate_view(v, clockwise);
    ASSERT_EQ(v.image_width, 2u);
    ASSERT_EQ(v.image_height, 3u);
    // Clockwise, the top-left pixel goes to the top right, (h − 1, 0) = (1, 0); counterclockwise
    // it goes to the bottom left, (0, w − 1) = (0, 2).
    EXPECT_EQ(state_test_linear_at(v, clockwise ? 1 : 0, clockwise ? 0 : 2), corner) << clockwise;
    EXPECT_EQ(v.rotation, clockwise ? 6 : 8);
    EXPECT_EQ(v.display_pixels.size(), 6u);
    EXPECT_EQ(v.thumbnail.width, 2u);
    EXPECT_EQ(v.view_width, 2u);
    EXPECT_EQ(v.rendered_height, 3u);
    EXPECT_GT(v.zoom, 0.0f) << "the turn fits the view";
  }
  for (const bool clockwise : {true, false}) {
    ImageViewer v = state_test_viewer(4, 2);
    v.crop = ViewerCrop{1, 0, 3, 1};
    rotate_view(v, clockwise);
    // The crop is left, top, right, bottom. Clockwise on 4 × 2 it becomes (h − bottom, left, h −
    // top, right) = (1, 1, 2, 3); counterclockwise (top, w − right, bottom, w − left) = (0, 1, 1,
    // 3).
    EXPECT_EQ(*v.crop, clockwise ? (ViewerCrop{1, 1, 2, 3}) : (ViewerCrop{0, 1, 1, 3}));
  }
}

TEST(ViewerState, FourTurnsRestoreTheImageAndLeaveAnOrientationStepWhileASharedDocumentStays) {
  std::vector<float> rgb;
  for (int i = 0; i < 5 * 3; ++i) rgb.insert(rgb.end(), {0.1f * static_cast<float>(i % 7), 0.5f, 0.25f});
  auto rendered = farnu::render_decoded_picture(rgb, 5, 3, "p.png", 100);
  ASSERT_TRUE(rendered) << rendered.error();
  ImageViewer v = viewer_from_rendered(std::move(*rendered));
  ASSERT_TRUE(v.document);
  ASSERT_FALSE(farnu::view_step_params(*v.document, "orientation"));
  // This second owner means the turn must write its orientation step to a copy, or the holder
  // would see its document change.
  const std::shared_ptr<const qxd::VisualDocument> held = v.document;  // as an export holds it
  const std::vector<std::int32_t> before = v.linear_rgb;
  rotate_view(v, true);
  EXPECT_EQ(v.rotation, 6);
  const auto step = farnu::view_step_params(*v.document, "orientation");
  ASSERT_TRUE(step);
  EXPECT_EQ(std::vector<float>(step->begin(), step->end()), std::vector<float>{6.0f});
  EXPECT_FALSE(farnu::view_step_params(*held, "orientation")) << "the shared document is not changed";
  // Three more turns complete the circle, 6 to 3 to 8 to 1. Turning just moves pixels, so the
  // linear values must come back exactly, and the step stays in the document with code 1 instead
  // of being removed.
  for (int i = 0; i < 3; ++i) rotate_view(v, true);
  EXPECT_EQ(v.linear_rgb, before);
  EXPECT_EQ(v.image_width, 5u);
  EXPECT_EQ(v.rotation, 1);
  const auto last = farnu::view_step_params(*v.document, "orientation");
  ASSERT_TRUE(last);
  EXPECT_EQ(std::vector<float>(last->begin(), last->end()), std::vector<float>{1.0f});
}

TEST(ViewerState, AnEmptyImageIsNeitherTurnedNorFitted) {
  ImageViewer v;
  // A value set by hand, which a fit would overwrite; it shows that neither call touched the zoom.
  v.zoom = 0.5f;
  rotate_view(v, true);
  fit_view(v);
  EXPECT_EQ(v.rotation, 1);
  EXPECT_EQ(v.zoom, 0.5f);
}

TEST(ViewerState, FittingFillsTheImageAreaOrTheCrop) {
  ImageViewer v;
  v.width = 1280;  // an image area of 1000 × 1000 beside the panel
  v.height = 1000;
  v.image_width = 4000;
  v.image_height = 1000;
  fit_view(v);
  // The width is the tighter side: 1000/4000 = 0.25, against 1000/1000 = 1 for the height. The
  // factor 0.984375 leaves a small margin around the picture.
  EXPECT_FLOAT_EQ(view_geometry(v).s, 0.25f * 0.984375f);
  EXPECT_FLOAT_EQ(v.pan_x, 0.5f);
  EXPECT_FLOAT_EQ(v.pan_y, 0.5f);
  v.crop = ViewerCrop{1000, 0, 2000, 1000};
  fit_view(v);
  EXPECT_FLOAT_EQ(view_geometry(v).s, 0.984375f);
  // The pan is the centre of the crop as a fraction of the whole image: (1000 + 2000)/2/4000 =
  // 0.375.
  EXPECT_FLOAT_EQ(v.pan_x, 0.375f);
  EXPECT_FLOAT_EQ(v.pan_y, 0.5f);
  v.crop = ViewerCrop{10, 10, 10, 10};  // a crop of no size counts its sides as 1
  fit_view(v);
  EXPECT_FLOAT_EQ(view_geometry(v).s, 0.984375f * 1000.0f);
}

TEST(ViewerState, ThePanelStacksItsSixRectangles) {
  ImageViewer v;  // 1280 × 800, an image area of 1000 wide
  v.image_width = 400;
  v.image_height = 300;
  // The first height keeps the image's proportions, 263·300/400 = 197.25 cut to 197. The next tops
  // follow after a gap of p, as 8 + 197 + 8 = 213, but the fifth rectangle is empty and adds no
  // gap, so the sixth starts at 420 too.
  const std::array<PanelRect, 6> r = layout_viewer_panel(v, 1000.0f, 1.0f);
  // p = 8, u = 16; the panel starts at 1000 + 8 + 1 and is 1280 − 1017 wide.
  const std::array<PanelRect, 6> want = {{{1009, 8, 263, 197},
                                          {1009, 213, 263, 36},
                                          {1009, 257, 263, 131},
                                          {1009, 396, 263, 16},
                                          {1009, 420, 263, 0},
                                          {1009, 420, 263, 263}}};
  for (std::size_t i = 0; i < r.size(); ++i) EXPECT_EQ(r[i], want[i]) << "r" << i;
  // Without an image width there is no proportion to work from, and the first two rectangles close
  // up.
  v.image_width = 0;
  const auto empty = layout_viewer_panel(v, 1000.0f, 1.0f);
  EXPECT_EQ(empty[0].height, 0u);
  EXPECT_EQ(empty[1].height, 0u);
}

TEST(ViewerState, RebuildingMapsTheExposureAndRefillsTheThumbnail) {
  ImageViewer v = state_test_viewer(3, 2);
  // Filled with the neutral picture first, so a thumbnail left stale by the rebuild would differ
  // from the new pixels.
  v.thumbnail = downscale_to_512(v.display_pixels, 3, 2);
  const std::vector<std::uint32_t> neutral = v.display_pixels;
  v.exposure = 2.0f;
  rebuild_view_image(v);
  EXPECT_EQ(v.display_pixels, farnu::render_display_pixels(v.linear_rgb, 2.0f, false, false, std::nullopt));
  EXPECT_NE(v.display_pixels, neutral);
  // A 3 × 2 picture is within 512, so its thumbnail is the display pixels unchanged.
  EXPECT_EQ(v.thumbnail.pixels, v.display_pixels);
}

TEST(ViewerState, AToastWithAWakeBringsTheExpiredEvent) {
  base::ManualClock clock;
  ImageViewer v;
  v.clock = &clock;
  std::promise<ViewerEvent> told;
  // A promise takes one value, so a second wake would throw.
  v.wake = std::make_shared<const std::function<void(const ViewerEvent&)>>(
      [&told](const ViewerEvent& e) { told.set_value(e); });
  const base::Clock::Monotonic start = clock.monotonic_now();
  show_viewer_toast(v, "copied");
  EXPECT_EQ(v.toast, "copied");
  EXPECT_EQ(v.toast_since, start);
  // Waits until the wake has run, so the clock's slept time is read after the toast's wait.
  const ViewerEvent e = told.get_future().get();
  EXPECT_TRUE(std::holds_alternative<ViewerToastExpired>(e));
  // The float nearest to 3.1 seconds, 3.0999999046, in whole nanoseconds.
  EXPECT_EQ(clock.slept(), std::chrono::nanoseconds(3'099'999'905));
}

TEST(ViewerState, TheWidgetRefsFollowTheButtonsOrder) {
  ImageViewer v;
  EXPECT_TRUE(viewer_widget_refs(v).empty());
  for (std::size_t i = 0; i < viewer_slot::kCount; ++i) v.controls.emplace_back(static_cast<vimra::host::HitId>(50 + i));
  const auto refs = viewer_widget_refs(v);
  ASSERT_EQ(refs.size(), 12u);
  // Addresses are compared, so the references must lead to the viewer's own controls and not to
  // copies.
  for (std::size_t i = 0; i < refs.size(); ++i) EXPECT_EQ(&refs[i].get(), &v.controls[i]);
}

}  // namespace
}  // namespace qorvat::ui
