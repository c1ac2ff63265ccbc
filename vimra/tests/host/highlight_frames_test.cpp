// Highlights and debug overlays in whole frames on the in-memory shell: a
// hover reaches the screen without painting, forced frames forget the tinted
// ids, and the strip, the outline and the decay act where they should.

#include <gtest/gtest.h>

#include <map>

#include "host_fixture.hpp"
#include "vimra/host/debug_switches.hpp"
#include "vimra/host/frame_overlays.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace vimra::host {
namespace {

constexpr std::uint32_t kCanvasColour = 0xFF202020;
// What the composite makes of it, and what a highlight's plain rewrite writes.
constexpr std::uint32_t kComposed = paint::finalize_pixel(kCanvasColour, 255, false);
constexpr std::uint32_t kPlain = 0xFFDFDFDF;

// Paints its clip in one colour, gives widget 5 the block (10, 10)–(30, 20)
// in the chrome mask, and tints the ids the test sets.
class TintApp final : public testing::RecordingApp {
 public:
  std::map<HitId, std::uint32_t> tints;
  paint::PixelRect next_damage;

  TintApp() { widgets.push_back({10, 10, 30, 20, 5}); }
  paint::PixelRect frame_damage(std::uint32_t, std::uint32_t) override { return next_damage; }
  void highlight_tables(std::uint32_t, std::uint32_t, HighlightTables& tables) override {
    tables.reset(8);
    for (const auto& [id, tint] : tints) {
      tables.tints[id] = tint;
      tables.rects[id] = paint::PixelRect{10, 10, 30, 20};
    }
  }
  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    RecordingApp::render(pixels, ctx);
    const std::size_t w = ctx.viewport.width;
    for (std::size_t y = ctx.clip.min_y; y < ctx.clip.max_y; ++y)
      for (std::size_t x = ctx.clip.min_x; x < ctx.clip.max_x; ++x) {
        pixels[y * w + x] = kCanvasColour;
        ctx.mask_plane[y * w + x] = 255;
      }
    if (!ctx.clip.empty()) paint::count_paint();
  }
};

struct TintRun {
  base::ManualClock clock;
  FakeEventLoop loop;
  TintApp app;
  Host host{app, clock, [](ActiveLoop& l) { l.exit(); }};

  TintRun() {
    loop.set_displays({testing::display(0, 0, 800, 600)});
    EXPECT_TRUE(loop.run(host).has_value());
    host.set_window_rect({100, 80, 200, 150});
    host.redraw();
  }
  // A backing pixel of the home surface at window coordinates (x, y).
  std::uint32_t backing(std::size_t x, std::size_t y) const {
    return host.surfaces()[0].pixels[(80 + y) * 800 + 100 + x];
  }
  std::uint32_t shown(std::size_t x, std::size_t y) { return loop.windows().at(0)->last_frame[(80 + y) * 800 + 100 + x]; }
};

struct SwitchesOff {
  ~SwitchesOff() {
    for (std::uint8_t i = 0; i < kDebugSwitchCount; ++i) set_debug_switch(static_cast<DebugSwitch>(i), 0);
  }
};

TEST(HighlightFrames, AHoverReachesTheScreenWithoutPainting) {
  TintRun r;
  ASSERT_EQ(r.shown(15, 15), kComposed);
  const std::uint64_t painted = r.host.frame_stats().painted_frames;
  r.app.tints[5] = 0x00101010;
  r.host.redraw();
  EXPECT_EQ(r.host.frame_stats().painted_frames, painted);
  EXPECT_EQ(r.shown(15, 15), 0xFFCFCFCFu);
  EXPECT_EQ(r.shown(31, 15), kComposed);
  EXPECT_EQ(r.host.highlight_memory()[5], 1);
  // The hover ends: the plain colour is shown again, still without painting.
  r.app.tints.clear();
  r.host.redraw();
  EXPECT_EQ(r.shown(15, 15), kPlain);
  EXPECT_EQ(r.host.highlight_memory()[5], 0);
  EXPECT_EQ(r.host.frame_stats().painted_frames, painted);
}

TEST(HighlightFrames, AForcedFrameForgetsTheTintedIds) {
  TintRun r;
  r.app.tints[5] = 0x00101010;
  r.host.redraw();
  ASSERT_EQ(r.host.highlight_memory()[5], 1);
  r.app.tints.clear();
  r.host.set_window_rect({101, 80, 200, 150});  // a move forces the next frame
  r.host.redraw();
  EXPECT_EQ(std::count(r.host.highlight_memory().begin(), r.host.highlight_memory().end(), 1), 0);
  EXPECT_EQ(r.host.surfaces()[0].pixels[(80 + 15) * 800 + 101 + 15], kComposed) << "composed, not rewritten";
}

TEST(HighlightFrames, TheStripNeverCountsAsPainting) {
  SwitchesOff off;
  TintRun r;
  set_debug_switch(DebugSwitch::fps_strip, 1);
  r.host.redraw();  // forced by the switch
  const FrameStats before = r.host.frame_stats();
  r.host.redraw();  // nothing changed
  EXPECT_EQ(r.host.frame_stats().painted_frames, before.painted_frames);
  EXPECT_EQ(r.host.frame_stats().frames, before.frames + 1);
  // h = 150: the strip starts at row 137 + 0, over the window's width.
  const std::size_t top = stats_strip_top(150);
  ASSERT_EQ(top, 137u);
  for (std::size_t y : {top, top + 12})
    EXPECT_NE(r.backing(100, y), kComposed) << y;
  EXPECT_EQ(r.backing(100, top - 1), kComposed);
}

TEST(HighlightFrames, TheOutlineIsOnlyInThePresentedFrame) {
  SwitchesOff off;
  TintRun r;
  set_debug_switch(DebugSwitch::damage_outline, 1);
  r.app.next_damage = {10, 10, 11, 50};
  r.host.redraw();
  EXPECT_EQ(r.shown(10, 10), 0xFFFF00FFu);
  EXPECT_EQ(r.shown(10, 49), 0xFFFF00FFu);
  EXPECT_EQ(r.shown(11, 30), kComposed);
  EXPECT_EQ(r.backing(10, 10), kComposed);
  // The next frame outlines its own rectangle only.
  r.app.next_damage = {60, 60, 70, 70};
  r.host.redraw();
  EXPECT_EQ(r.shown(10, 10), kComposed);
  EXPECT_EQ(r.shown(60, 60), 0xFFFF00FFu);
}

TEST(HighlightFrames, DecayDarkensWhatAFrameDoesNotRecompose) {
  SwitchesOff off;
  TintRun r;
  set_debug_switch(DebugSwitch::screen_decay, 1);
  r.app.next_damage = {0, 0, 5, 5};
  r.host.redraw();
  EXPECT_EQ(r.backing(100, 100), kComposed - 0x040404);
  EXPECT_EQ(r.shown(100, 100), kComposed - 0x040404);
  EXPECT_EQ(r.backing(2, 2), kComposed) << "recomposed";
  r.host.redraw();
  EXPECT_EQ(r.backing(100, 100), kComposed - 0x080808);
}

}  // namespace
}  // namespace vimra::host
