// The panel's plots drawn from counts made once per view of the samples: a
// count made on another thread and taken in later gives the very frame the
// inline count gives, frames of an unchanged view ask for nothing more, a new
// view or new samples ask again, and counts of samples no longer shown are
// dropped.

#include <thread>

#include "viewer_testing.hpp"

namespace qorvat::ui {
namespace {

using viewer_testing::FrameBench;
using viewer_testing::kHarmonic;

class PanelCounts : public FrameBench {
 protected:
  // The pixels of the histogram's plot and of the chromaticity plot.
  std::vector<std::uint32_t> plots(const ImageViewer& v) const {
    const std::array<PanelRect, 6> r = layout_viewer_panel(v, kHarmonic, 1.0f);
    std::vector<std::uint32_t> out;
    for (const PanelRect& rect : {r[2], r[5]}) {
      for (std::uint64_t y = rect.y; y < rect.y + rect.height; ++y) {
        for (std::uint64_t x = rect.x; x < rect.x + rect.width; ++x) out.push_back(pixel(x, y));
      }
    }
    return out;
  }
};

TEST_F(PanelCounts, CountsMadeElsewhereAndTakenLaterGiveTheSameFrame) {
  ImageViewer inline_counted = viewer_testing::striped_viewer(40, 30);
  draw(inline_counted);  // counted in place, then drawn again
  const std::vector<std::uint32_t> expected_plots = plots(inline_counted);
  const std::vector<std::uint32_t> expected = pixels;

  ImageViewer v = viewer_testing::striped_viewer(40, 30);
  draw_once(v);
  EXPECT_NE(plots(v), expected_plots) << "nothing counted yet: the plots are not drawn";
  std::optional<ViewerCountRequest> request = viewer_count_request(v);
  ASSERT_TRUE(request);
  EXPECT_FALSE(viewer_count_request(v)) << "posted once";
  ViewerCounts counted;
  std::thread worker([&] { counted = count_viewer_view(*request); });
  worker.join();
  draw_once(v);  // a frame before the tick takes the answer in
  EXPECT_FALSE(viewer_counts_current(v));
  EXPECT_TRUE(take_viewer_counts(v, std::move(counted)));
  EXPECT_TRUE(viewer_counts_current(v));
  draw_once(v);
  EXPECT_EQ(plots(v), expected_plots);
  EXPECT_EQ(pixels, expected) << "the whole frame";
}

TEST_F(PanelCounts, OnlyANewViewOrNewSamplesCountAgain) {
  ImageViewer v = viewer_testing::striped_viewer(40, 30);
  draw(v);
  ASSERT_TRUE(viewer_counts_current(v));
  const struct {
    const char* change;
    void (*apply)(ImageViewer&);
    bool counts_again;
  } cases[] = {
      {"another frame", [](ImageViewer&) {}, false},
      {"the exposure", [](ImageViewer& x) {
         x.exposure = 1.5f;
         rebuild_view_image(x);
       }, false},
      {"the info box", [](ImageViewer& x) { x.info_shown = !x.info_shown; }, false},
      {"a pan", [](ImageViewer& x) { x.pan_x += 0.1f; }, true},
      {"a zoom", [](ImageViewer& x) { x.zoom *= 2.0f; }, true},
      {"the histogram's source", [](ImageViewer& x) { x.plot_raw = !x.plot_raw; }, false},
      {"new samples", [](ImageViewer& x) { x.linear_rgb.resize(x.linear_rgb.size()); }, true},
      {"a quarter turn", [](ImageViewer& x) { rotate_view(x, true); }, true},
  };
  for (const auto& c : cases) {
    c.apply(v);
    draw_once(v);
    EXPECT_EQ(viewer_count_request(v).has_value(), c.counts_again) << c.change;
    (void)settle_viewer_counts(v);
  }
  // Raw samples make the source count: the key follows it.
  v.raw_samples.assign(std::size_t{v.image_width} * v.image_height * 3, 100);
  v.plane_stride = std::size_t{v.image_width} * v.image_height;
  v.source_width = v.image_width;
  draw(v);
  v.plot_raw = !v.plot_raw;
  draw_once(v);
  EXPECT_TRUE(viewer_count_request(v)) << "raw samples now: the source changes the counts";
}

TEST_F(PanelCounts, CountsOfSamplesNoLongerShownAreDropped) {
  ImageViewer v = viewer_testing::striped_viewer(40, 30);
  draw_once(v);
  std::optional<ViewerCountRequest> request = viewer_count_request(v);
  ASSERT_TRUE(request);
  const ViewerCounts stale = count_viewer_view(*request);
  rotate_view(v, true);  // the samples change while the count runs
  EXPECT_FALSE(take_viewer_counts(v, stale));
  EXPECT_FALSE(v.counts) << "dropped";
  draw_once(v);
  EXPECT_TRUE(viewer_count_request(v)) << "the turned picture is counted anew";
}

TEST(ViewerTurns, ATurnMadeElsewhereIsTheTurnMadeInPlace) {
  ImageViewer here = viewer_testing::striped_viewer(5, 3);
  here.crop = ViewerCrop{1, 0, 3, 2};
  ImageViewer later = here;
  rotate_view(here, true);
  TurnedView turned;
  std::thread worker([&, r = turn_request(later, true)] { turned = turn_view_image(r); });
  worker.join();
  EXPECT_EQ(later.image_width, 5u) << "nothing changes before the turn is taken in";
  ASSERT_TRUE(take_turned_view(later, std::move(turned)));
  EXPECT_EQ(later.linear_rgb, here.linear_rgb.get());
  EXPECT_EQ(later.display_pixels, here.display_pixels);
  EXPECT_EQ(later.thumbnail.pixels, here.thumbnail.pixels);
  EXPECT_EQ(later.crop, here.crop);
  EXPECT_EQ(later.rotation, here.rotation);
  EXPECT_EQ(later.image_width, 3u);
  EXPECT_EQ(later.zoom, here.zoom);
}

TEST(ViewerTurns, ATurnOfSamplesNoLongerShownIsDroppedAndModesMovedSinceAreApplied) {
  ImageViewer v = viewer_testing::striped_viewer(5, 3);
  TurnedView stale = turn_view_image(turn_request(v, true));
  rotate_view(v, false);
  const std::vector<std::int32_t> before = v.linear_rgb;
  EXPECT_FALSE(take_turned_view(v, std::move(stale)));
  EXPECT_EQ(v.linear_rgb, before);
  EXPECT_EQ(v.image_width, 3u);

  TurnedView turned = turn_view_image(turn_request(v, true));
  v.exposure = 2.0f;  // moved while the turn ran
  ASSERT_TRUE(take_turned_view(v, std::move(turned)));
  EXPECT_EQ(v.display_pixels, farnu::render_display_pixels(v.linear_rgb, 2.0f, false, false, std::nullopt));
}

}  // namespace
}  // namespace qorvat::ui
