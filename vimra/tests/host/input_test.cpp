// The host's input routing on the in-memory shell: zoom keys and the wheel,
// clicks through the hit mask, moving and resizing the window, the cursor.

#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace vimra::host {
namespace {

using testing::HostRun;
using testing::display;
namespace we = window_event;
namespace ce = chrome_event;

// A host on one 1920 × 1080 display, the window at (825, 270), 270 × 540.
struct Placed : HostRun {
  // The display has to be known before the first run, which places the window in its middle: (1920
  // - 270) / 2 = 825 and (1080 - 540) / 2 = 270.
  Placed() {
    loop.set_displays({display(0, 0, 1920, 1080)});
    go();
  }
};

TEST(HostInput, CommandChordsZoomAndOtherKeysAreForwarded) {
  // One key press is worth one wheel step, so the expected values come from the wheel's own
  // function and follow it if the step is changed.
  const float in = wheel_zoom_factor(1.0f);
  const float out = wheel_zoom_factor(-1.0f);
  struct Case {
    std::uint32_t modifiers;
    const char* text;
    float zoom;
    bool forwarded;
  } cases[] = {
      {kShellControl, "+", in, false}, {kShellControl, "=", in, false}, {kShellSuper, "=", in, false},
      {kShellControl, "-", out, false}, {kShellControl, "0", 1.0f, false},
      {kShellShift, "+", 1.0f, true},  {0, "=", 1.0f, true},            {kShellControl, "a", 1.0f, true},
  };
  for (const Case& c : cases) {
    // A new host for each case, so zoom starts at 1 and no modifier is left over. The "0" case
    // therefore shows just that the key is kept from the application; the reset itself is tested
    // below.
    Placed r;
    r.modifiers(c.modifiers);
    r.key(c.text);
    r.go();
    SCOPED_TRACE(c.text);
    EXPECT_FLOAT_EQ(r.host.viewport().zoom, c.zoom);
    EXPECT_EQ(r.app.events_of<ce::Key>().size(), c.forwarded ? 1u : 0u);
  }
}

TEST(HostInput, ControlZeroResetsAZoomedWindow) {
  Placed r;
  r.modifiers(kShellControl);
  r.key("+");
  r.key("+");
  r.key("0");
  r.go();
  // Compared exactly, because the reset sets 1 and does not divide its way back, which could leave
  // a rounding error.
  EXPECT_EQ(r.host.viewport().zoom, 1.0f);
  ASSERT_EQ(r.app.zoom_ratios.size(), 3u);
  // The ratio is new zoom over old. After two steps of factor f the zoom is f × f, so the reset
  // reports 1 / (f × f).
  EXPECT_FLOAT_EQ(r.app.zoom_ratios[2], 1.0f / (wheel_zoom_factor(1) * wheel_zoom_factor(1)));
}

TEST(HostInput, ZoomStopsAtItsLimitsAndAStepThatChangesNothingOnlyReportsTheViewport) {
  Placed r;
  r.modifiers(kShellControl);
  // More steps than it takes to reach the limit. The last effective one lands on the limit
  // exactly, as the comparison below is exact.
  for (int i = 0; i < 60; ++i) r.key("+");
  r.go();
  EXPECT_EQ(r.host.viewport().zoom, kMaxZoom);
  // Both counts are taken at the limit, so the next key shows what a step without effect does: no
  // rescale, but one more viewport report.
  const std::size_t zooms = r.app.zoom_ratios.size();
  const int viewports = r.app.viewport_changes;
  r.key("+");
  r.go();
  EXPECT_EQ(r.app.zoom_ratios.size(), zooms);
  EXPECT_EQ(r.app.viewport_changes, viewports + 1);
  // The way down is longer, from the largest zoom to the smallest, and so needs more steps.
  for (int i = 0; i < 150; ++i) r.key("-");
  r.go();
  EXPECT_EQ(r.host.viewport().zoom, kMinZoom);
}

TEST(HostInput, AWheelPixelDeltaIsScaledByTheViewport) {
  Placed r;
  r.app.pending_geometry = GeometryRequest{100, 100, 64, 64};  // harmonic 64
  // Gives the loop a turn, in which the host takes up the pending geometry.
  r.loop.post(UserEvent{4});
  r.go();
  ASSERT_EQ(r.host.viewport().harmonic, 64.0f);
  r.modifiers(kShellControl);
  // A delta in pixels, as the first field says. At harmonic 64 the 10 pixels count as 10 wheel
  // units, which is the factor expected below.
  r.post(we::MouseWheel{true, 0, 10});
  r.go();
  EXPECT_FLOAT_EQ(r.host.viewport().zoom, wheel_zoom_factor(10.0f));
  // Without the command modifier the wheel scrolls: it goes to the application.
  r.modifiers(0);
  r.post(we::MouseWheel{false, 0, 2});
  r.go();
  EXPECT_EQ(r.app.events_of<ce::Wheel>().size(), 1u);
  EXPECT_TRUE(r.host.full_redraw() || r.app.renders > 0);
}

TEST(HostInput, AClickIsAPressAndReleaseOnTheSameWidget) {
  struct Case {
    std::vector<std::pair<float, float>> moves_while_pressed;
    std::vector<HitId> clicks;
  } cases[] = {
      {{}, {7}},
      {{{20, 20}}, {7}},
      // Off the widget and back: the press is lost.
      {{{200, 200}, {20, 20}}, {}},
  };
  for (const Case& c : cases) {
    Placed r;
    // The points (15, 15) and (20, 20) lie on this widget. (200, 200) is off it but still inside
    // the 270 × 540 window.
    r.app.widgets = {{10, 10, 50, 50, 7}};
    // The press is looked up in the hit mask, so a render has to fill the mask before the pointer
    // events are posted.
    r.app.tick_changes = true;  // paints the mask
    r.loop.post(UserEvent{4});
    r.go();
    r.app.tick_changes = false;
    r.point(15, 15);
    r.press();
    for (auto [x, y] : c.moves_while_pressed) r.point(x, y);
    r.press(false);
    r.go();
    EXPECT_EQ(r.app.clicks, c.clicks);
    EXPECT_EQ(r.host.pressed_id(), kNoHit);
    // Both the press and the release reach the application.
    EXPECT_EQ(r.app.events_of<ce::MouseButton>().size(), 2u);
  }
}

TEST(HostInput, AMoveHandleClicksWhenReleasedInPlaceAndMovesOnePixelOtherwise) {
  for (int shift : {0, 1}) {
    Placed r;
    r.app.widgets = {{10, 10, 50, 50, 9}};
    r.app.tick_changes = true;
    r.app.answer = [](const ChromeEvent& e) {
      const auto* b = std::get_if<ce::MouseButton>(&e);
      // The press alone starts the move. The release must get another answer, or it would ask for
      // a new move.
      return b && !b->released ? request::kBeginMove : request::kHandled;
    };
    r.loop.post(UserEvent{4});
    r.go();
    r.app.tick_changes = false;
    // Given in surface coordinates and not through point(), because the window itself moves during
    // the drag and the pointer path must not depend on it.
    r.post(we::CursorMoved{825 + 20, 270 + 20});
    r.press();
    if (shift) r.post(we::CursorMoved{825 + 21, 270 + 20});
    r.press(false);
    r.go();
    if (shift) {
      EXPECT_TRUE(r.app.clicks.empty());
      // Reported once, with the final rectangle: one pixel to the right of 825.
      EXPECT_EQ(r.app.geometry, (std::vector<std::array<std::int64_t, 4>>{{826, 270, 270, 540}}));
      EXPECT_EQ(r.host.window_rect(), (DesktopRect{826, 270, 270, 540}));
    } else {
      // Without movement the armed move turns back into a click on the widget under the pointer.
      EXPECT_EQ(r.app.clicks, std::vector<HitId>{9});
      EXPECT_TRUE(r.app.geometry.empty());
    }
    EXPECT_FALSE(r.host.moving());
    EXPECT_FALSE(r.host.move_armed());
  }
}

TEST(HostInput, ResizingFromTheTopLeftStopsAtTheMinimumWithTheFarCornerFixed) {
  Placed r;
  r.app.answer = [](const ChromeEvent& e) {
    const auto* b = std::get_if<ce::MouseButton>(&e);
    return b && !b->released ? resize_request(ResizeZone::top_left) : request::kHandled;
  };
  // Pixel (1, 1) of the window. The drag is measured from here, not from the corner.
  r.post(we::CursorMoved{826, 271});
  r.press();
  r.post(we::CursorMoved{826 + 100, 271 + 50});
  r.go();
  // The left edge moves by 100 and the top by 50, while width and height shrink by as much: 270 -
  // 100 = 170 and 540 - 50 = 490. The far corner stays at (1095, 810).
  EXPECT_EQ(r.host.window_rect(), (DesktopRect{925, 320, 170, 490}));
  // Past the opposite corner.
  r.post(we::CursorMoved{826 + 1000, 271 + 1000});
  r.go();
  // Both sides stop at 128, so the origin is counted back from the far corner: 1095 - 128 = 967
  // and 810 - 128 = 682.
  EXPECT_EQ(r.host.window_rect(), (DesktopRect{825 + 270 - 128, 270 + 540 - 128, 128, 128}));
  // The viewport follows during the drag, before the button is released.
  EXPECT_EQ(r.host.viewport().width, 128u);
  r.press(false);
  r.go();
  EXPECT_FALSE(r.host.resizing());
  // The two steps of the drag are not reported one by one; the application hears of the final
  // rectangle on release.
  EXPECT_EQ(r.app.geometry, (std::vector<std::array<std::int64_t, 4>>{{967, 682, 128, 128}}));
  EXPECT_EQ(r.host.saved_size(), (std::pair<std::uint32_t, std::uint32_t>{128, 128}));
}

TEST(HostInput, LosingFocusEndsAResizeDrag) {
  Placed r;
  r.app.answer = [](const ChromeEvent& e) {
    const auto* b = std::get_if<ce::MouseButton>(&e);
    return b && !b->released ? resize_request(ResizeZone::right) : request::kHandled;
  };
  // The last column of the window, which spans 825 to 1095 with the end left out.
  r.post(we::CursorMoved{1094, 400});
  r.press();
  r.post(we::Focused{false});
  // With the drag still on, this move would widen the window by 106. It comes after the focus
  // loss, so the width stays 270.
  r.post(we::CursorMoved{1200, 400});
  r.go();
  EXPECT_FALSE(r.host.resizing());
  EXPECT_EQ(r.host.window_rect().width, 270u);
  EXPECT_EQ(r.host.modifier_bits(), 0u);
}

TEST(HostInput, EveryPointerMoveAsksForTheCursorAndHidesItForCodeSeven) {
  Placed r;
  r.app.cursor = kCursorText;
  r.point(30, 40);
  r.go();
  ASSERT_FALSE(r.app.cursor_queries.empty());
  // The query carries window coordinates, although the event was posted in surface coordinates.
  EXPECT_EQ(r.app.cursor_queries.back(), (std::pair<float, float>{30, 40}));
  EXPECT_EQ(r.window().cursor, CursorIcon::text);
  EXPECT_TRUE(r.window().cursor_visible);
  r.app.cursor = kCursorHidden;
  r.point(31, 40);
  r.go();
  EXPECT_FALSE(r.window().cursor_visible);
  // The pointer move reaches the application as well, also in window coordinates.
  EXPECT_EQ(r.app.events_of<ce::PointerMoved>().back().x, 31.0f);
}

TEST(HostInput, EventsTheHostDoesNotKeepGoToTheApplication) {
  Placed r;
  r.post(we::DroppedFile{"/tmp/a.png"});
  r.post(we::TextInput{"é"});
  r.post(we::CursorLeft{});
  r.post(we::HoveredFile{"/tmp/b"});
  r.go();
  // The hovered file must not count as a drop, so exactly one is left. The check also guards the
  // indexing below.
  ASSERT_EQ(r.app.events_of<ce::FileDropped>().size(), 1u);
  EXPECT_EQ(r.app.events_of<ce::FileDropped>()[0].path, "/tmp/a.png");
  EXPECT_EQ(r.app.events_of<ce::TextCommit>()[0].text, "é");
  EXPECT_EQ(r.app.events_of<ce::PointerLeft>().size(), 1u);
}

}  // namespace
}  // namespace vimra::host
