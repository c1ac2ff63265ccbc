// The window host on the in-memory shell: opening and placing the window,
// surfaces, focus, waking, user events and the window requests.

#include <gtest/gtest.h>

#include <chrono>

#include "host_fixture.hpp"

namespace vimra::host {
namespace {

using testing::HostRun;
using testing::display;
namespace we = window_event;

TEST(Host, FirstPlacementIsAQuarterWideAndHalfHighCentredOnTheWorkArea) {
  struct Case {
    std::vector<DisplayInfo> displays;
    DesktopRect expected;
  } cases[] = {
      {{display(0, 0, 1920, 1080)}, {825, 270, 270, 540}},
      // No display: the surface is what the shell made, here 1 × 1.
      {{}, {0, 0, 1, 1}},
      {{display(0, 0, 1, 1)}, {0, 0, 1, 1}},
      {{{"panel", {0, 0, 1920, 1080}, {0, 40, 1920, 1040}}}, {830, 300, 260, 520}},
  };
  for (const Case& c : cases) {
    HostRun r;
    r.loop.set_displays(c.displays);
    r.go();
    EXPECT_EQ(r.host.window_rect(), c.expected);
    EXPECT_EQ(r.host.viewport(), Viewport::of(c.expected.width, c.expected.height, 1.0f));
    EXPECT_EQ(r.app.inits, 1);
    EXPECT_EQ(r.window().attributes.title, "Qorvat");
    EXPECT_EQ(r.window().outer_positions, (std::vector<std::pair<std::int32_t, std::int32_t>>{{0, 0}}));
    EXPECT_GE(r.window().presents, 1);
    // The frame and mask plane follow the viewport.
    EXPECT_EQ(r.host.framebuffer().size(), std::size_t{c.expected.width} * c.expected.height);
    EXPECT_EQ(r.host.mask_plane().size(), r.host.framebuffer().size());
  }
}

TEST(Host, ASecondResumeOpensNothingAndHiddenStartStaysHidden) {
  HostRun r;
  r.app.start_hidden = true;
  r.loop.set_displays({display(0, 0, 800, 600)});
  r.go();
  r.loop.post(Resumed{});
  r.go();
  EXPECT_EQ(r.loop.windows().size(), 1u);
  EXPECT_EQ(r.app.inits, 1);
  EXPECT_FALSE(r.window().visible);
}

TEST(Host, SameSizeAndZeroResizesAreDropped) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 800, 600)});
  r.go();
  const int presents = r.window().presents;
  const int renders = r.app.renders;
  r.post(we::Resized{800, 600});
  r.post(we::Resized{0, 600});
  r.post(we::Resized{800, 0});
  r.go();
  EXPECT_EQ(r.window().presents, presents);
  EXPECT_EQ(r.app.renders, renders);
  EXPECT_EQ(r.host.surfaces()[0].width, 800u);
}

TEST(Host, AReadySurfaceThatGrowsKeepsTheWindowWithinItsMonitor) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 800, 600)});
  r.go();
  const DesktopRect before = r.host.window_rect();
  r.post(we::Resized{1200, 900});
  r.go();
  EXPECT_EQ(r.host.window_rect(), before);
  EXPECT_EQ(r.host.surfaces()[0].work_area, (DesktopRect{0, 0, 1200, 900}));
}

TEST(Host, FocusMovingBetweenSurfacesIsNoFocusChange) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 800, 600)});
  r.go();
  r.host.add_surface(r.loop.make_window({}), {800, 0, 800, 600});
  r.post(we::Focused{true}, 0);
  r.post(we::Focused{true}, 1);
  r.post(we::Focused{false}, 0);
  r.post(we::Focused{false}, 1);
  r.go();
  EXPECT_EQ(r.app.focus, (std::vector<bool>{true, false}));
  // Every focus event still reaches the application.
  EXPECT_EQ(r.app.events_of<chrome_event::WindowFocus>().size(), 4u);
}

TEST(Host, WakeInstantsInThePastBecomeSixteenMillisecondsAheadAndNoneKeepsTheLast) {
  HostRun r;
  const auto now = r.clock.monotonic_now();
  r.app.wake = now - std::chrono::seconds(3);
  r.go();
  EXPECT_EQ(r.loop.wake_instant(), now + std::chrono::milliseconds(16));
  r.app.wake = now + std::chrono::seconds(5);
  r.loop.post(UserEvent{4});
  r.go();
  EXPECT_EQ(r.loop.wake_instant(), now + std::chrono::seconds(5));
  r.app.wake.reset();
  r.loop.post(UserEvent{4});
  r.go();
  EXPECT_EQ(r.loop.wake_instant(), now + std::chrono::seconds(5));
  // One tick for each pass of the loop.
  EXPECT_EQ(r.app.ticks, r.loop.passes());
}

TEST(Host, ATickThatChangedSomethingRedraws) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 800, 600)});
  r.go();
  const int renders = r.app.renders;
  r.app.tick_changes = true;
  r.loop.post(UserEvent{4});
  r.app.tick_changes = true;
  r.go();
  EXPECT_GT(r.app.renders, renders);
}

TEST(Host, OnlyShowAndYieldSurfaceTheWindow) {
  struct Case {
    UserEvent event;
    bool surfaces;
  } cases[] = {{8, false}, {4, false}, {kShowEvent, true}, {kYieldEvent, true}};
  for (const Case& c : cases) {
    HostRun r;
    r.app.start_hidden = true;
    r.loop.set_displays({display(0, 0, 800, 600)});
    r.go();
    r.app.needs_redraw = false;
    r.loop.post(c.event);
    r.go();
    SCOPED_TRACE(static_cast<int>(c.event));
    EXPECT_EQ(r.window().visible, c.surfaces);
    EXPECT_EQ(r.app.surfaced, c.surfaces ? 1 : 0);
    EXPECT_EQ(r.window().topmost_calls, (c.surfaces ? std::vector<bool>{true, false} : std::vector<bool>{}));
  }
}

TEST(Host, CloseHidesWhenTheApplicationStaysAndOtherwiseExitsThroughTheSeam) {
  for (bool resident : {true, false}) {
    HostRun r;
    r.app.resident = resident;
    r.loop.set_displays({display(0, 0, 800, 600)});
    r.go();
    r.post(we::CloseRequested{});
    r.go();
    EXPECT_EQ(r.exits, resident ? 0 : 1);
    // A quit leaves the window as it is: the process ends.
    EXPECT_EQ(r.window().visible, !resident);
    r.loop.post(kShowEvent);  // only handled while the program runs
    r.go();
    EXPECT_EQ(r.app.surfaced, resident ? 1 : 0);
    EXPECT_TRUE(r.window().visible);
  }
}

TEST(Host, ATerminationRequestTakesTheCloseHookAndExits) {
  HostRun r;
  r.go();
  r.loop.post(QuitRequested{});
  r.loop.post(kShowEvent);
  r.go();
  EXPECT_EQ(r.app.terminations, 1);
  EXPECT_EQ(r.exits, 1);
  EXPECT_EQ(r.app.surfaced, 0);
  EXPECT_TRUE(r.host.exited());
}

TEST(Host, MoveToMonitorCyclesThroughTheMonitors) {
  struct Case {
    std::size_t displays;
    std::int32_t offset;
    DesktopRect expected;
  } cases[] = {
      {3, -1, {3000, 0, 1000, 700}},
      {3, 1, {1000, 0, 1000, 700}},
      {3, 4, {1000, 0, 1000, 700}},
      {1, -1, {375, 250, 250, 500}},
  };
  for (const Case& c : cases) {
    HostRun r;
    std::vector<DisplayInfo> ds = {display(0, 0, 1000, 1000), display(1000, 0, 1000, 700),
                                   {"third", {3000, 0, 1000, 800}, {3000, 0, 1000, 700}}};
    ds.resize(c.displays);
    r.loop.set_displays(ds);
    r.app.answer = [&](const ChromeEvent& e) {
      return std::holds_alternative<chrome_event::Key>(e) ? monitor_request(c.offset) : request::kHandled;
    };
    r.go();
    r.key("x");
    r.go();
    EXPECT_EQ(r.host.window_rect(), c.expected) << c.displays << " " << c.offset;
    EXPECT_FALSE(r.host.maximised());
  }
}

TEST(Host, MaximiseFillsTheWorkAreaRestoreReturnsAndAMoveIsIgnoredWhileMaximised) {
  HostRun r;
  r.loop.set_displays({{"d", {0, 0, 1920, 1080}, {0, 30, 1920, 1050}}});
  HostRequest next = request::kMaximise;
  r.app.answer = [&](const ChromeEvent& e) {
    return std::holds_alternative<chrome_event::Key>(e) ? next : request::kHandled;
  };
  r.go();
  const DesktopRect placed = r.host.window_rect();
  r.key("m");
  r.go();
  EXPECT_TRUE(r.host.maximised());
  EXPECT_EQ(r.host.window_rect(), (DesktopRect{0, 30, 1920, 1050}));
  EXPECT_EQ(r.app.viewports.back().width, 1920u);
  next = request::kBeginMove;
  r.key("m");
  r.go();
  EXPECT_FALSE(r.host.move_armed());
  next = request::kMaximise;
  r.key("m");
  r.go();
  EXPECT_FALSE(r.host.maximised());
  EXPECT_EQ(r.host.window_rect(), placed);
}

TEST(Host, WithoutADisplayMaximiseDoesNothing) {
  HostRun r;
  r.app.answer = [](const ChromeEvent&) { return request::kMaximise; };
  r.go();
  r.key("m");
  r.go();
  EXPECT_FALSE(r.host.maximised());
}

TEST(Host, AStoredGeometryIsFittedOntoTheSurfaces) {
  struct Case {
    GeometryRequest asked;
    DesktopRect expected;
  } cases[] = {
      // On the surface: kept as it is, partly off the edge included.
      {{100, 100, 400, 300}, {100, 100, 400, 300}},
      {{1700, 900, 400, 300}, {1700, 900, 400, 300}},
      // Far beyond the screen: cut to the work area and moved in.
      {{100, 100, 10000, 9000}, {0, 0, 1920, 1080}},
      {{1500, 50, 1000, 500}, {1500, 50, 1000, 500}},
      // Off every surface: cut and moved onto the nearest.
      {{5000, 5000, 300, 200}, {1620, 880, 300, 200}},
      // Zero sizes ask for nothing.
      {{10, 10, 0, 300}, {825, 270, 270, 540}},
  };
  for (const Case& c : cases) {
    HostRun r;
    r.loop.set_displays({display(0, 0, 1920, 1080)});
    r.app.pending_geometry = c.asked;
    r.go();
    EXPECT_EQ(r.host.window_rect(), c.expected) << c.asked.x << "," << c.asked.y;
    EXPECT_FALSE(r.app.pending_geometry.has_value());
  }
}

TEST(Host, APendingZoomIsAppliedClampedAndRecorded) {
  HostRun r;
  r.app.pending_zoom = 5.0f;
  r.go();
  EXPECT_EQ(r.host.viewport().zoom, kMaxZoom);
  EXPECT_EQ(r.app.zoom_setting, 5.0f);
  EXPECT_FALSE(r.app.pending_zoom.has_value());
  EXPECT_TRUE(r.app.zoom_ratios.empty());
  EXPECT_GE(r.app.viewport_changes, 1);
}

TEST(Host, SurfacesWakeWhenTheWindowEntersAndEvacuateWhenItLeaves) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 1000, 1000)});
  r.go();
  r.host.add_surface(r.loop.make_window({}), {1000, 0, 1000, 1000});
  r.post(we::Resized{1000, 1000}, 1);
  r.go();
  r.app.pending_geometry = GeometryRequest{900, 100, 300, 300};
  r.loop.post(UserEvent{4});
  r.go();
  // The window now lies mostly on the second surface, which became home.
  EXPECT_EQ(r.host.home(), 1u);
  EXPECT_FALSE(r.host.surfaces()[0].blank);
  EXPECT_EQ(r.host.surfaces()[1].input_region, (InputRegion{0, 95, 205, 310}));
  r.app.pending_geometry = GeometryRequest{1300, 100, 300, 300};
  r.loop.post(UserEvent{4});
  r.go();
  EXPECT_TRUE(r.host.surfaces()[0].blank);
  r.app.pending_geometry = GeometryRequest{800, 100, 300, 300};
  r.loop.post(UserEvent{4});
  r.go();
  EXPECT_FALSE(r.host.surfaces()[0].blank);
  EXPECT_TRUE(r.host.surfaces()[0].woke);
  EXPECT_EQ(r.host.extra_redraws(), 8);
  r.app.tick_changes = true;
  r.loop.post(UserEvent{4});
  r.go();
  EXPECT_FALSE(r.host.surfaces()[0].woke);  // the next redraw took it
  EXPECT_EQ(r.host.extra_redraws(), 0);
}

TEST(Host, InputRegionIsTheWindowGrownByTheShadowMarginOnTheSurface) {
  HostRun r;
  r.loop.set_displays({display(0, 0, 1920, 1080)});
  r.go();
  // 270 × 540: harmonic 360, unit ceil(360 / 32) = 12, margin 6.
  EXPECT_EQ(r.host.surfaces()[0].input_region, (InputRegion{819, 264, 282, 552}));
  EXPECT_EQ(r.window().input_region, (DesktopRect{819, 264, 282, 552}));
}

}  // namespace
}  // namespace vimra::host
