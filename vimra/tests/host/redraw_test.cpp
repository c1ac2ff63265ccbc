// Frames on the in-memory shell, with an application that paints known
// patterns and reports the damage the test gives it.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "host_fixture.hpp"
#include "vimra/host/debug_switches.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace vimra::host {
namespace {

using testing::HostRun;
using testing::display;
namespace we = window_event;

// Paints, inside the clip, a pattern that depends on the position and on a
// generation the test moves on; the window's outline is a 2-pixel rim of
// partial coverage, as a rounded window's anti-aliased edge would be.
class PatternApp final : public testing::RecordingApp {
 public:
  // Part of every painted colour. After a change, a pixel shows the new colour just where it was
  // really painted again.
  std::uint32_t generation = 0;
  std::optional<paint::PixelRect> damage;  // answered by frame_damage, else the whole viewport
  // One entry per render, as the host passed it and before it is clamped to the viewport.
  std::vector<paint::PixelRect> clips;
  // Counted on entry to each render, before anything is painted, so they tell whether the host
  // handed over fresh or kept buffers.
  std::vector<std::size_t> zero_pixels_at_render, full_mask_at_render;
  std::vector<float> zooms;

  static std::uint32_t pattern(std::size_t x, std::size_t y, std::uint32_t g) {
    // Alpha is full, so a painted pixel is never 0 and can be told from an empty one. Neighbours
    // differ by 7 across and 13 down, so content shifted by a pixel shows up. For example (150,
    // 50) in generation 0 gives 1050 + 650 = 1700, or 0xFF0006A4.
    return 0xFF000000u | static_cast<std::uint32_t>((x * 7 + y * 13 + g * 29) & 0xFFFFFF);
  }

  paint::PixelRect frame_damage(std::uint32_t w, std::uint32_t h) override {
    return damage.value_or(paint::PixelRect{0, 0, w, h});
  }

  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    ++renders;
    needs_redraw = false;
    scroll_request.reset();
    clips.push_back(ctx.clip);
    zooms.push_back(ctx.viewport.zoom);
    // Must come before the painting loop, which overwrites what is counted here.
    zero_pixels_at_render.push_back(static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 0u)));
    full_mask_at_render.push_back(
        static_cast<std::size_t>(std::count(ctx.mask_plane.begin(), ctx.mask_plane.end(), std::uint8_t{255})));
    const std::size_t w = ctx.viewport.width, h = ctx.viewport.height;
    // Leaves a count for the host to take up with the frame; the damage test checks that nothing
    // of it remains.
    paint::count_paint();
    // The clip is cut to the viewport, so a clip that reaches past it cannot write outside the
    // buffers.
    for (std::size_t y = ctx.clip.min_y; y < std::min(ctx.clip.max_y, h); ++y)
      for (std::size_t x = ctx.clip.min_x; x < std::min(ctx.clip.max_x, w); ++x) {
        pixels[y * w + x] = pattern(x, y, generation);
        // In a window 300 wide the rim is columns 0, 1, 298 and 299, and likewise for the rows.
        // Tests that compare colours use pixels inside it, where the coverage is 255.
        const bool rim = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
        ctx.mask_plane[y * w + x] = rim ? 128 : 255;
      }
  }
};

// Like the shared run, but with the pattern application and a choice of displays. The host comes
// last so that it is destroyed before what it refers to.
struct PatternRun {
  base::ManualClock clock;
  FakeEventLoop loop;
  PatternApp app;
  Host host{app, clock, [](ActiveLoop& l) { l.exit(); }};

  explicit PatternRun(std::vector<DisplayInfo> displays = {display(0, 0, 1000, 800)}) {
    // Set before the loop first runs, because that run brings up the window on these displays.
    loop.set_displays(std::move(displays));
    go();
  }
  // A failed assertion in a helper leaves only the helper. The test is marked as failed but goes
  // on with its next line.
  void go() { ASSERT_TRUE(loop.run(host).has_value()); }
  FakeWindowState& window(std::size_t i = 0) { return *loop.windows().at(i); }
  // One redraw through the shell.
  void frame() {
    loop.post_to(host.home(), we::RedrawRequested{});
    go();
  }
};

// The debug switches are set through a free function and outlive a single host. Resetting them in
// a destructor also works when an assertion ends the test early, so later tests start with all of
// them at 0.
struct SwitchReset {
  ~SwitchReset() {
    for (std::uint8_t i = 0; i < kDebugSwitchCount; ++i) set_debug_switch(static_cast<DebugSwitch>(i), 0);
  }
};

TEST(Redraw, NothingWhileTheHomeSurfaceIsNotReady) {
  base::ManualClock clock;
  FakeEventLoop loop;
  PatternApp app;
  Host host{app, clock, [](ActiveLoop& l) { l.exit(); }};
  // The loop has not run, so there is no surface to draw on. The call must return before it
  // renders or counts a frame.
  host.redraw();
  EXPECT_EQ(host.frame_stats().frames, 0u);
  EXPECT_EQ(app.renders, 0);
}

TEST(Redraw, AResizeGivesAFreshFramebufferAndMask) {
  PatternRun r;
  r.host.set_window_rect({10, 10, 300, 200});
  // The records of the setup and the resize are dropped, so what follows belongs to the one frame
  // under test.
  r.app.renders = 0;
  r.app.zero_pixels_at_render.clear();
  r.app.full_mask_at_render.clear();
  r.host.redraw();
  ASSERT_EQ(r.app.zero_pixels_at_render.size(), 1u);
  EXPECT_EQ(r.host.framebuffer().size(), 60000u);
  // All 300 × 200 pixels are zero and all mask bytes 255. Contents kept from the old size would
  // sit at wrong positions, since the row length has changed.
  EXPECT_EQ(r.app.zero_pixels_at_render[0], 60000u);
  EXPECT_EQ(r.app.full_mask_at_render[0], 60000u);
}

TEST(Redraw, SwitchesThatForceAFullRecomposition) {
  // Declared before the run, so it is destroyed after it and the switches are reset once the host
  // is gone.
  SwitchReset reset;
  PatternRun r;
  r.host.redraw();  // settles the wake and any pending full redraw
  // One pixel, so a forced frame, which gets the whole viewport as its clip, cannot be mistaken
  // for an incremental one.
  r.app.damage = paint::PixelRect{5, 5, 6, 6};
  struct Step {
    DebugSwitch sw;
    std::uint8_t value;
    bool forced;
  };
  // The order matters, since each step is judged against the values left by those before it.
  // Setting a switch to the value it already has forces nothing, while going from 1 to 2 or back
  // to 0 is a change. The damage outline and the skipped premultiply do not force a frame even
  // when they change.
  const Step steps[] = {
      {DebugSwitch::fps_strip, 1, true},       {DebugSwitch::fps_strip, 1, false},
      {DebugSwitch::damage_outline, 1, false}, {DebugSwitch::show_alpha, 1, true},
      {DebugSwitch::show_alpha, 2, true},      {DebugSwitch::show_alpha, 2, false},
      {DebugSwitch::opaque_tint, 1, true},     {DebugSwitch::skip_premult, 1, false},
      {DebugSwitch::hitmask, 1, true},         {DebugSwitch::hitmask, 0, true},
  };
  for (const Step& s : steps) {
    set_debug_switch(s.sw, s.value);
    // Cleared each time, so the single clip found below is that of this step.
    r.app.clips.clear();
    r.host.redraw();
    ASSERT_EQ(r.app.clips.size(), 1u);
    const paint::PixelRect whole{0, 0, r.host.viewport().width, r.host.viewport().height};
    EXPECT_EQ(r.app.clips[0], s.forced ? whole : *r.app.damage)
        << static_cast<int>(s.sw) << " = " << static_cast<int>(s.value);
  }
}

TEST(Redraw, AnEmptyFrameComposesNothingButCounts) {
  PatternRun r;
  r.host.redraw();
  const std::uint64_t frames = r.host.frame_stats().frames;
  // Copies, not references: the next frame works on the same buffers.
  const std::vector<std::uint32_t> before = r.host.surfaces()[0].pixels;
  const std::vector<std::uint32_t> fb(r.host.framebuffer().begin(), r.host.framebuffer().end());
  // Empty because its left and right edges are both 10, although it is 40 rows high.
  r.app.damage = paint::PixelRect{10, 10, 10, 50};
  // With new colours, any pixel painted by mistake would differ from the copies.
  r.app.generation = 9;
  r.host.redraw();
  EXPECT_EQ(r.host.surfaces()[0].pixels, before);
  EXPECT_TRUE(std::equal(fb.begin(), fb.end(), r.host.framebuffer().begin()));
  // The frame still counts, with a damage of zero.
  EXPECT_EQ(r.host.frame_stats().frames, frames + 1);
  EXPECT_EQ(r.host.frame_stats().damage, 0.0f);
}

TEST(Redraw, DamageFractionAndPaintedFrames) {
  PatternRun r;
  r.host.set_window_rect({0, 0, 200, 100});
  r.host.redraw();
  // 100 × 50 of 200 × 100 pixels, 5000 of 20000, which is the 0.25 expected below.
  r.app.damage = paint::PixelRect{0, 0, 100, 50};
  const std::uint64_t painted = r.host.frame_stats().painted_frames;
  r.host.redraw();
  EXPECT_FLOAT_EQ(r.host.frame_stats().damage, 0.25f);
  EXPECT_FLOAT_EQ(r.host.frame_stats().painted_damage, 0.25f);
  EXPECT_EQ(r.host.frame_stats().painted_frames, painted + 1);
  // Taking the count here returns what the frame left behind, which has to be nothing.
  EXPECT_EQ(paint::take_paint_count(), 0u) << "the frame took the paint count";
}


// Two surfaces side by side, the second with its own scale factor; the window
// straddles them.
struct TwoSurfaces : PatternRun {
  explicit TwoSurfaces(double second_scale) : PatternRun({display(0, 0, 1000, 1000)}) {
    host.add_surface(loop.make_window({}), {1000, 0, 1000, 1000}, second_scale);
    // The added surface gets its size through this event, so the loop has to run before the window
    // is laid across it.
    loop.post_to(1, we::Resized{1000, 1000});
    go();
    // Spans 850 to 1150. The surfaces meet at 1000, so each shows 150 columns of the window.
    host.set_window_rect({850, 100, 300, 300});
  }
};

TEST(Redraw, OnlyAForeignScaleIsPaintedAgain) {
  {
    // The scale differs from 1 by half a millionth, which the host takes as equal: one render
    // serves both surfaces.
    TwoSurfaces r(1.0000005);
    r.app.renders = 0;
    r.host.redraw();
    EXPECT_EQ(r.app.renders, 1);
    EXPECT_TRUE(r.host.scale_renders().empty());
  }
  TwoSurfaces r(2.0);
  r.app.renders = 0;
  r.app.zooms.clear();
  // Taken after the setup, so the difference below belongs to the one redraw.
  const int layouts = r.app.viewport_changes;
  r.host.redraw();
  EXPECT_EQ(r.app.renders, 2);
  ASSERT_EQ(r.host.scale_renders().size(), 1u);
  const ScaleRender& sr = r.host.scale_renders()[0];
  EXPECT_EQ(sr.scale, 2.0);
  EXPECT_EQ(sr.viewport.width, 300u);
  EXPECT_EQ(sr.viewport.height, 300u);
  // The foreign render keeps the size of 300 × 300 and doubles the zoom.
  EXPECT_EQ(sr.viewport.zoom, 2.0f * r.host.viewport().zoom);
  // The second entry, because the home render comes first.
  EXPECT_EQ(r.app.zooms.at(1), 2.0f * r.host.viewport().zoom);
  // Laid out for the foreign render, then for home again.
  EXPECT_EQ(r.app.viewport_changes, layouts + 2);
  // The home viewport has to be the last one reported. Otherwise the application would stay laid
  // out for the foreign scale, and its hit areas would no longer match the window.
  EXPECT_EQ(r.app.viewports.back(), r.host.viewport());
  // The foreign surface shows its own render: pattern at (0, 0) of the window
  // lies 150 units left of the second surface, off it; column 0 shows window x
  // 150, and row 150 window y 50 (the window starts at y 100).
  const SurfaceEntry& second = r.host.surfaces()[1];
  EXPECT_EQ(second.pixels[150 * 1000 + 0], paint::finalize_pixel(PatternApp::pattern(150, 50, 0), 255, false));
}

TEST(Redraw, AWokenSurfaceIsRecomposedWholeWithItsShadow) {
  PatternRun r({display(0, 0, 1000, 1000)});
  r.host.add_surface(r.loop.make_window({}), {1000, 0, 1000, 1000});
  r.loop.post_to(1, we::Resized{1000, 1000});
  r.go();
  // The window spans 1300 to 1600, so the first surface, which ends at 1000, shows none of it.
  r.host.set_window_rect({1300, 100, 300, 300});  // on the second surface alone
  r.host.redraw();
  r.host.set_window_rect({800, 100, 300, 300});   // back across both: the first wakes
  // The wake is noted when the window is moved and cleared by the redraw, so it has to be checked
  // in between.
  ASSERT_TRUE(r.host.surfaces()[0].woke);
  // Lies at (820, 120) on the first surface, away from every pixel checked below. Those can be
  // right only if the whole surface was composed.
  r.app.damage = paint::PixelRect{20, 20, 21, 21};  // an incremental frame elsewhere
  r.host.redraw();
  const SurfaceEntry& s = r.host.surfaces()[0];
  EXPECT_FALSE(s.woke);
  // Composed in full: an interior pixel far from the damage, and the shadow
  // below the window's bottom edge; far away, transparent.
  EXPECT_EQ(s.pixels[200 * 1000 + 900], paint::finalize_pixel(PatternApp::pattern(100, 100, 0), 255, false));
  std::uint32_t shade = 0;
  // The window's last row is 399. Four samples on a diagonal just below it are taken and the
  // highest alpha kept, so a single empty sample does not fail the test.
  for (int k = 0; k < 4; ++k) shade = std::max(shade, s.pixels[(401 + k) * 1000 + 950 + k] >> 24);
  EXPECT_GT(shade, 0u);
  EXPECT_EQ((s.pixels[401 * 1000 + 950] & 0xFFFFFF), 0u) << "black veil";
  EXPECT_EQ(s.pixels[900 * 1000 + 100], 0u);
}

TEST(Redraw, AMovedWindowLeavesNothingWhereItWas) {
  // Each move lands beside, above or below where the window was, sharing rows
  // or columns with it: the full frame after it clears the old place, left,
  // right, above and below the new one, and places the window whole.
  const std::int32_t x0 = 350, y0 = 300;
  // The window is 200 × 180, so each move takes it clear of its old place by 50 pixels in one
  // direction. In the other the two overlap: the first move still shares 130 rows, the third 160
  // columns.
  const std::pair<std::int32_t, std::int32_t> moves[] = {{250, 50}, {-250, -50}, {40, 230}, {-40, -230}};
  for (const auto& [dx, dy] : moves) {
    // A new host for each move, so nothing from the move before can hide or cause a stale pixel.
    PatternRun r;
    r.host.set_window_rect({x0, y0, 200, 180});
    r.host.redraw();
    const DesktopRect to{x0 + dx, y0 + dy, 200, 180};
    r.host.set_window_rect(to);
    r.host.redraw();
    const std::vector<std::uint32_t>& px = r.host.surfaces()[0].pixels;
    ASSERT_EQ(px.size(), 1000u * 800u);
    std::size_t stale = 0;
    for (std::int32_t y = 0; y < 800; ++y)
      for (std::int32_t x = 0; x < 1000; ++x) {
        // The shadow reaches well under 100 pixels from the window.
        const bool near = x >= to.x - 100 && x < to.x + 300 && y >= to.y - 100 && y < to.y + 280;
        // Outside the window and a margin of 100 for its shadow, each pixel has to be transparent.
        // After the first move the margin begins at column 500, so columns 350 to 499 of the old
        // place are checked.
        if (!near && px[static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x)] != 0) ++stale;
      }
    EXPECT_EQ(stale, 0u) << dx << "," << dy;
    // The first and last pixels inside the rim, and one in the middle. In a window of 200 × 180
    // the last one is (197, 177).
    for (const auto& [wx, wy] : {std::pair{2, 2}, std::pair{100, 90}, std::pair{197, 177}})
      EXPECT_EQ(px[static_cast<std::size_t>(to.y + wy) * 1000 + static_cast<std::size_t>(to.x + wx)],
                paint::finalize_pixel(PatternApp::pattern(static_cast<std::size_t>(wx), static_cast<std::size_t>(wy), 0),
                                      255, false))
          << dx << "," << dy;
  }
}

TEST(Redraw, AScrollBlitMovesEachSurfaceByItsOwnRatio) {
  PatternRun r;
  // The backing of this surface is 1.5 times its size, so window positions and distances are
  // scaled before the blit.
  r.host.set_surface_ratio(0, 1.5);
  r.host.set_window_rect({100, 100, 200, 200});
  r.host.redraw();
  const std::vector<std::uint32_t> before = r.host.surfaces()[0].pixels;
  const std::size_t bw = 1500;  // 1000 × 1.5
  ASSERT_EQ(before.size(), bw * 1200);
  // Content moves down by 7 rows and uncovers the 7 rows at the top of the region. Set right
  // before the redraw, because the render clears it.
  r.app.scroll_request = ScrollRequest{{10, 10, 190, 190}, 7, {10, 10, 190, 17}};
  // With nothing damaged, the blit alone changes the surface, so any difference comes from it.
  r.app.damage = paint::PixelRect{0, 0, 0, 0};
  r.host.redraw();
  // Region in the backing: 150 + nearest(10 × 1.5) = 165 to 150 + 285 = 435; 11 rows.
  const auto& after = r.host.surfaces()[0].pixels;
  // In the backing 7 rows become 10.5, rounded to 11. Row 176 is the first whose source, 165, lies
  // in the region, and 434 is the last row of the region.
  for (std::size_t y : {176u, 300u, 434u})
    for (std::size_t x : {165u, 300u, 434u}) EXPECT_EQ(after[y * bw + x], before[(y - 11) * bw + x]) << x << "," << y;
  // Row 170 is in the uncovered band, which runs from 165 to 175. It would be repainted as damage,
  // but there is none here, so the old pixels stay.
  EXPECT_EQ(after[170 * bw + 300], before[170 * bw + 300]) << "uncovered band kept";
  EXPECT_EQ(after[300 * bw + 164], before[300 * bw + 164]) << "left of the region";
}

// The application's content as the test knows it: one colour per pixel.
class ModelApp final : public testing::RecordingApp {
 public:
  // Holds one colour for each viewport pixel, row by row, so its size has to match the window
  // before the first render.
  std::vector<std::uint32_t> model;
  std::size_t width = 0;
  paint::PixelRect next_damage;

  // Unlike the pattern application, this one has no fallback: the test sets the damage before each
  // frame.
  paint::PixelRect frame_damage(std::uint32_t, std::uint32_t) override { return next_damage; }
  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    ++renders;
    needs_redraw = false;
    scroll_request.reset();
    const std::size_t w = ctx.viewport.width, h = ctx.viewport.height;
    for (std::size_t y = ctx.clip.min_y; y < std::min(ctx.clip.max_y, h); ++y)
      for (std::size_t x = ctx.clip.min_x; x < std::min(ctx.clip.max_x, w); ++x) {
        // Copied inside the clip alone. A pixel outside it is right just when the host kept it or
        // moved it correctly, and that is what the comparison at the end relies on.
        pixels[y * w + x] = model[y * w + x];
        ctx.mask_plane[y * w + x] = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h ? 128 : 255;
      }
  }
};

TEST(Redraw, IncrementalFramesShowWhatAFullFrameShows) {
  base::ManualClock clock;
  FakeEventLoop loop;
  ModelApp app;
  Host host{app, clock, [](ActiveLoop& l) { l.exit(); }};
  loop.set_displays({display(0, 0, 800, 600)});
  ASSERT_TRUE(loop.run(host).has_value());
  const DesktopRect rect{100, 80, 240, 180};
  host.set_window_rect(rect);
  const std::size_t w = rect.width, h = rect.height;
  app.width = w;
  // A fixed seed gives the same steps in each run, so a failure can be repeated. It must not be 0,
  // because the shifts and exclusive ors below would then return 0 for ever.
  std::uint32_t seed = 12345;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  app.model.assign(w * h, 0);
  for (auto& p : app.model) p = 0xFF000000u | (next() & 0xFFFFFF);
  // The first frame shows the whole model and is the base that the increments build on.
  host.redraw();
  for (int step = 0; step < 60; ++step) {
    paint::PixelRect damage;
    // Twenty of the sixty steps scroll; the others just change a widget.
    if (step % 3 == 0) {
      // A scroll of a list inside the outline, the uncovered band repainted.
      const paint::PixelRect region{10, 20, 200, 170};
      // From -10 to 10. At 0 nothing moves and the uncovered band is empty.
      const int dy = static_cast<int>(next() % 21) - 10;
      const std::size_t d = static_cast<std::size_t>(std::abs(dy));
      // A copy is needed because the loop writes the rows it would read: with a positive offset
      // the source row lies above and has already been overwritten.
      std::vector<std::uint32_t> old = app.model;
      for (std::size_t y = region.min_y; y < region.max_y; ++y)
        for (std::size_t x = region.min_x; x < region.max_x; ++x) {
          // With an offset of 4, row 24 takes its content from row 20, while row 20 would need row
          // 16, outside the region, and gets new colours.
          const long from = static_cast<long>(y) - dy;
          const bool uncovered = from < static_cast<long>(region.min_y) || from >= static_cast<long>(region.max_y);
          app.model[y * w + x] = uncovered ? 0xFF000000u | (next() & 0xFFFFFF) : old[static_cast<std::size_t>(from) * w + x];
        }
      // Downward scrolling uncovers the top rows, upward the bottom ones. For 4 that is rows 20 to
      // 24, for -4 rows 166 to 170, the end left out in both.
      const paint::PixelRect band = dy > 0 ? paint::PixelRect{region.min_x, region.min_y, region.max_x, region.min_y + d}
                                           : paint::PixelRect{region.min_x, region.max_y - d, region.max_x, region.max_y};
      app.scroll_request = ScrollRequest{region, dy, band};
      damage = band;
    }
    // A widget changed somewhere, sometimes on the outline itself.
    const std::size_t x0 = next() % w, y0 = next() % h;
    // At least one pixel and at most 40 × 30, cut off at the window's edge. The list evaluates its
    // values from left to right, so the random sequence does not depend on the compiler.
    const paint::PixelRect widget{x0, y0, std::min(w, x0 + 1 + next() % 40), std::min(h, y0 + 1 + next() % 30)};
    for (std::size_t y = widget.min_y; y < widget.max_y; ++y)
      for (std::size_t x = widget.min_x; x < widget.max_x; ++x) {
        const bool rim = x < 2 || y < 2 || x + 2 >= w || y + 2 >= h;
        // A rim pixel keeps its colour but stays within the damage. The outline is thus composed
        // again over an earlier frame, and its partial coverage must not add up.
        if (!rim) app.model[y * w + x] = 0xFF000000u | (next() & 0xFFFFFF);
      }
    // The scroll comes first and the widget is changed on top of it, so the widget may lie on rows
    // that have just moved.
    app.next_damage = paint::unite(damage, widget);
    host.redraw();
  }
  // A copy, since the frames below replace what the window shows.
  const std::vector<std::uint32_t> incremental = loop.windows()[0]->last_frame;
  host.set_window_rect({rect.x + 1, rect.y, rect.width, rect.height});
  host.set_window_rect(rect);  // moved and back: the next frame is forced
  // Nothing is reported as damaged, so just the forced frame can make the host paint everything.
  app.next_damage = {};
  host.redraw();
  const std::vector<std::uint32_t>& full = loop.windows()[0]->last_frame;
  ASSERT_EQ(incremental.size(), full.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < full.size(); ++i) differ += incremental[i] != full[i];
  EXPECT_EQ(differ, 0u);
}

TEST(Redraw, ARefusedFrameIsDroppedAndTheNextOneIsWhole) {
  PatternRun r;
  r.host.redraw();
  // The window refuses one frame and accepts those after it.
  r.window().refuse_presents = 1;
  const int presents = r.window().presents;
  r.app.damage = paint::PixelRect{5, 5, 6, 6};
  r.app.clips.clear();
  r.host.redraw();  // refused: the messenger goes on
  // The application has already painted into a frame that was not shown, so the host has to keep a
  // full redraw pending.
  EXPECT_TRUE(r.host.full_redraw());
  r.host.redraw();
  ASSERT_EQ(r.app.clips.size(), 2u);
  EXPECT_EQ(r.app.clips[1], (paint::PixelRect{0, 0, r.host.viewport().width, r.host.viewport().height}));
  // A refused attempt counts as well: one refused and one accepted.
  EXPECT_EQ(r.window().presents, presents + 2);
  EXPECT_FALSE(r.host.full_redraw());
  EXPECT_EQ(r.window().last_frame, r.host.surfaces()[0].pixels);
}

TEST(Redraw, APartialFramePresentsOnlyItsRectanglesAndAWholeOneFollowsARefusal) {
  PatternRun r;
  r.host.set_window_rect({100, 60, 300, 200});
  r.host.redraw();
  ASSERT_FALSE(r.window().last_damage.has_value()) << "a forced frame is presented whole";
  // What the window showed is marked: a whole copy would overwrite the mark.
  constexpr std::uint32_t kMark = 0x12345678u;
  std::fill(r.window().last_frame.begin(), r.window().last_frame.end(), kMark);
  // New colours make the repainted rectangle differ from what was there before.
  r.app.generation = 1;
  r.app.damage = paint::PixelRect{20, 30, 50, 40};
  r.host.redraw();
  const std::vector<std::uint32_t>& backing = r.host.surfaces()[0].pixels;
  // The window is at (100, 60), so damage from (20, 30) to (50, 40) becomes a rectangle of 30 × 10
  // at (120, 90).
  const FrameRect changed{120, 90, 30, 10};  // the damage at the window's place
  ASSERT_TRUE(r.window().last_damage.has_value());
  EXPECT_EQ(*r.window().last_damage, std::vector<FrameRect>{changed});
  // Surface position (130, 95) is window position (30, 35), inside the damage, and shows the new
  // generation.
  EXPECT_EQ(backing[95 * 1000 + 130], paint::finalize_pixel(PatternApp::pattern(30, 35, 1), 255, false));
  std::size_t wrong = 0;
  for (std::int32_t y = 0; y < 800; ++y)
    for (std::int32_t x = 0; x < 1000; ++x) {
      const bool inside = x >= changed.x && x < changed.x + changed.width && y >= changed.y &&
                          y < changed.y + changed.height;
      const std::size_t i = static_cast<std::size_t>(y) * 1000 + static_cast<std::size_t>(x);
      // Inside the rectangle the window must match the backing. Outside it the mark must have
      // survived, which proves that nothing else was copied.
      wrong += r.window().last_frame[i] != (inside ? backing[i] : kMark);
    }
  EXPECT_EQ(wrong, 0u);

  // A refused partial frame: the next one is composed and presented whole.
  r.window().refuse_presents = 1;
  r.app.damage = paint::PixelRect{60, 60, 70, 70};
  r.host.redraw();
  EXPECT_TRUE(r.host.full_redraw());
  r.host.redraw();
  // No rectangles are given, so the frame was presented whole and the refused change is shown with
  // it.
  EXPECT_FALSE(r.window().last_damage.has_value());
  EXPECT_EQ(r.window().last_frame, r.host.surfaces()[0].pixels);
}

TEST(Redraw, DraggingWithinOneSurfaceRotatesThePresentedFrame) {
  for (int wrap : {0, 1}) {
    PatternRun r({display(0, 0, 1920, 1080)});
    r.app.answer = [](const ChromeEvent& e) {
      const auto* b = std::get_if<chrome_event::MouseButton>(&e);
      return b && !b->released ? request::kBeginMove : request::kHandled;
    };
    const DesktopRect start = r.host.window_rect();
    // A point 20 pixels inside the window. The home surface starts at the origin, so desktop and
    // surface coordinates are the same.
    const float px = static_cast<float>(start.x + 20), py = static_cast<float>(start.y + 20);
    r.loop.post_to(0, we::CursorMoved{px, py});
    r.loop.post_to(0, we::MouseInput{MouseButton::left, 1, true});
    r.go();
    // Taken after the press has been handled, so it is the composition that the drag starts from.
    // The render count below is read at the same moment for the same reason.
    const std::vector<std::uint32_t> composed = r.host.surfaces()[0].pixels;
    ASSERT_EQ(composed.size(), 1920u * 1080u);
    const int renders = r.app.renders;
    // A drag of 5 to the right; 1925 is the same rotation of a 1920-wide frame,
    // but leaves the surface, so that one is recomposed.
    r.loop.post_to(0, we::CursorMoved{px + (wrap ? 1925 : 5), py});
    r.go();
    ASSERT_TRUE(r.host.moving());
    if (!wrap) {
      // The window's place is updated although no pixel is painted.
      EXPECT_EQ(r.host.window_rect().x, start.x + 5);
      EXPECT_EQ(r.app.renders, renders) << "nothing repainted";
      EXPECT_EQ(r.host.surfaces()[0].pixels, composed) << "the backing keeps the composition";
      std::vector<std::uint32_t> rotated = composed;
      // Column x goes to (x + 5) mod 1920, so columns 1915 to 1919 wrap round to 0 to 4. The frame
      // shown is the old composition turned in this way, while the backing stays as it was.
      for (std::size_t y = 0; y < 1080; ++y)
        for (std::size_t x = 0; x < 1920; ++x) rotated[y * 1920 + (x + 5) % 1920] = composed[y * 1920 + x];
      EXPECT_EQ(r.window().last_frame, rotated);
    } else {
      EXPECT_GT(r.app.renders, renders) << "off the surface: a real frame";
    }
  }
}

}  // namespace
}  // namespace vimra::host
