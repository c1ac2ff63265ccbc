// The panel's plots drawn from counts made once per view of the samples: a
// count made on another thread and taken in later gives the very frame the
// inline count gives, frames of an unchanged view ask for nothing more, a new
// view or new samples ask again, and counts of samples no longer shown are
// dropped. Quarter turns and re-maps made elsewhere land as the inline ones
// do, those whose subject moved on are dropped, and the buffers a take
// replaces are kept for a worker to free.

#include <memory>
#include <thread>

#include "viewer_testing.hpp"

namespace qorvat::ui {
namespace {

using viewer_testing::FrameBench;
using viewer_testing::kHarmonic;

// Adds to the frame bench a way to read back just the two plots that depend on the counts, so a
// test can tell missing plots from a difference elsewhere in the frame.
class PanelCounts : public FrameBench {
 protected:
  // The pixels of the histogram's plot and of the chromaticity plot.
  std::vector<std::uint32_t> plots(const ImageViewer& v) const {
    // The pixels come from the frame drawn last, so a draw of the same viewer must come first.
    // Rectangles 2 and 5 are read row by row in a fixed order, which lets two results be compared
    // as plain vectors.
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
  // Copied now, because the later draws of the other viewer go to the same canvas.
  const std::vector<std::uint32_t> expected = pixels;

  ImageViewer v = viewer_testing::striped_viewer(40, 30);
  // A single frame without settling the counts: it leaves the plots undrawn and a request waiting
  // to be fetched.
  draw_once(v);
  EXPECT_NE(plots(v), expected_plots) << "nothing counted yet: the plots are not drawn";
  std::optional<ViewerCountRequest> request = viewer_count_request(v);
  ASSERT_TRUE(request);
  // Fetching the request marks it as handed out, so frames drawn while a worker is counting do not
  // start the same count twice.
  EXPECT_FALSE(viewer_count_request(v)) << "posted once";
  ViewerCounts counted;
  // The worker reads the request and not the viewer. The join makes `counted` ready to read on
  // this thread.
  std::thread worker([&] { counted = count_viewer_view(*request); });
  worker.join();
  draw_once(v);  // a frame before the tick takes the answer in
  // Drawing does not make the counts current, even when the answer already exists;
  // take_viewer_counts does.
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
  // The cases run in order on one viewer, so the changes add up, and the counts are settled after
  // each one so that the next starts from current counts. "New samples" resizes the buffer to its
  // own size: the values stay equal, yet touching the samples is enough to ask again.
  const struct {
    const char* change;
    void (*apply)(ImageViewer&);
    bool counts_again;
  } cases[] = {
      {"another frame", [](ImageViewer&) {}, false},
      {"the exposure", [](ImageViewer& x) {
         // This changes the mapped picture but not the samples beneath it, so the counts still
         // hold.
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
  // Three planes of 40 * 30 = 1200 samples each, 3600 in all. In the table above the same switch
  // of source asked for nothing, as there were no raw samples to switch to.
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
  // Counting on this thread is enough here: what makes the answer stale is that the turn comes
  // between the request and the take.
  const ViewerCounts stale = count_viewer_view(*request);
  rotate_view(v, true);  // the samples change while the count runs
  EXPECT_FALSE(take_viewer_counts(v, stale));
  // With the stale counts refused, the viewer holds none at all, and the next frame can ask for
  // the turned picture.
  EXPECT_FALSE(v.counts) << "dropped";
  draw_once(v);
  EXPECT_TRUE(viewer_count_request(v)) << "the turned picture is counted anew";
}

TEST(ViewerTurns, ATurnMadeElsewhereIsTheTurnMadeInPlace) {
  // The sides differ, so a turn that failed to swap them would show: the width goes from 5 to 3.
  // The crop is off centre, so a crop turned the wrong way would show as well.
  ImageViewer here = viewer_testing::striped_viewer(5, 3);
  here.crop = ViewerCrop{1, 0, 3, 2};
  // Copied before the turn, so both viewers start from the same picture and crop.
  ImageViewer later = here;
  rotate_view(here, true);
  TurnedView turned;
  // The request is built here, when the lambda is made, so the worker works on its own `r` and
  // does not touch `later`.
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
  // This turn is asked for one way, then the picture is turned the other way in place, so the
  // finished turn belongs to samples that are gone. The width of 3 checked below is that of the
  // in-place turn.
  TurnedView stale = turn_view_image(turn_request(v, true));
  rotate_view(v, false);
  const std::vector<std::int32_t> before = v.linear_rgb;
  EXPECT_FALSE(take_turned_view(v, std::move(stale)));
  EXPECT_EQ(v.linear_rgb, before);
  EXPECT_EQ(v.image_width, 3u);

  TurnedView turned = turn_view_image(turn_request(v, true));
  // A changed mode does not make a turn stale, because the samples it turned are still the ones
  // shown. The turn is taken in and flags that its picture needs mapping again.
  v.exposure = 2.0f;  // moved while the turn ran
  ASSERT_TRUE(take_turned_view(v, std::move(turned)));
  ASSERT_TRUE(v.remap_wanted) << "the turned picture is mapped again at the new exposure";
  // The mapping must be requested after the turn is taken in, so that it describes the turned
  // samples. The expected pixels are then mapped directly from those samples at exposure 2.
  ASSERT_TRUE(take_remapped_view(v, remap_view_image(remap_request(v))));
  EXPECT_EQ(v.display_pixels, farnu::render_display_pixels(v.linear_rgb, 2.0f, false, false, std::nullopt));
}

// A mapping made on its own thread, as the worker makes it.
RemappedView remapped_elsewhere(const ImageViewer& v) {
  RemappedView out;
  // The request is captured by value on the calling thread. `out` is a local written by the
  // worker, so the join has to come before the return.
  std::thread worker([&out, r = remap_request(v)] { out = remap_view_image(r); });
  worker.join();
  return out;
}

std::shared_ptr<const farnu::PixelOverlay> small_overlay(const ImageViewer& v) {
  // A block of 2 by 2 pixels at (1, 1) with one triple for each of its four pixels. It reaches
  // column 2 and row 2, so it fits the 5 by 3 picture as well as the larger one.
  auto o = std::make_shared<farnu::PixelOverlay>();
  o->image_width = v.image_width;
  o->x0 = 1;
  o->y0 = 1;
  o->w = 2;
  o->h = 2;
  o->triples.assign(4, {9000, 0, 30000});
  return o;
}

// A named change to a viewer's modes; the name labels failures in the loops that run through
// these.
struct ModeChange {
  const char* name;
  void (*apply)(ImageViewer&);
};

// The order matters: the test of dropped mappings picks entries 0, 2, 3 and 4 by index. The
// changes set the modes alone and leave the mapped picture as it was.
const ModeChange kModeChanges[] = {
    {"the exposure", [](ImageViewer& v) { v.exposure = 1.0f + 1.0f / 3.0f; }},
    {"a darker exposure", [](ImageViewer& v) { v.exposure = -2.0f; }},
    {"the clipping display", [](ImageViewer& v) { v.clip = !v.clip; }},
    {"the HDR curve", [](ImageViewer& v) { v.hdr = !v.hdr; }},
    {"an overlay", [](ImageViewer& v) { v.overlay = small_overlay(v); }},
};

class ViewerRemap : public FrameBench {};

TEST_F(ViewerRemap, AMappingMadeElsewhereAndTakenLaterGivesTheInlinePictureAndFrame) {
  for (const ModeChange& change : kModeChanges) {
    ImageViewer here = viewer_testing::striped_viewer(40, 30);
    change.apply(here);
    // Copied after the change but before the rebuild, so `later` has the new modes and still the
    // old picture.
    ImageViewer later = here;
    rebuild_view_image(here);
    draw(here);
    const std::vector<std::uint32_t> expected = pixels;

    const std::vector<std::uint32_t> before = later.display_pixels;
    RemappedView remapped = remapped_elsewhere(later);
    EXPECT_EQ(later.display_pixels, before) << change.name << ": nothing changes before it is taken in";
    ASSERT_TRUE(take_remapped_view(later, std::move(remapped))) << change.name;
    // Without this check a change that had no visible effect would pass the comparisons below.
    EXPECT_NE(later.display_pixels, before) << change.name << ": the picture moved";
    EXPECT_EQ(later.display_pixels, here.display_pixels) << change.name;
    EXPECT_EQ(later.thumbnail.pixels, here.thumbnail.pixels) << change.name;
    draw(later);
    EXPECT_EQ(pixels, expected) << change.name << ": the whole frame";
  }
}

TEST(ViewerRemapping, AMappingWhoseSubjectMovedOnIsDropped) {
  // Both kinds of change are covered: modes that differ from those asked for, and samples that are
  // no longer the ones mapped.
  const ModeChange moved_on[] = {
      kModeChanges[0],
      kModeChanges[2],
      kModeChanges[3],
      kModeChanges[4],
      {"new samples", [](ImageViewer& v) { v.linear_rgb.resize(v.linear_rgb.size()); }},
      {"a quarter turn", [](ImageViewer& v) { rotate_view(v, true); }},
  };
  for (const ModeChange& change : moved_on) {
    ImageViewer v = viewer_testing::striped_viewer(5, 3);
    v.exposure = 0.5f;  // what the mapping is asked for
    RemappedView stale = remapped_elsewhere(v);
    change.apply(v);
    // Taken after the change, because a quarter turn alters the picture itself; what is checked is
    // that the refused take alters nothing further.
    const std::vector<std::uint32_t> shown = v.display_pixels;
    const std::vector<std::uint32_t> thumb = v.thumbnail.pixels;
    EXPECT_FALSE(take_remapped_view(v, std::move(stale))) << change.name;
    EXPECT_EQ(v.display_pixels, shown) << change.name;
    EXPECT_EQ(v.thumbnail.pixels, thumb) << change.name;
  }
}

TEST(ViewerRemapping, TheReplacedPictureIsLeftForAWorkerAndOnlyPicturesWithSamplesAsk) {
  ImageViewer v = viewer_testing::striped_viewer(5, 3);
  // Kept as an address, since equal contents would not show whether the old buffer was moved aside
  // or copied.
  const std::uint32_t* old_pixels = v.display_pixels.data();
  v.exposure = 2.0f;
  ASSERT_TRUE(take_remapped_view(v, remapped_elsewhere(v)));
  ASSERT_FALSE(v.spent.empty());
  // The entries are type-erased, so the cast relies on the first one being the replaced picture, a
  // vector of 32-bit pixels.
  const auto* kept = static_cast<const std::vector<std::uint32_t>*>(v.spent.front().get());
  EXPECT_EQ(kept->data(), old_pixels) << "the very buffer, not yet freed";

  ask_view_remap(v);
  EXPECT_TRUE(v.remap_wanted);
  ImageViewer empty;
  ask_view_remap(empty);
  EXPECT_FALSE(empty.remap_wanted) << "no samples, nothing to map";
  // Rebuilding a viewer without samples is allowed and leaves its picture empty.
  rebuild_view_image(empty);
  EXPECT_TRUE(empty.display_pixels.empty());
}

TEST(ViewerTurnsTaken, TheReplacedFullSizeBuffersAreLeftForAWorker) {
  ImageViewer v = viewer_testing::striped_viewer(5, 3);
  // Sharing the samples keeps their buffer alive, so the comparison below is with the very same
  // object.
  const std::shared_ptr<const std::vector<std::int32_t>> old_samples = v.linear_rgb.share();
  const std::uint32_t* old_pixels = v.display_pixels.data();
  const TurnedView turned = turn_view_image(turn_request(v, true));
  // Passed as a copy, because its pixels are compared with the viewer's at the end.
  ASSERT_TRUE(take_turned_view(v, turned));
  bool samples_kept = false, pixels_kept = false;
  for (const std::shared_ptr<const void>& each : v.spent) {
    samples_kept = samples_kept || each == old_samples;
    // The samples are a vector of another type, so they must be ruled out before the cast; the &&
    // stops it from being reached for them.
    pixels_kept = pixels_kept ||
                  (each != old_samples && static_cast<const std::vector<std::uint32_t>*>(each.get())->data() == old_pixels);
  }
  EXPECT_TRUE(samples_kept) << "the old samples still held for the worker";
  EXPECT_TRUE(pixels_kept) << "the old picture still held for the worker";
  EXPECT_FALSE(v.remap_wanted) << "mapped at the modes still shown";
  EXPECT_EQ(v.display_pixels, turned.display_pixels);
}

}  // namespace
}  // namespace qorvat::ui
