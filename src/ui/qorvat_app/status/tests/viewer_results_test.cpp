// The image viewer's decodes through the program's drain: a picture opens the
// waiting viewer with its thirteen controls, a late picture for another image
// is dropped, a failure is marked and not retried, a viewer waiting on a blob
// starts decoding once the census has it, progress redraws only when it moves,
// and thousands of pictures in one run keep the viewer on one span of ids.
// The plots' counts, quarter turns and re-maps run on the seal worker and land
// on the tick; those for a closed viewer, a changed picture or an exposure
// gone by are dropped.

#include <gtest/gtest.h>

#include "attach_fixture.hpp"
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/storage/blob_census.hpp"

namespace qorvat::testing {
namespace {

// Pictures reach the viewer through decoded(), which sends on the channel a finished decode uses,
// and drain() then runs one status tick. The app's decode starter is replaced by a counter, so no
// test here starts a real decode. Plot counts, turns and re-maps do run on the seal worker.
class ViewerResults : public AttachTest {
 protected:
  void SetUp() override {
    AttachTest::SetUp();
    app->hit_ids.reserve(40);  // as init leaves the counter: some ids handed out
    // Sets loading because the drain starts a decode on each tick that finds a held blob with no
    // picture, no failure and no loading; without it the count would climb every tick. The viewer
    // is dereferenced unchecked, since the drain calls this only while one is open.
    app->ensure_viewed_attachment = [this](ui::QorvatApp& a) {
      ++ensured;
      a.conversation_screen.image_viewer->loading = true;
    };
  }
  // The returned reference points into the optional. It survives a picture being taken in, which
  // assigns over the same object, but not a reset().
  ui::ImageViewer& open(const types::Id32& hash) {
    ui::ImageViewer v;
    v.hash = hash;
    v.peer = app->contacts[kFriend].id;
    v.caption = "dune.jpg";
    v.decode_progress = std::make_shared<std::atomic<std::uint32_t>>(0);
    return app->conversation_screen.image_viewer.emplace(std::move(v));
  }
  // A null image stands for a failed decode. The drain matches results to the viewer by hash
  // alone, so a test can send one for any image.
  void decoded(const types::Id32& hash, std::optional<farnu::RenderedImage> image) {
    ASSERT_TRUE(app->worker_channels->image_viewer.tx.send({hash, std::move(image)}));
  }
  // Every pixel has the same value and every linear sample is 1000, three per pixel. Orientation 6
  // is only a label here: the pixels are not turned to match it.
  static farnu::RenderedImage picture(std::uint32_t w, std::uint32_t h) {
    farnu::RenderedImage r;
    r.display_width = r.view_width = r.rendered_width = w;
    r.display_height = r.view_height = r.rendered_height = h;
    r.display_pixels.assign(std::size_t{w} * h, 0xFF102030u);
    r.linear_rgb.assign(std::size_t{w} * h * 3, 1000);
    r.info_lines = {"Make Qorvat"};
    r.orientation = 6;
    return r;
  }
  // The flag is cleared first, so the result tells whether this tick asked for a redraw and not an
  // earlier one.
  bool drain() {
    app->needs_redraw = false;
    (void)ui::check_status_updates(*app);
    return app->needs_redraw;
  }
  int ensured = 0;
};

TEST_F(ViewerResults, APictureOpensTheViewerWithItsThumbnailAndThirteenControls) {
  ui::ImageViewer& v = open(filled(0x21));
  v.loading = true;
  v.zoom = 3.0f;  // what the state it replaces had set goes with it
  decoded(filled(0x21), picture(1024, 300));
  EXPECT_TRUE(drain());
  const ui::ImageViewer& shown = *app->conversation_screen.image_viewer;
  EXPECT_TRUE(ui::viewer_open(shown));
  EXPECT_FALSE(shown.loading);
  EXPECT_EQ(shown.hash, filled(0x21));
  EXPECT_EQ(shown.caption, "dune.jpg");
  EXPECT_EQ(shown.zoom, 0.0f) << "the first frame fits it";
  EXPECT_TRUE(shown.fit_pending);
  EXPECT_EQ(shown.rotation, 6);
  EXPECT_EQ(shown.linear_rgb.size(), 1024u * 300u * 3u);
  EXPECT_TRUE(shown.info_shown);
  EXPECT_FLOAT_EQ(shown.split, 0.21875f);
  // The longer side, 1024, is halved to 512, so the height of 300 becomes 150.
  EXPECT_EQ(shown.thumbnail.width, 512u);
  EXPECT_EQ(shown.thumbnail.height, 150u);
  EXPECT_EQ(shown.thumbnail.pixels.size(), 512u * 150u);
  EXPECT_EQ(shown.info_lines, std::vector<std::string>{"Make Qorvat"});
  const std::vector<std::string> labels = {"1:1", "Fit",   "save",  "Info",  "HDR",  "Crop",
                                           "CCW", "CW", "X Lin", "Y Lin", "Clip", "Out"};
  // The slider is a member of its own, so controls holds twelve entries and not thirteen.
  ASSERT_EQ(shown.controls.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(shown.controls[i].label, labels[i]);
    EXPECT_EQ(shown.controls[i].id, *app->viewer_control_ids + i);
  }
  EXPECT_EQ(shown.slider.id, *app->viewer_control_ids + 12) << "the slider takes the span's last id";
  // The slider's value is (exposure + 4) / 16 with no bias, so exposure 0 gives 4 / 16 = 0.25.
  EXPECT_FLOAT_EQ(shown.slider.value, 0.25f) << "exposure 0 of −4..12";
  // SetUp took 40 ids, so the span is 41 to 53: the buttons on 41 to 52 and the slider on 53.
  EXPECT_EQ(*app->viewer_control_ids, 41) << "thirteen fresh ids after those handed out";
}

TEST_F(ViewerResults, APictureForAnotherImageIsDroppedAndTheNewerLoadingStays) {
  ui::ImageViewer& v = open(filled(0x22));
  v.loading = true;
  decoded(filled(0x23), picture(4, 4));  // the image the user moved away from
  // A stale failure matters as much as a stale picture: taken in, it would mark the newer image
  // failed and end its loading.
  decoded(filled(0x23), std::nullopt);
  EXPECT_FALSE(drain());
  EXPECT_TRUE(app->conversation_screen.image_viewer->loading);
  EXPECT_FALSE(app->conversation_screen.image_viewer->has_image);
  EXPECT_FALSE(app->conversation_screen.image_viewer->failed);
  // And with no viewer open at all.
  app->conversation_screen.image_viewer.reset();
  // The hash is the one the closed viewer had, so only the check for an open viewer can drop this
  // result.
  decoded(filled(0x22), picture(4, 4));
  EXPECT_FALSE(drain());
  EXPECT_FALSE(app->conversation_screen.image_viewer);
}

TEST_F(ViewerResults, AFailedDecodeIsMarkedAndNotRetried) {
  const types::Id32 here = held_blob();
  ui::ImageViewer& v = open(here);
  v.loading = true;
  decoded(here, std::nullopt);
  EXPECT_TRUE(drain());
  EXPECT_TRUE(app->conversation_screen.image_viewer->failed);
  EXPECT_FALSE(app->conversation_screen.image_viewer->loading);
  // With loading cleared and no picture, the failed mark is all that keeps this tick from starting
  // the decode of a held blob again.
  drain();
  EXPECT_EQ(ensured, 0);
}

TEST_F(ViewerResults, AViewerWaitingOnABlobStartsDecodingWhenTheCensusHasIt) {
  const conversation::Id32 later = filled(0x24);
  open(later);
  drain();
  drain();
  EXPECT_EQ(ensured, 0) << "not here yet";
  const base::Bytes bytes = {1, 2, 3, 4, 0x24};
  ASSERT_TRUE(storage::save_blob(*app->services, blob_secret, primitives::blake3(bytes), bytes));
  // The viewer is opened again on the hash the blob was saved under, because the first one names
  // bytes that were never stored.
  open(primitives::blake3(bytes));
  // The census may not know the blob on the first tick, so ticks and worker runs alternate until
  // the starter is called.
  ASSERT_TRUE(base::testing::eventually([&] {
    drain();
    drain_worker();
    return ensured > 0;
  }));
  EXPECT_EQ(ensured, 1);
  drain();
  EXPECT_EQ(ensured, 1) << "loading: once is enough";
}

TEST_F(ViewerResults, ProgressRedrawsOncePerChange) {
  ui::ImageViewer& v = open(filled(0x25));
  v.loading = true;
  EXPECT_FALSE(drain());
  v.decode_progress->store(100);
  EXPECT_TRUE(drain());
  EXPECT_FALSE(drain()) << "unchanged";
  v.decode_progress->store(900);
  EXPECT_TRUE(drain());
  v.loading = false;
  v.decode_progress->store(1000);
  EXPECT_FALSE(drain()) << "not loading: nothing to show";
}

// With a span for each picture, 5,100 pictures would use 5,100 × 13 = 66,300 ids. The first
// picture's reservation has to serve them all.
TEST_F(ViewerResults, ThousandsOfPicturesInOneRunKeepTheViewerOnOneSpan) {
  ui::StatusCall call;
  std::optional<vimra::host::HitId> first;
  vimra::host::HitId last_after_first = 0;
  for (std::uint32_t i = 0; i < 5'100; ++i) {
    // The cast wraps, so hashes repeat every 256 rounds. That is harmless, as each round opens a
    // new viewer and sends the result for that same hash.
    const types::Id32 hash = filled(static_cast<std::uint8_t>(i));
    open(hash).loading = true;
    decoded(hash, picture(2, 2));
    ui::take_viewer_results(*app, call);
    ASSERT_TRUE(app->conversation_screen.image_viewer->has_image) << i;
    if (!first) {
      first = app->conversation_screen.image_viewer->controls.front().id;
      last_after_first = app->hit_ids.last();
    }
    ASSERT_EQ(app->conversation_screen.image_viewer->controls.front().id, *first) << i;
  }
  EXPECT_EQ(app->hit_ids.last(), last_after_first) << "no id was taken after the first picture";
  EXPECT_EQ(app->hit_ids.next(), last_after_first + 1) << "the counter lives on";
}

// The view a 64 × 48 picture shows at 1:1 in the window's top left corner,
// as a frame of it names what it needs counted.
ui::ViewerCountsKey view_of(const ui::ImageViewer& v) {
  ui::ViewerCountsKey k;
  // The ids of the sample buffers tie the key to one picture, and the other fields describe the
  // view of it. Fields not set here keep their defaults.
  k.linear = v.linear_rgb.id();
  k.raw = v.raw_samples.id();
  k.xr = 64;
  k.bottom = 48;
  k.s = 1.0f;
  k.plot_width = 60;
  k.plot_height = 51;
  return k;
}

TEST_F(ViewerResults, ThePlotsAreCountedOnTheWorkerAndTakenInOnTheTick) {
  open(filled(0x31)).loading = true;
  decoded(filled(0x31), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  // A drawn frame would set this; here it is set by hand because the test draws none.
  v.counts_wanted = view_of(v);
  ui::post_viewer_work(*app);
  EXPECT_EQ(v.counts_posted, v.counts_wanted);
  ui::post_viewer_work(*app);  // a second frame of the same view posts nothing more
  drain_worker();
  EXPECT_TRUE(drain()) << "the counts the frame wanted: a redraw";
  ASSERT_TRUE(v.counts);
  EXPECT_EQ(v.counts->key, *v.counts_wanted);
  EXPECT_FALSE(v.counts_posted);
  std::uint64_t counted = 0;
  for (const std::uint32_t bin : v.counts->histogram) counted += bin;
  // The whole picture is in view, so the bins add up to 64 × 48 × 3 = 9,216.
  EXPECT_EQ(counted, 64u * 48u * 3u) << "every pixel on screen, three channels";
  EXPECT_EQ(v.counts->plot.size(), 60u * 51u);
  EXPECT_TRUE(ui::viewer_counts_current(v));
  EXPECT_FALSE(drain()) << "nothing more came";
}

TEST_F(ViewerResults, CountsForAViewerThatClosedOrChangedItsPictureAreDropped) {
  open(filled(0x32)).loading = true;
  decoded(filled(0x32), picture(64, 48));
  ASSERT_TRUE(drain());
  app->conversation_screen.image_viewer->counts_wanted = view_of(*app->conversation_screen.image_viewer);
  ui::post_viewer_work(*app);
  // The reset has to come before drain_worker(), so that the counts come back to an app with no
  // viewer.
  app->conversation_screen.image_viewer.reset();  // closed while the worker counts
  drain_worker();
  EXPECT_FALSE(drain());

  open(filled(0x33)).loading = true;
  decoded(filled(0x33), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  EXPECT_FALSE(v.counts) << "a new viewer hears nothing of the closed one";
  v.counts_wanted = view_of(v);
  ui::post_viewer_work(*app);
  // rotate_view turns the picture at once on this thread, unlike ask_quarter_turn, so the counts
  // under way belong to samples the viewer no longer shows.
  ui::rotate_view(v, true);  // the picture changes while the worker counts
  drain_worker();
  EXPECT_FALSE(drain());
  EXPECT_FALSE(v.counts);
}

TEST_F(ViewerResults, AQuarterTurnRunsOnTheWorkerAndLandsOnTheTick) {
  open(filled(0x34)).loading = true;
  decoded(filled(0x34), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  ASSERT_EQ(v.rotation, 6);
  ui::ask_quarter_turn(v, true);
  ui::ask_quarter_turn(v, true);
  ui::post_viewer_work(*app);
  EXPECT_TRUE(v.turn_posted);
  // Two turns were asked for; posting took the first off the queue and the second waits for it to
  // land.
  EXPECT_EQ(v.turns_queued.size(), 1u) << "one turn at a time";
  EXPECT_EQ(v.image_width, 64u) << "the UI thread does not turn it";
  // Nothing in this loop posts the second turn, so the tick that takes in the first must also post
  // the next.
  ASSERT_TRUE(base::testing::eventually([&] {
    drain_worker();
    drain();
    return v.turns_queued.empty() && !v.turn_posted;
  }));
  // The size goes 64 × 48, 48 × 64 and back, so it would look the same with no turn at all. The
  // rotation tells them apart: in Exif terms 6 becomes 3, then 8.
  EXPECT_EQ(v.image_width, 64u) << "two quarter turns";
  EXPECT_EQ(v.image_height, 48u);
  EXPECT_EQ(v.rotation, 8) << "6 turned twice clockwise";
}

// The picture as the viewer maps it at `exposure` and its other modes as they are.
std::vector<std::uint32_t> mapped_at(const ui::ImageViewer& v, float exposure) {
  // Maps straight from the linear samples on the calling thread, which gives the tests an expected
  // picture that owes nothing to the worker's round trip.
  return farnu::render_display_pixels(v.linear_rgb, exposure, v.clip, v.hdr, std::nullopt);
}

TEST_F(ViewerResults, AReMapRunsOnTheWorkerAndLandsOnTheTick) {
  open(filled(0x35)).loading = true;
  decoded(filled(0x35), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  const std::vector<std::uint32_t> before = v.display_pixels;
  // Holding the worker keeps the posted job from finishing, so the state between posting and
  // landing can be checked without a race.
  hold_worker();
  v.exposure = 2.0f;
  // Copied after the exposure is set and before the re-map is asked for, so rebuilding the copy
  // here yields the pixels and thumbnail the worker should deliver.
  ui::ImageViewer mapped_here = v;
  ui::rebuild_view_image(mapped_here);
  ui::ask_view_remap(v);
  ui::post_viewer_work(*app);
  EXPECT_TRUE(v.remap_posted);
  EXPECT_EQ(v.display_pixels, before) << "the UI thread does not map it";
  release_hold();
  EXPECT_TRUE(drain()) << "the mapped picture: a redraw";
  EXPECT_FALSE(v.remap_posted);
  EXPECT_EQ(v.display_pixels, mapped_here.display_pixels);
  EXPECT_EQ(v.display_pixels, mapped_at(v, 2.0f));
  EXPECT_EQ(v.thumbnail.pixels, mapped_here.thumbnail.pixels);
  EXPECT_TRUE(v.spent.empty()) << "the replaced picture went to the worker";
  drain_worker();
  EXPECT_FALSE(drain()) << "nothing more came";
}

TEST_F(ViewerResults, AReMapForAnExposureMovedOnIsDroppedAndTheLatestLands) {
  open(filled(0x36)).loading = true;
  decoded(filled(0x36), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  const std::vector<std::uint32_t> before = v.display_pixels;
  hold_worker();
  v.exposure = 2.0f;
  ui::ask_view_remap(v);
  ui::post_viewer_work(*app);
  // The job under way was posted for 2.0. When it lands the viewer stands at 3.0, and that
  // mismatch is what drops it.
  v.exposure = 3.0f;  // the drag goes on while the worker maps
  ui::ask_view_remap(v);
  ui::post_viewer_work(*app);
  EXPECT_TRUE(v.remap_wanted) << "one re-map at a time: the latest waits";
  release_hold();
  // One tick both drops the old result and posts the waiting re-map, and neither calls for a
  // redraw.
  EXPECT_FALSE(drain()) << "the older exposure's picture is dropped";
  EXPECT_EQ(v.display_pixels, before);
  EXPECT_TRUE(v.remap_posted) << "the latest exposure is posted";
  drain_worker();
  EXPECT_TRUE(drain());
  EXPECT_EQ(v.display_pixels, mapped_at(v, 3.0f));
  EXPECT_FALSE(v.remap_wanted || v.remap_posted);
}

TEST_F(ViewerResults, AReMapForAViewerThatClosedOrChangedItsPictureIsDropped) {
  open(filled(0x37)).loading = true;
  decoded(filled(0x37), picture(64, 48));
  ASSERT_TRUE(drain());
  hold_worker();
  app->conversation_screen.image_viewer->exposure = 2.0f;
  ui::ask_view_remap(*app->conversation_screen.image_viewer);
  ui::post_viewer_work(*app);
  app->conversation_screen.image_viewer.reset();  // closed while the worker maps
  release_hold();
  EXPECT_FALSE(drain());

  open(filled(0x38)).loading = true;
  decoded(filled(0x38), picture(64, 48));
  ASSERT_TRUE(drain());
  ui::ImageViewer& v = *app->conversation_screen.image_viewer;
  // A re-map at exposure 2 that slipped through from the closed viewer would have replaced these
  // untouched pixels.
  EXPECT_EQ(v.display_pixels, picture(64, 48).display_pixels) << "a new viewer hears nothing of the closed one";
  hold_worker();
  v.exposure = 2.0f;
  ui::ask_view_remap(v);
  ui::post_viewer_work(*app);
  ui::rotate_view(v, true);  // the picture changes while the worker maps
  // The buffer's address is kept rather than its contents, so even a replacement with equal pixels
  // would be noticed.
  const std::uint32_t* turned = v.display_pixels.data();
  release_hold();
  EXPECT_FALSE(drain());
  EXPECT_EQ(v.image_width, 48u);
  EXPECT_EQ(v.display_pixels.data(), turned) << "the turned picture stays";
}

TEST(ViewerThumbnail, TheLongerSideIsAtMost512AndNeverEnlarged) {
  const ui::ViewerPicture tall{300, 2048, std::vector<std::uint32_t>(300 * 2048, 5)};
  const ui::ViewerPicture thumb = ui::downscale_to_512(tall);
  // The height shrinks from 2048 to 512, a quarter, and 300 / 4 = 75.
  EXPECT_EQ(thumb.width, 75u);
  EXPECT_EQ(thumb.height, 512u);
  EXPECT_EQ(thumb.pixels.size(), 75u * 512u);
  const ui::ViewerPicture small{3, 2, {1, 2, 3, 4, 5, 6}};
  EXPECT_EQ(ui::downscale_to_512(small).pixels, small.pixels);
  // An empty picture has no longer side to scale by and must come back empty.
  EXPECT_EQ(ui::downscale_to_512(ui::ViewerPicture{}).pixels.size(), 0u);
}

}  // namespace
}  // namespace qorvat::testing
