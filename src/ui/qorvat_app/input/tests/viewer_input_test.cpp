// The image viewer's input: exposure steps, Escape, the split line, stepping
// through the conversation's images, and the buttons the dispatcher keeps.

#include "base/testing/bytes.hpp"
#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using Hash = std::array<std::uint8_t, 32>;
using base::testing::filled;

TEST(ViewerExposure, ThreeStepsMakeOneStopWithinItsRange) {
  ImageViewer v;
  v.linear_rgb = std::vector<std::int32_t>(3, 1000);
  v.exposure_bias = 0.5f;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(step_exposure(v, 1, kExposureStep));
  EXPECT_FLOAT_EQ(v.exposure, 1.0f);
  for (int i = 0; i < 60; ++i) (void)step_exposure(v, 1, kExposureStep);
  EXPECT_EQ(v.exposure + v.exposure_bias, kExposureMax);
  EXPECT_EQ(v.slider.value, 1.0f);
  EXPECT_FALSE(step_exposure(v, 1, kExposureStep)) << "at the end: nothing to map again";
  // The whole range is 16 stops, 48 steps, so 80 are sure to reach the lower end.
  for (int i = 0; i < 80; ++i) (void)step_exposure(v, 1, -kExposureStep);
  EXPECT_EQ(v.exposure + v.exposure_bias, kExposureMin);
  EXPECT_EQ(v.slider.value, 0.0f);
  // A direction of 0 resets. The slider shows the sum, so it lands at (0 + 0.5 + 4) / 16 and not
  // at a quarter.
  EXPECT_TRUE(step_exposure(v, 0, 0.0f));
  EXPECT_EQ(v.exposure, 0.0f) << "reset: exposure 0, the bias stays";
  EXPECT_FLOAT_EQ(v.slider.value, 4.5f / 16.0f);
  v.exposure = 0.1f;  // where the slider left it
  // The steps count from where the slider left the exposure and do not pull it to a multiple of a
  // third.
  for (int i = 0; i < 3; ++i) (void)step_exposure(v, 1, kExposureStep);
  EXPECT_NEAR(v.exposure, 1.1f, 1e-5f);
  ImageViewer empty;
  EXPECT_FALSE(step_exposure(empty, 1, kExposureStep)) << "no samples: the exposure stays";
  EXPECT_EQ(empty.exposure, 0.0f);
}

TEST(ViewerSplit, TheDraggedSplitStopsAtAnEighthAndAHalf) {
  ImageViewer v;
  v.left = 100;
  v.width = 800;
  // The split is 1 − (x − 100) / 800: x = 700 gives 0.25, x = 100 gives 1 and is cut to 0.5, x =
  // 900 gives 0 and is raised to 0.125.
  const struct {
    float x, split;
  } cases[] = {{100, 0.5f}, {-500, 0.5f}, {900, 0.125f}, {5000, 0.125f}, {700, 0.25f}};
  for (const auto& c : cases) {
    drag_split(v, c.x);
    EXPECT_FLOAT_EQ(v.split, c.split) << c.x;
  }
}

// Fixture for tests that also walk the conversation's rows. `held` plays the store of blobs on
// this device, and the viewer's picture is filled in by hand.
class ViewerInput : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
    // ImageRowWalk tests the lowest bit of this answer. The lambda looks in `held` at each call,
    // so blobs added after SetUp count too.
    app->conversation_screen.seams.blob_state = [this](const Hash& h) -> std::uint8_t { return held.contains(h) ? 1 : 0; };
  }
  // A picture row whose blob is here.
  void picture(std::int64_t ts, std::uint8_t byte, std::uint8_t kind = 1) {
    MessageRow& r = add_row(kFriend, ts, false, "");
    r.file = conversation::RowFile{0, filled(byte), 10, "p" + std::to_string(byte), std::nullopt};
    // The walk takes kinds 1 and 2; a row also needs a file and an attachment, or it is passed
    // over.
    r.attachment = conversation::RowAttachment{kind, std::nullopt, std::nullopt, std::nullopt};
    held.insert(filled(byte));
  }
  void open(std::uint8_t byte) {
    open_image_viewer(*app, kFriend, conversation::RowFile{0, filled(byte), 10, "p", std::nullopt});
    ImageViewer& v = *app->conversation_screen.image_viewer;
    v.left = 0;
    v.top = 100;
    v.width = 800;
    v.height = 600;
    v.has_image = true;
    v.image_width = 400;
    v.image_height = 300;
    v.linear_rgb = std::vector<std::int32_t>(400 * 300 * 3, 1000);
    v.display_pixels.assign(400 * 300, 0xff808080u);
    v.split = 0.25f;
    fit_view(v);
  }
  ImageViewer& viewer() { return *app->conversation_screen.image_viewer; }
  host::HostRequest key_char(const char* c) {
    return app->on_chrome_event(ce::Key{host::KeyEvent::character(c)}, ctx);
  }
  host::HostRequest key_named(host::NamedKey n) { return app->on_chrome_event(ce::Key{host::KeyEvent::named(n)}, ctx); }
  std::set<Hash> held;
};

// The first Escape finds image_only set and only takes that back; the second finds it clear and
// closes the viewer.
TEST_F(ViewerInput, PlusThriceIsOneStopAndEscapeLeavesImageOnlyThenCloses) {
  open(1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(key_char("+"), host::request::kNothing);
  EXPECT_FLOAT_EQ(viewer().exposure, 1.0f);
  EXPECT_EQ(key_char("-"), host::request::kNothing);
  EXPECT_NEAR(viewer().exposure, 2.0f / 3.0f, 1e-6f);
  (void)key_char("f");
  EXPECT_TRUE(viewer().image_only);
  (void)key_named(host::NamedKey::escape);
  ASSERT_TRUE(app->conversation_screen.image_viewer);
  EXPECT_FALSE(viewer().image_only);
  (void)key_named(host::NamedKey::escape);
  EXPECT_FALSE(app->conversation_screen.image_viewer);
  EXPECT_FALSE(app->image_viewer_open);
}

TEST_F(ViewerInput, LeftAndRightStepThroughTheConversationsImagesAndStopAtTheEnds) {
  picture(10, 1);
  picture(20, 2, 2);
  MessageRow& gone = add_row(kFriend, 25, false, "");
  gone.file = conversation::RowFile{0, filled(5), 10, "", std::nullopt};
  gone.attachment = conversation::RowAttachment{1, std::nullopt, std::nullopt, std::nullopt};
  gone.deleted = true;
  // Its blob is held too, so the deleted flag is the one reason for the walk to pass it over.
  held.insert(filled(5));
  picture(30, 3);
  MessageRow& far = add_row(kFriend, 40, false, "");
  far.file = conversation::RowFile{0, filled(4), 10, "", std::nullopt};
  far.attachment = conversation::RowAttachment{1, std::nullopt, std::nullopt, std::nullopt};  // not here
  // The viewer's place in the row order is found by its hash; here that is the row at time 10.
  open(1);
  (void)key_named(host::NamedKey::arrow_left);
  EXPECT_EQ(viewer().hash, filled(1)) << "the first image has none before it";
  (void)key_named(host::NamedKey::arrow_right);
  EXPECT_EQ(viewer().hash, filled(2));
  (void)key_named(host::NamedKey::arrow_right);
  EXPECT_EQ(viewer().hash, filled(3)) << "a deleted row is skipped";
  (void)key_named(host::NamedKey::arrow_right);
  EXPECT_EQ(viewer().hash, filled(3)) << "an image not on this device is not shown";
  // The walk's second way in: a hash in delivered_blobs passes though blob_state still answers 0.
  app->conversation_screen.delivered_blobs.push_back(filled(4));
  (void)key_named(host::NamedKey::arrow_right);
  EXPECT_EQ(viewer().hash, filled(4)) << "a hash known to this device is";
  (void)key_named(host::NamedKey::arrow_left);
  EXPECT_EQ(viewer().hash, filled(3));
}

TEST_F(ViewerInput, TheSplitLineDragsAndAPressOnTheImagePans) {
  open(1);
  ctx.pointer_x = 600;  // the split line: 0 + (1 − 0.25)·800
  ctx.pointer_y = 300;
  EXPECT_EQ(app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::split);
  (void)app->on_chrome_event(ce::PointerMoved{790, 300}, ctx);
  // 1 − 790 / 800 is 0.0125, below the lower stop.
  EXPECT_FLOAT_EQ(viewer().split, kSplitMin);
  (void)app->on_chrome_event(ce::MouseButton{0, 0, true}, ctx);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none);
  // Left of the divider and over the image, with no crop set, a press begins a pan.
  ctx.pointer_x = 100;
  (void)app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::pan);
  const float before = viewer().pan_x;
  (void)app->on_chrome_event(ce::PointerMoved{150, 300}, ctx);
  EXPECT_LT(viewer().pan_x, before) << "the image follows the pointer";
}

TEST_F(ViewerInput, TheBackButtonOverTheImageReachesTheDispatcher) {
  open(1);
  host::HitMask& mask = app->chrome->mask;
  // The mask has to reach past the point pressed, or the patch would be cut off and the test would
  // say nothing about the button.
  ASSERT_GT(mask.width(), 200u);
  ASSERT_GT(mask.height(), 400u);
  // The first of the three ids the router leaves to the dispatcher. The patch lies over the image,
  // where the viewer would otherwise pan.
  host::fill_hit_rect(mask, 0, 0, 200, 400, app->blocks.viewer_hit_base + 0);
  ctx.pointer_x = 100;
  ctx.pointer_y = 300;
  // The ordinary press answers as on any widget that takes no text; the
  // viewer would have answered kNothing.
  EXPECT_EQ(app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx), host::request::kBeginMove);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none) << "the pan logic left it alone";
  (void)press(app->blocks.viewer_hit_base + 0);
  EXPECT_FALSE(app->conversation_screen.image_viewer);
}

TEST_F(ViewerInput, TheExposureSliderTakesThePressAndTheDragAndRendersAgain) {
  open(1);
  vimra::widgets::Slider& slider = viewer().slider;
  slider.id = app->hit_ids.next();
  slider.centre_x = 700;
  slider.centre_y = 50;
  slider.width = 160;  // 620 … 780, above the view
  slider.height = 20;
  host::fill_hit_rect(app->chrome->mask, 620, 40, 780, 60, slider.id);
  int renders = 0, polls = 0;
  app->dispatch_seams.viewer.rebuild_image = [&](QorvatApp&, ImageViewer&) { ++renders; };
  app->dispatch_seams.viewer.poll_buttons = [&](QorvatApp&, ImageViewer&) { ++polls; };
  viewer().exposure_bias = 1.0f;
  ctx.pointer_x = 660;  // a quarter along: 16·0.25 − 4 = 0 absolute
  // Above the view's top at 100: widgets are looked up before the test for being inside the view.
  ctx.pointer_y = 50;
  EXPECT_EQ(app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::exposure);
  EXPECT_FLOAT_EQ(viewer().exposure, -1.0f) << "the absolute exposure is the slider's, the bias taken off";
  // The buttons are polled after a press on whichever viewer widget, the slider included.
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(renders, 1);
  (void)app->on_chrome_event(ce::PointerMoved{5000, 50}, ctx);
  // The slider stops at 1, which is 16 · 1 − 4 = 12 absolute and an exposure of 11.
  EXPECT_FLOAT_EQ(viewer().exposure + viewer().exposure_bias, kExposureMax) << "dragged past the end";
  EXPECT_EQ(renders, 2);
  (void)app->on_chrome_event(ce::PointerMoved{6000, 50}, ctx);
  EXPECT_EQ(renders, 2) << "a move that changes nothing renders nothing";
  (void)app->on_chrome_event(ce::MouseButton{0, 0, true}, ctx);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none);
  (void)app->on_chrome_event(ce::PointerMoved{620, 50}, ctx);
  // Had the drag gone on, x = 620 would have put the sum at −4.
  EXPECT_FLOAT_EQ(viewer().exposure + viewer().exposure_bias, kExposureMax) << "the drag ended";
}

TEST_F(ViewerInput, TheExportAndConvertKeysCallTheViewersOwnWork) {
  open(1);
  std::vector<char> called;
  // Both seams only take notes, so nothing is written or converted; the capital E also shows the
  // folding to lower case.
  app->dispatch_seams.viewer.export_jpeg = [&](QorvatApp&, ImageViewer&) { called.push_back('e'); };
  app->dispatch_seams.viewer.convert_to_qxd = [&](QorvatApp&, ImageViewer&) { called.push_back('v'); };
  EXPECT_EQ(key_char("E"), host::request::kNothing);
  EXPECT_EQ(key_char("v"), host::request::kNothing);
  EXPECT_EQ(called, (std::vector<char>{'e', 'v'}));
}

TEST_F(ViewerInput, TheWindowsZoomKeepsTheImagePointUnderTheAnchor) {
  open(1);
  viewer().image_only = true;  // the image fills the view: 800 × 600
  viewer().zoom = 2.0f / view_geometry(viewer()).hs;  // 2 screen pixels per image pixel
  const float ax = 500, ay = 300;
  // The image point under the anchor, in image pixels from its left and top.
  const auto image_point = [&] {
    // Worked out by hand, to check the zoom independently of screen_to_image_point. The view's
    // centre is (400, 400). At scale 2 and pan 0.5 the anchor shows 200 + 100 / 2 = 250 across and
    // 150 − 100 / 2 = 100 down.
    const ImageViewer& v = viewer();
    const float scale = view_geometry(v).s;
    return std::pair{v.pan_x * 400 + (ax - 400) / scale, v.pan_y * 300 + (ay - 400) / scale};
  };
  const auto before = image_point();
  app->rescale_for_zoom(ctx, 1.5f, ax, ay);
  const float zoomed = viewer().zoom;
  // 2 · 1.5 = 3 window pixels an image pixel; to keep 250 under the anchor the pan has to move to
  // (250 − 100 / 3) / 400, about 0.542.
  EXPECT_FLOAT_EQ(view_geometry(viewer()).s, 3.0f);
  const auto after = image_point();
  EXPECT_NEAR(after.first, before.first, 1e-3);
  EXPECT_NEAR(after.second, before.second, 1e-3);
  app->rescale_for_zoom(ctx, -2.0f, ax, ay);
  EXPECT_FLOAT_EQ(viewer().zoom, zoomed) << "a ratio that is not positive changes nothing";
  viewer().has_image = false;
  app->rescale_for_zoom(ctx, 2.0f, ax, ay);
  EXPECT_FLOAT_EQ(viewer().zoom, zoomed) << "nothing decoded yet";
}

}  // namespace
}  // namespace qorvat::ui
