// Acting in the shown image viewer through the program's chrome hook: the
// exposure keys and slider with the re-map on the worker, the wheel about the pointer, the divider's stops,
// the crop's corners, the quarter-turn keys, the navigator, the buttons'
// looks, and "save" and key v on an attachment, with init's own operations.

#include <cmath>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "qxd/visual/document.hpp"
#include "vimra/host/viewport.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;
using base::testing::filled;

// Fixture with an open viewer whose picture is already decoded: 400 × 300 pixels in a view at x 0
// to 800 and y 100 to 700. Events enter through on_chrome_event, so the tests cover the routing in
// front of the viewer as well as the viewer itself.
class ViewerActing : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
    open_image_viewer(*app, kFriend, conversation::RowFile{0, filled(7), 10, "harbour.jpg", std::nullopt});
    ImageViewer& v = viewer();
    // The router gives back events for a viewer that is still loading, so this has to be cleared
    // before the first event.
    v.loading = false;
    v.has_image = true;
    v.image_width = 400;
    v.image_height = 300;
    std::vector<std::int32_t> linear;
    // Three samples a pixel. The middle one counts up with the pixel's index, twice through 0 to
    // 59999 for the 120000 pixels, so neighbouring pixels differ and a re-map has something to
    // change.
    for (std::uint32_t i = 0; i < 400 * 300; ++i) linear.insert(linear.end(), {1000, static_cast<std::int32_t>(i % 60000), 500});
    v.linear_rgb = std::move(linear);
    rebuild_view_image(v);
    v.thumbnail = downscale_to_512(v.display_pixels, 400, 300);
    // Consecutive ids: first to first + 11 for the buttons and first + 12 for the slider.
    // viewer_widget finds a widget by its id alone, so no two may share one.
    const host::HitId first = app->hit_ids.reserve(kViewerControls);
    // The order is that of viewer_slot, because poll_viewer_buttons decides by index and not by
    // label what a button does.
    const std::array<const char*, 12> labels = {"1:1", "Fit", "save", "Info", "HDR", "Crop",
                                                "CCW", "CW",  "X Lin", "Y Lin", "Clip", "Out"};
    for (std::size_t i = 0; i < labels.size(); ++i) v.controls.emplace_back(static_cast<host::HitId>(first + i), labels[i]);
    v.slider = vimra::widgets::Slider(static_cast<host::HitId>(first + 12));
    // Exposure 0 on a scale of 16 stops that begins at −4: (0 + 4) / 16.
    v.slider.value = 0.25f;
    v.left = 0;
    v.top = 100;
    v.width = 800;
    v.height = 600;
    v.split = 0.25f;
    fit_view(v);
    v.fit_pending = false;
  }
  ImageViewer& viewer() { return *app->conversation_screen.image_viewer; }
  host::HostRequest key(const char* c, bool shift = false, bool control = false) {
    ctx.shift = shift;
    ctx.control = control;
    const host::HostRequest r = app->on_chrome_event(ce::Key{host::KeyEvent::character(c)}, ctx);
    ctx.shift = ctx.control = false;
    return r;
  }
  // Button and wheel events are placed by ctx, while a move carries its own position; setting both
  // keeps them in agreement.
  host::HostRequest at(float x, float y, const host::ChromeEvent& event) {
    ctx.pointer_x = x;
    ctx.pointer_y = y;
    return app->on_chrome_event(event, ctx);
  }
  host::HostRequest press(float x, float y) { return at(x, y, ce::MouseButton{0, 0, false}); }
  host::HostRequest release(float x, float y) { return at(x, y, ce::MouseButton{0, 0, true}); }
  host::HostRequest move(float x, float y) { return at(x, y, ce::PointerMoved{x, y}); }
  // A widget's id under its centre, as the frame paints it.
  void mark(const host::BasicWidget& w, float cx, float cy) {
    // A widget is found through the chrome's hit mask and not by its own geometry, so a 4 × 4
    // patch there is enough to make a press reach it.
    host::fill_hit_rect(app->chrome->mask, static_cast<std::int64_t>(cx) - 2, static_cast<std::int64_t>(cy) - 2,
                        static_cast<std::int64_t>(cx) + 2, static_cast<std::int64_t>(cy) + 2, w.hit_id());
  }
  // The image point shown at window (x, y).
  std::pair<float, float> under(float x, float y) { return screen_to_image_point(viewer(), x, y); }
  // Runs the viewer's posted work and takes its answers in, as the tick does.
  void settle() {
    // Both calls are needed in each round: the first lets the worker's job finish, the second
    // takes its answer in and may post the next one. A failed ASSERT leaves this helper but not
    // the test that called it.
    ASSERT_TRUE(base::testing::eventually([&] {
      drain_worker();
      (void)check_status_updates(*app);
      return !viewer().turn_posted && viewer().turns_queued.empty() && !viewer().remap_posted &&
             !viewer().remap_wanted;
    }));
  }
};

// The rows build on one another. From 0, 36 steps of a third reach 12 and the other 4 presses
// change nothing; from 12, 48 steps reach −4 and the other 12 change nothing. The slider stands at
// (exposure + 4) / 16, so exposure 1 gives 0.3125.
TEST_F(ViewerActing, ExposureKeysStopAtTheirEndsAndTheSliderFollows) {
  const struct {
    const char* key;
    int times;
    float exposure, slider;
  } scripts[] = {{"+", 40, 12.0f, 1.0f}, {"-", 60, -4.0f, 0.0f}, {"0", 1, 0.0f, 0.25f}, {"=", 3, 1.0f, 0.3125f}};
  int rebuilt = 0;
  app->dispatch_seams.viewer.rebuild_image = [&](QorvatApp&, ImageViewer&) { ++rebuilt; };
  for (const auto& s : scripts) {
    for (int i = 0; i < s.times; ++i) EXPECT_EQ(key(s.key), host::request::kNothing) << s.key;
    EXPECT_NEAR(viewer().exposure, s.exposure, 1e-5f) << s.key;
    EXPECT_FLOAT_EQ(viewer().slider.value, s.slider) << s.key;
  }
  EXPECT_EQ(rebuilt, 36 + 48 + 1 + 3) << "a re-map for each step that moved the exposure";
}

TEST_F(ViewerActing, ExposureStepsMapThePictureOnTheWorkerAndTheLatestLands) {
  const std::vector<std::uint32_t> before = viewer().display_pixels;
  hold_worker();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(key("+"), host::request::kNothing);
  EXPECT_EQ(viewer().display_pixels, before) << "the keys map nothing on the UI thread";
  EXPECT_TRUE(viewer().remap_posted);
  EXPECT_TRUE(viewer().remap_wanted) << "the later steps wait for the one on the worker";
  // Copied while the worker is held, so it has the old picture and the exposure after the last
  // step; mapping it here gives the result the worker must reach.
  ImageViewer expected = viewer();
  rebuild_view_image(expected);
  ASSERT_NE(expected.display_pixels, before);
  release_hold();
  settle();
  EXPECT_EQ(viewer().display_pixels, expected.display_pixels) << "the picture at the last step's exposure";
  EXPECT_EQ(viewer().thumbnail.pixels, expected.thumbnail.pixels);
  EXPECT_TRUE(viewer().spent.empty()) << "the replaced pictures went to the worker";
}

TEST_F(ViewerActing, TheWheelZoomsAboutThePointer) {
  for (const float d : {-1.0f, 1.0f, 3.0f}) {
    const float s = view_geometry(viewer()).s;
    const auto before = under(250, 420);
    EXPECT_EQ(at(250, 420, ce::Wheel{false, 0, d}), host::request::kNothing);
    EXPECT_FLOAT_EQ(view_geometry(viewer()).s, s * host::wheel_zoom_factor(d)) << d;
    EXPECT_EQ(d < 0, view_geometry(viewer()).s < s) << "a negative delta zooms out";
    const auto after = under(250, 420);
    EXPECT_NEAR(after.first, before.first, 1e-2f) << d;
    EXPECT_NEAR(after.second, before.second, 1e-2f) << d;
  }
  const float pan = viewer().pan_x;
  EXPECT_EQ(at(250, 420, ce::Wheel{true, 40, 0}), host::request::kNothing);
  // A delta of 40 to the right moves the picture right, so the image point at the view's centre,
  // which pan_x holds as a fraction, moves left.
  EXPECT_LT(viewer().pan_x, pan) << "a pixel delta pans";
  const float zoom = viewer().zoom;
  (void)at(250, 50, ce::Wheel{false, 0, 1});
  EXPECT_EQ(viewer().zoom, zoom) << "above the viewer: not taken";
}

TEST_F(ViewerActing, TheDividerStopsAtAHalfAndAnEighth) {
  // The divider is at (1 − 0.25) · 800 = 600.
  EXPECT_EQ(press(600, 300), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::split);
  (void)move(0, 300);
  // x = 0 asks for a split of 1 and x = 800 for 0; both are cut to the stops.
  EXPECT_FLOAT_EQ(viewer().split, 0.5f);
  (void)move(800, 300);
  EXPECT_FLOAT_EQ(viewer().split, 0.125f);
  EXPECT_EQ(release(800, 300), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none);
}

TEST_F(ViewerActing, CropCornersDragSwapAndNeverShrinkBelowOnePixel) {
  EXPECT_EQ(key("x"), host::request::kNothing);
  ASSERT_TRUE(viewer().crop);
  EXPECT_EQ(*viewer().crop, (ViewerCrop{0, 0, 400, 300})) << "no document crop: the whole image";
  EXPECT_EQ(viewer().controls[viewer_slot::kCrop].custom_colour, kViewerModeOn);
  viewer().crop = ViewerCrop{100, 100, 200, 200};
  // Corner 0 pressed and dragged past corner 3: the edges swap.
  const ViewGeometry g = view_geometry(viewer());
  const auto screen = [&](float ix, float iy) { return std::pair{g.L + ix * g.s, g.T + iy * g.s}; };
  // One pixel in from corner 0, which makes that the nearest of the four. The press already moves
  // the corner to the pointer.
  const auto [x0, y0] = screen(101, 101);
  EXPECT_EQ(press(x0, y0), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::crop_corner);
  EXPECT_EQ(viewer().crop_corner, 0u);
  const auto [x3, y3] = screen(250.5f, 260.5f);
  (void)move(x3, y3);
  // Corner 3 at (200, 200) stayed fixed. The dragged corner passed it to (250, 260), so the fixed
  // point is now the upper left one.
  EXPECT_EQ(*viewer().crop, (ViewerCrop{200, 200, 250, 260}));
  (void)release(x3, y3);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none);
  EXPECT_TRUE(viewer().crop) << "the crop stays after the drag";

  // A crop is left, top, right, bottom, with right and bottom just past the last pixel. In the
  // third row corner 1 starts at (20, 10) and (10, 20) stays fixed; the pointer's −50 becomes 0,
  // which gives {0, 5, 10, 20}.
  const struct {
    ViewerCrop crop;
    std::uint64_t corner;
    float x, y;
    ViewerCrop after;
  } drags[] = {
      {{10, 10, 11, 11}, 3, 10, 10, {10, 10, 11, 11}},       // onto its opposite corner: still 1 × 1
      {{10, 10, 11, 11}, 0, 11, 11, {11, 11, 12, 12}},       // onto its own far side: moved, still 1 × 1
      {{10, 10, 20, 20}, 1, -50, 5, {0, 5, 10, 20}},         // past the edge: clamped, crossed
      {{10, 10, 20, 20}, 3, 900, 900, {10, 10, 400, 300}},   // beyond the image: its edge
      {{390, 290, 400, 300}, 0, 400, 300, {399, 299, 400, 300}},
  };
  for (const auto& d : drags) {
    viewer().crop = d.crop;
    on_crop_drag(viewer(), d.corner, d.x, d.y);
    EXPECT_EQ(*viewer().crop, d.after) << d.corner << " to " << d.x << ", " << d.y;
  }
  // Corners number 0 and 1 along the top, 2 and 3 along the bottom. Equal distances go to the
  // lower number: (5, 2) is as far from all four and gives 0, (10, 2) lies between 1 and 3 and
  // gives 1.
  viewer().crop = ViewerCrop{0, 0, 10, 4};
  const struct {
    float x, y;
    std::uint64_t corner;
  } nearest[] = {{10, 2, 1}, {5, 2, 0}, {0, 2, 0}, {10, 3, 3}, {1, 4, 2}};
  for (const auto& n : nearest) EXPECT_EQ(nearest_crop_corner(viewer(), n.x, n.y), n.corner) << n.x << ", " << n.y;
  EXPECT_EQ(key("X"), host::request::kNothing);
  EXPECT_FALSE(viewer().crop);
  EXPECT_FALSE(viewer().controls[viewer_slot::kCrop].custom_colour);
}

TEST_F(ViewerActing, RTurnsClockwiseShiftRTheOtherWayAndCtrlLettersAreLeft) {
  // Orientation 1 is the picture as stored and 6 a quarter turn clockwise, the sides exchanged:
  // 400 × 300 becomes 300 × 400.
  viewer().rotation = 1;
  EXPECT_EQ(key("r"), host::request::kNothing);
  // The turn is done on the worker; the new orientation and size are there only after its answer
  // has been taken in.
  settle();
  EXPECT_EQ(viewer().rotation, 6);
  EXPECT_EQ(viewer().image_width, 300u);
  EXPECT_EQ(key("R", true), host::request::kNothing);
  settle();
  EXPECT_EQ(viewer().rotation, 1);
  EXPECT_EQ(viewer().image_width, 400u);
  std::vector<char> called;
  app->dispatch_seams.viewer.export_jpeg = [&](QorvatApp&, ImageViewer&) { called.push_back('e'); };
  EXPECT_NE(key("e", false, true), host::request::kNothing) << "Ctrl+E goes on to the application";
  EXPECT_NE(key("q"), host::request::kNothing);
  EXPECT_TRUE(called.empty());
}

TEST_F(ViewerActing, TheButtonsActOnTheirPressesWithTheirLabelsAndHighlights) {
  const struct {
    std::size_t button;
    bool (*check)(const ImageViewer&);
  } presses[] = {
      {viewer_slot::kXAxis, [](const ImageViewer& v) { return v.plot_x_log && v.controls[viewer_slot::kXAxis].label == "X Log"; }},
      {viewer_slot::kYAxis, [](const ImageViewer& v) { return v.plot_y_log && v.controls[viewer_slot::kYAxis].label == "Y Log"; }},
      {viewer_slot::kSource, [](const ImageViewer& v) { return v.plot_raw && v.controls[viewer_slot::kSource].label == "Raw"; }},
      {viewer_slot::kClip, [](const ImageViewer& v) { return v.clip && v.controls[viewer_slot::kClip].custom_colour == kViewerClipOn; }},
      {viewer_slot::kHdr, [](const ImageViewer& v) { return v.hdr && v.controls[viewer_slot::kHdr].custom_colour == kViewerModeOn; }},
      {viewer_slot::kInfo, [](const ImageViewer& v) { return !v.info_shown && !v.controls[viewer_slot::kInfo].custom_colour; }},
      {viewer_slot::kXAxis, [](const ImageViewer& v) { return !v.plot_x_log && v.controls[viewer_slot::kXAxis].label == "X Lin"; }},
  };
  int rebuilt = 0;
  app->dispatch_seams.viewer.rebuild_image = [&](QorvatApp&, ImageViewer&) { ++rebuilt; };
  for (const auto& p : presses) {
    vimra::widgets::Button& b = viewer().controls[p.button];
    // Each mark paints over the one before, so the same point presses a different button each
    // time. The point lies in the panel, and buttons are looked up before the panel's own areas.
    mark(b, 700, 130);
    EXPECT_EQ(press(700, 130), host::request::kNothing) << b.label;
    // Checked before the release, because the press itself polls the buttons.
    EXPECT_TRUE(p.check(viewer())) << p.button;
    (void)release(700, 130);
  }
  EXPECT_EQ(rebuilt, 2) << "Clip and HDR map the picture again";
  viewer().zoom = 0.5f;
  mark(viewer().controls[viewer_slot::kOneToOne], 700, 130);
  (void)press(700, 130);
  EXPECT_FLOAT_EQ(view_geometry(viewer()).s, 1.0f) << "1:1";
}

TEST_F(ViewerActing, HoverShowsThePixelUnderThePointerAndLightsTheButton) {
  const ViewGeometry g = view_geometry(viewer());
  (void)move(g.L + 10.5f * g.s, g.T + 20.5f * g.s);
  ASSERT_TRUE(viewer().hover_pixel);
  EXPECT_EQ(*viewer().hover_pixel, (std::pair<std::uint64_t, std::uint64_t>{10, 20}));
  mark(viewer().controls[viewer_slot::kFit], 700, 130);
  (void)move(700, 130);
  EXPECT_TRUE(viewer().controls[viewer_slot::kFit].hovered);
  EXPECT_FALSE(viewer().hover_pixel) << "over the panel: no pixel";
  (void)move(100, 400);
  EXPECT_FALSE(viewer().controls[viewer_slot::kFit].hovered);
}

TEST(ViewerNavigator, A4000By3000ImageInA400PixelPanel) {
  ImageViewer v;
  v.image_width = 4000;
  v.image_height = 3000;
  v.width = 1668;  // the panel's rectangles are then 400 wide
  v.split = 0.25f;
  v.thumbnail = ViewerPicture{512, 384, std::vector<std::uint32_t>(512 * 384)};
  v.zoom = 0.5f;
  // The 4:3 thumbnail fills 400 pixels of width at a height of 300, so a view of 1200 gives no
  // more than one of 900; a view of 600 leaves it 200.
  for (const auto& [height, navigator] : {std::pair{900.0f, 300u}, std::pair{1200.0f, 300u}, std::pair{600.0f, 200u}}) {
    v.height = height;
    const std::array<PanelRect, 6> r = layout_viewer_panel(v, 1000.0f, 1.0f);
    ASSERT_EQ(r[0].width, 400u);
    EXPECT_EQ(r[0].height, navigator) << height;
  }
  v.height = 900;
  const PanelRect r0 = layout_viewer_panel(v, 1000.0f, 1.0f)[0];
  // A quarter across the 400 and half down the 300, which is image point 0.25 · 4000 = 1000 and
  // 0.5 · 3000 = 1500. The pan takes the same two fractions.
  const float x = static_cast<float>(r0.x) + 100.0f, y = static_cast<float>(r0.y) + 150.0f;
  const auto point = navigator_point_at(v, 1000.0f, 1.0f, x, y);
  ASSERT_TRUE(point);
  EXPECT_FLOAT_EQ(point->first, 1000.0f);
  EXPECT_FLOAT_EQ(point->second, 1500.0f);
  jump_to_navigator_point(v, 1000.0f, 1.0f, x, y);
  EXPECT_FLOAT_EQ(v.pan_x, 0.25f);
  EXPECT_FLOAT_EQ(v.pan_y, 0.5f);
  EXPECT_FALSE(navigator_point_at(v, 1000.0f, 1.0f, static_cast<float>(r0.x) - 1.0f, y)) << "left of it";
}

TEST_F(ViewerActing, ANavigatorPressCentresTheViewAndItsDragFollows) {
  // Laid out with the viewport the event will carry, so the test presses where viewer_press looks.
  const PanelRect r0 = layout_viewer_panel(viewer(), ctx.viewport.harmonic, ctx.viewport.zoom)[0];
  const auto place = navigator_place(r0, viewer().thumbnail.width, viewer().thumbnail.height);
  ASSERT_TRUE(place);
  const float x = static_cast<float>(place->x) + 0.75f * static_cast<float>(place->width);
  const float y = static_cast<float>(place->y) + 0.25f * static_cast<float>(place->height);
  EXPECT_EQ(press(x, y), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::navigator);
  EXPECT_NEAR(viewer().pan_x, 0.75f, 0.01f);
  EXPECT_NEAR(viewer().pan_y, 0.25f, 0.01f);
  (void)move(static_cast<float>(place->x), y);
  EXPECT_NEAR(viewer().pan_x, 0.0f, 0.01f);
  // The release is outside the view and still ends the drag: viewer_button does not look at where
  // a release happens.
  EXPECT_EQ(release(0, 0), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none);
}

TEST_F(ViewerActing, SaveAndKeyESaveTheAttachmentAndKeyVSaysThereIsNoSource) {
  mark(viewer().controls[viewer_slot::kExport], 700, 130);
  EXPECT_EQ(press(700, 130), host::request::kNothing);
  (void)release(700, 130);
  // The press sets the request, and route_viewer_event clears it and starts the save before it
  // answers.
  EXPECT_FALSE(viewer().save_requested) << "the application took the request";
  const auto saves = [&] {
    return std::ranges::count_if(started, [](const auto& job) { return job.first == "attach-save"; });
  };
  EXPECT_EQ(saves(), 1) << "the attachment is saved as a file";
  EXPECT_EQ(key("e"), host::request::kNothing);
  EXPECT_EQ(saves(), 2);
  EXPECT_EQ(key("v"), host::request::kNothing);
  ASSERT_TRUE(viewer().toast);
  EXPECT_EQ(*viewer().toast, "Convert failed: no source file to convert");
  EXPECT_FALSE(viewer().busy_text) << "the application sets no wake: nothing runs";
}

TEST_F(ViewerActing, TheWindowsChromeButtonsAreNotTaken) {
  const host::HitId close = app->chrome->buttons[0].hit_id;
  // The patch covers part of the image, where a press would otherwise begin a pan.
  host::fill_hit_rect(app->chrome->mask, 300, 300, 310, 310, close);
  ASSERT_TRUE(app->chrome->is_chrome_button(close));
  EXPECT_NE(press(305, 305), host::request::kNothing);
  EXPECT_EQ(viewer().drag, ImageViewer::Drag::none) << "no pan began";
}

// The default crop: the document's sensor crop in cells, through the
// orientation and the view's scale, to display pixels.
struct Case {
  const char* what;
  std::array<std::uint32_t, 4> maker;  // x, y, width, height in sensor samples
  // Samples along one side of a square cell; the crop counts in whole cells.
  std::uint64_t tile;
  std::uint16_t orientation;
  std::uint64_t view_width, view_height;  // after the orientation
  std::optional<ViewerCrop> crop;
};

ImageViewer viewer_of(const Case& c) {
  ImageViewer v;
  // The cell grid stays 100 × 80 as stored, while the rendered size is 80 × 100 for a turned one.
  const bool turned = c.orientation >= 5;
  v.cell_columns = 100;
  v.cell_rows = 80;
  v.tile_columns = v.tile_rows = c.tile;
  v.rotation = c.orientation;
  v.rendered_width = turned ? 80 : 100;
  v.rendered_height = turned ? 100 : 80;
  v.view_width = c.view_width;
  v.view_height = c.view_height;
  v.image_width = static_cast<std::uint32_t>(c.view_width);
  v.image_height = static_cast<std::uint32_t>(c.view_height);
  auto doc = std::make_shared<qxd::VisualDocument>();
  qxd::VisualPlane plane;
  plane.role = qxd::PlaneRole::sensor;
  plane.maker_crop = c.maker;
  doc->planes.push_back(plane);
  v.document = doc;
  return v;
}

TEST(ViewerDefaultCrop, TheSensorCropInDisplayPixels) {
  // x 10 with width 30 gives columns 10 to 40, and y 20 with height 40 gives rows 20 to 60.
  // Clockwise, a row counts from the far side of the 80: 80 − 60 = 20 to 80 − 20 = 60 across.
  // Mirrored, the columns become 100 − 40 = 60 to 100 − 10 = 90.
  const Case cases[] = {
      {"as stored", {10, 20, 30, 40}, 1, 1, 100, 80, ViewerCrop{10, 20, 40, 60}},
      {"turned clockwise", {10, 20, 30, 40}, 1, 6, 80, 100, ViewerCrop{20, 10, 60, 40}},
      {"mirrored", {10, 20, 30, 40}, 1, 2, 100, 80, ViewerCrop{60, 20, 90, 60}},
      {"whole 2 × 2 cells only", {3, 3, 10, 10}, 2, 1, 100, 80, ViewerCrop{2, 2, 6, 6}},
      {"a view of half the size", {10, 20, 30, 40}, 1, 1, 50, 40, ViewerCrop{5, 10, 20, 30}},
      {"less than a cell", {0, 0, 1, 1}, 2, 1, 100, 80, std::nullopt},
      {"reaching past the image's edge", {99, 0, 50, 50}, 1, 1, 100, 80, ViewerCrop{99, 0, 100, 50}},
  };
  // With 2 × 2 cells, samples 3 to 13 keep the cells that lie wholly inside: 2 up to but not
  // including 6. Half the view halves each edge, and 99 + 50 is cut to the width of 100.
  for (const Case& c : cases) {
    const ImageViewer v = viewer_of(c);
    EXPECT_EQ(viewer_default_crop(v), c.crop) << c.what;
  }
}

TEST(ViewerDefaultCrop, TogglingTheCropTakesItElseTheWholeImage) {
  ImageViewer v = viewer_of(Case{"", {10, 20, 30, 40}, 1, 1, 100, 80, std::nullopt});
  ASSERT_TRUE(toggle_crop(v));
  EXPECT_EQ(v.crop, (ViewerCrop{10, 20, 40, 60}));
  // The crop's middle column is (10 + 40) / 2 = 25 of 100.
  EXPECT_FLOAT_EQ(v.pan_x, 0.25f) << "fitted to the crop";
  ASSERT_TRUE(toggle_crop(v));
  EXPECT_FALSE(v.crop);
  EXPECT_FLOAT_EQ(v.pan_x, 0.5f) << "fitted to the whole image";
  v.document.reset();
  ASSERT_TRUE(toggle_crop(v));
  EXPECT_EQ(v.crop, (ViewerCrop{0, 0, 100, 80}));
  ImageViewer empty;
  EXPECT_FALSE(toggle_crop(empty));
  EXPECT_FALSE(empty.crop);
}

}  // namespace
}  // namespace qorvat::ui
