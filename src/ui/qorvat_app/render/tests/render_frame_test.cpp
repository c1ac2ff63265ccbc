// One frame of the application through its own render: the PERF lines on the
// manual clock, pressed flags, zoom, the retained layers, the call layer, the
// chord panel, and the window chrome (outline, border, badge, title, controls).

#include <gtest/gtest.h>

#include "zemk/pair.hpp"

#include <chrono>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/render_timer.hpp"
#include "vimra/host/debug_switches.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/noise.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using vimra::host::DebugSwitch;

// Frames are rendered from the fixture's application and judged by what they leave behind: log
// lines, canvas pixels, the hit mask and the chrome's fields. A test sets state on `app`, calls
// `frame()`, then reads back through helpers such as `pixel`, `covered`, `hit` and `run`. State
// carries over between frames of a test, and the chrome is kept in a retained layer, so tests that
// change its look mark `planes[1].dirty` before the next frame, except where the missing mark is
// the point. The timer tests drive `RenderTimer` directly on the same manual clock.
class RenderFrame : public testing::ScreenTest {
 protected:
  // The switches and the display base are set through free functions, not on `app`, so they would
  // outlive the test and change the next one. They are put back before the base class takes the
  // application down.
  void TearDown() override {
    vimra::host::set_debug_switch(DebugSwitch::skip_chrome, 0);
    vimra::host::set_debug_switch(DebugSwitch::skip_controls, 0);
    text::set_display_base(12);
    ScreenTest::TearDown();
  }
  // The pre stage takes `ms` on the manual clock.
  void slow_pre_stage(std::chrono::milliseconds ms) {
    // Starting again from the default list keeps repeated calls from piling up: without it the
    // second row of a table would also spend the first row's time.
    app->frame_preparers = default_frame_preparers();
    app->frame_preparers.push_back([this, ms](QorvatApp&, const vimra::host::HostCtx&) { clock.advance(ms); });
  }
  // True if the id covers at least one pixel of the mask, wherever that is. It suits cases where
  // the window's size, and so the control's place, varies.
  bool any_hit(vimra::host::HitId id) const {
    const auto ids = app->chrome->mask.ids();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
  }
  // An opaque colour as it lands on an empty canvas pixel.
  static std::uint32_t on_canvas(std::uint32_t colour) { return vimra::paint::under(0, colour); }
  // The background fill's pixel at (x, y) of a window of the viewport's size.
  std::uint32_t backdrop_at(std::size_t x, std::size_t y) const {
    // The fill is painted into a buffer of its own, under nothing else, so the expected pixel does
    // not come from the frame being tested. The size must equal the viewport's for the positions
    // to match.
    std::vector<std::uint32_t> pixels(viewport.width * viewport.height, 0);
    vimra::paint::PixelRect damage;
    const vimra::paint::Canvas fill(pixels, damage, viewport.width, viewport.height);
    vimra::paint::fill_noise_under(fill, std::nullopt, true, std::nullopt, 0, std::nullopt, 0, std::nullopt);
    return fill.at(x, y);
  }
  // Kinds 0 to 2 are the window controls from left to right and 3 is the badge, as the hit tests
  // below show.
  vimra::host::HitId control_id(std::size_t kind) const { return app->chrome->buttons[kind].hit_id; }
};

// Covers both limits of the log. A frame of 16 ms is silent and one of 17 ms gives the single
// "took" line, while 1500 ms adds the breakdown before it and the stages after it.
TEST_F(RenderFrame, PerfLinesOnTheManualClock) {
  struct Case {
    std::chrono::milliseconds took;
    Screen screen;
    std::vector<std::string> want;
  };
  // In the last row the same 1500 ms appears under two names. The breakdown has a separate "pre"
  // entry, but the stage timer is already running during the pre stage and sets its first mark
  // after the chrome, so its "bg+chrome" takes the whole time.
  const Case cases[] = {
      {16ms, Screen::ready(), {}},
      {17ms, Screen::ready(), {"PERF: render took 17ms on Ready (UI thread)"}},
      {17ms, Screen::settings(9), {"PERF: render took 17ms on Settings:Vault (UI thread)"}},
      {1500ms,
       Screen::searching(),
       {"PERF: render breakdown \u2014 pre 1500ms, bg+chrome 0ms, content 0ms, flatten 0ms",
        "PERF: render took 1500ms on Searching (UI thread)",
        "PERF: render stages on Searching \u2014 bg+chrome 1500ms, body 0ms, tail 0ms"}},
  };
  for (const Case& c : cases) {
    // Lines from the row before would otherwise be compared again, since the log is shared by the
    // rows.
    logging::clear_log();
    app->screen = c.screen;
    slow_pre_stage(c.took);
    frame();
    EXPECT_EQ(testing::log_lines_starting("PERF: render"), c.want) << c.took.count();
  }
}

// Marks are given as times since the start, while the report prints the differences. With marks at
// 5, 900 and 950 ms and an end at 1200 ms, the stages are 5, 895 and 50 ms, and the tail is the
// remaining 250 ms.
TEST_F(RenderFrame, TimerStagesInPushOrderAndTheTail) {
  struct Case {
    std::vector<std::pair<std::chrono::milliseconds, const char*>> marks;
    std::chrono::milliseconds end;
    bool verbose;
    std::string want;
  };
  // The limit for the stage line is exclusive: 1000 ms logs nothing and 1001 ms does. `verbose`
  // lifts it, so 3 ms is enough. With no marks the list is empty, but the separator before the
  // tail stays.
  const Case cases[] = {
      {{{5ms, "bg+chrome"}, {900ms, "pre-rows"}, {950ms, "body"}},
       1200ms,
       false,
       "PERF: render stages on Conversation \u2014 bg+chrome 5ms, pre-rows 895ms, body 50ms, tail 250ms"},
      {{}, 1001ms, false, "PERF: render stages on Conversation \u2014 , tail 1001ms"},
      {{{2ms, "body"}}, 3ms, true, "PERF: render stages on Conversation \u2014 body 2ms, tail 1ms"},
      {{{2ms, "body"}}, 1000ms, false, ""},
      {{{5ms, "bg+chrome"}, {900ms, "body"}}, 1200ms, false,
       "PERF: render stages on Conversation \u2014 bg+chrome 5ms, body 895ms, tail 300ms"},
      {{{400ms, "body"}}, 1001ms, false, "PERF: render stages on Conversation \u2014 body 400ms, tail 601ms"},
  };
  for (const Case& c : cases) {
    logging::clear_log();
    RenderTimer timer = RenderTimer::start(clock, "Conversation");
    timer.verbose = c.verbose;
    // Holds how far the clock has already been moved, so that each advance is only the step from
    // the previous mark.
    std::chrono::milliseconds at{0};
    for (const auto& [mark_at, label] : c.marks) {
      clock.advance(mark_at - at);
      at = mark_at;
      timer.mark(label);
    }
    clock.advance(c.end - at);
    // Reporting takes the timer as an rvalue: it is used up here and must not be marked again.
    std::move(timer).report();
    const auto lines = testing::log_lines_starting("PERF: render stages");
    if (c.want.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      EXPECT_EQ(lines, std::vector<std::string>{c.want});
    }
  }
}

// A timer logs when it is reported, or else when it is destroyed, and never twice. An early return
// from the render therefore still leaves its line.
TEST_F(RenderFrame, TimerLogsOnceOnEveryWayOutOfTheRender) {
  struct Case {
    const char* what;
    std::chrono::milliseconds took;
    std::vector<std::string> want;
  };
  // At 1001 ms both limits are passed, so the "took" line and the stage line appear together.
  // Negative time counts as none and logs nothing.
  const Case cases[] = {
      {"16 ms", 16ms, {}},
      {"17 ms", 17ms, {"PERF: render took 17ms on Ready (UI thread)"}},
      {"1001 ms", 1001ms,
       {"PERF: render took 1001ms on Ready (UI thread)", "PERF: render stages on Ready \u2014 , tail 1001ms"}},
      {"a clock that went back", -5ms, {}},
  };
  for (const Case& c : cases) {
    for (const bool reported : {true, false}) {
      logging::clear_log();
      {
        // The inner scope matters: the timers must be destroyed before the log is read, because in
        // the unreported round it is the destructor that writes the line.
        RenderTimer timer = RenderTimer::start(clock, "Ready");
        clock.advance(c.took);
        // After the move two objects reach the end of the scope. If the moved-from one still
        // logged, each expected line would appear twice.
        RenderTimer moved = std::move(timer);  // the render hands its timer on
        if (reported) std::move(moved).report();
      }
      EXPECT_EQ(testing::log_lines_starting("PERF: render"), c.want) << c.what << (reported ? "" : ", left early");
    }
  }
  logging::clear_log();
  RenderTimer timer = RenderTimer::start(clock, "Ready");
  timer.verbose = true;
  // With the clock 3 ms behind the start, both the stage and the tail must be held at 0 rather
  // than go negative or wrap to a huge unsigned value. Being verbose, the timer still prints its
  // stages, but there is no "took" line.
  clock.advance(-3ms);
  timer.mark("body");
  std::move(timer).report();
  EXPECT_EQ(testing::log_lines_starting("PERF: render"),
            std::vector<std::string>{"PERF: render stages on Ready \u2014 body 0ms, tail 0ms"});
  const base::Clock::Monotonic now = clock.monotonic_now();
  EXPECT_EQ(static_cast<std::uint64_t>(elapsed_ms(now, now - 1ms)), 0u);
  // Part milliseconds are cut off, not rounded: 1999.999 ms gives 1999. The start comes first and
  // the end second, and an end before the start gives 0.
  EXPECT_EQ(static_cast<std::uint64_t>(elapsed_ms(now, now + 1999999us)), 1999u);
}

// Each frame compares the held id with the button's own and updates its `pressed` flag, so the
// flag changes at the next frame and not when `pressed` is assigned.
TEST_F(RenderFrame, PressedFlagsFollowTheHeldWidget) {
  app->screen = Screen::launch(LaunchStatus::Idle);
  auto& box = app->pair_words_box.emplace(app->hit_ids.next());
  box.set_rect(320, 220, 400, 40);
  box.insert_str("ana", renderer);
  auto& attest = app->attest_button.emplace(app->hit_ids.next(), "Attest");
  attest.set_rect(320, 300, 200, 40);
  pressed = attest.id;
  frame();
  EXPECT_TRUE(attest.pressed);
  frame();
  // The second frame sets the same value again. Marking the button for that would repaint it on
  // every frame while it is held.
  EXPECT_FALSE(attest.damage_rect(640, 400)) << "an unchanged button is not marked for repaint";
  pressed = vimra::host::kNoHit;
  frame();
  EXPECT_FALSE(attest.pressed);
  attest.set_enabled(false);
  // The flag is set by hand against a released pointer. An enabled button would have it cleared by
  // the next frame, so its survival shows that the disabled button is passed over.
  attest.pressed = true;
  frame();
  EXPECT_TRUE(attest.pressed) << "a disabled button's flag is not touched";
}

// The zoom last seen follows every change, but only a change made with the modifier down is
// flagged for saving. The step to 1.5 is taken without it and the step to 2.0 with it.
TEST_F(RenderFrame, ZoomIsMarkedForTheWriterOnlyWithTheModifierHeld) {
  frame();
  EXPECT_FLOAT_EQ(app->last_zoom, 1.0f);
  resize(640, 400, 1.5f);
  frame();
  EXPECT_FALSE(app->zoom_dirty);
  EXPECT_FLOAT_EQ(app->last_zoom, 1.5f);
  resize(640, 400, 2.0f);
  control = true;
  frame();
  EXPECT_TRUE(app->zoom_dirty);
}

// The layer is first painted as focused, then the focus is changed behind its back. With no shift
// the next frame reuses the old layer and keeps the focused colour; with a shift of 12 it must
// paint the layer again and show the unfocused one.
TEST_F(RenderFrame, AWholeFrameWithAShiftPendingRepaintsTheLayers) {
  for (const std::int32_t shift : {0, 12}) {
    app->chrome->focused = true;
    app->chrome->planes[1].dirty = true;
    frame();
    // A change the layer shows, without marking it.
    app->chrome->focused = false;
    app->pending_scroll = shift;
    frame();
    // At this width the unit is 16 and the control box is 7 units wide, so its left line is at x =
    // 640 - 112 = 528.
    const std::uint32_t box_line = pixel(640 - 7 * 16, 10);
    EXPECT_EQ(box_line, on_canvas(shift == 0 ? 0xff9db2cbu : 0xffc6ccd1u)) << shift;
    // The shift is spent by the frame that used it; left in place, it would be applied again by
    // the next one.
    EXPECT_EQ(app->pending_scroll, 0);
  }
}

// An empty colour table must be tolerated, not indexed: turning the view on without one changes no
// pixel.
TEST_F(RenderFrame, TheHitMaskViewWithoutATableLeavesTheCanvas) {
  frame();
  const std::vector<std::uint32_t> plain = pixels;
  app->hitmask_view = true;
  frame();
  EXPECT_EQ(pixels, plain);
  // Every entry has the same colour, so the pixel checked does not depend on which id lies there.
  app->hitmask_colours.assign(256, 0xff123456u);
  frame();
  EXPECT_EQ(pixel(320, 200), 0xff123456u);
}

// A first frame fills the mask with the controls, so the empty mask afterwards proves that the
// call removed them and not that they were never there.
TEST_F(RenderFrame, ARingingCallLeavesNothingThatAnswers) {
  app->screen = Screen::ready();
  frame();
  ASSERT_TRUE(any_hit(control_id(2)));
  app->call = wave::WaveState{};
  bool drawn = false;
  app->call_layer = [&](QorvatApp&, vimra::paint::Canvas&, const vimra::host::HostCtx&, vimra::host::HitMask*) {
    drawn = true;
  };
  frame();
  EXPECT_TRUE(drawn);
  const auto ids = app->chrome->mask.ids();
  EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](auto id) { return id == 0; }));
  EXPECT_EQ(app->chrome->title, "") << "no title under a call";
}

// The panel needs at least 200 by 120 pixels, and one pixel less either way hides it. It also
// outlives the last key time briefly: it is still there after 30 ms and gone after 50 ms.
TEST_F(RenderFrame, TheChordPanel) {
  struct Case {
    std::uint32_t w, h;
    std::chrono::milliseconds since_release;
    bool shown;
  };
  const Case cases[] = {
      {200, 120, 0ms, true},  {199, 120, 0ms, false}, {200, 119, 0ms, false},
      {640, 400, 30ms, true}, {640, 400, 50ms, false},
  };
  for (const Case& c : cases) {
    resize(c.w, c.h);
    const auto now = clock.monotonic_now();
    // The times are stamped before the clock moves, so the last entry is exactly `since_release`
    // old when the frame is drawn.
    app->chord_keys = {now - 1s, std::nullopt, now - 1s, now};
    clock.advance(c.since_release);
    frame();
    const vimra::text::DrawnRun* title = run("Debug chord \u2014 [ + ] then \u2026");
    EXPECT_EQ(title != nullptr, c.shown) << c.w << "x" << c.h << " " << c.since_release.count();
    // A hidden panel has no runs, and the lookups below would return null pointers.
    if (!title) continue;
    EXPECT_EQ(title->weight, 500);
    EXPECT_EQ(title->colour, 0xff000000u);
    ASSERT_TRUE(run("h  \u2014  Hit-mask overlay"));
    ASSERT_TRUE(run("x  \u2014  Nuke vault + un-attest + wipe logs + EXIT for a clean relaunch (dev only)"));
    const float s = 0.014f * viewport.harmonic;
    // A smaller y is higher up, so the hit-mask row stands above the premultiply row.
    EXPECT_LT(run("h  \u2014  Hit-mask overlay")->y, run("p  \u2014  Skip premultiply")->y) << "rows keep their order";
    EXPECT_FLOAT_EQ(run("p  \u2014  Skip premultiply")->size, s);
  }
}

// The window's edge is two lines, an outer and an inner one, both coloured by focus, and its
// corners are cut out. Skipping the chrome leaves square, fully covered corners and the plain
// background up to the edge.
TEST_F(RenderFrame, CornersBorderAndFocus) {
  struct Case {
    bool focused;
    bool skip;
    std::uint32_t outer, inner;
  };
  const Case cases[] = {
      {true, false, 0xffd5c6b9u, 0xff9db2cbu},
      {false, false, 0xffd3d3cfu, 0xffc6ccd1u},
      {true, true, 0, 0},
  };
  for (const Case& c : cases) {
    vimra::host::set_debug_switch(DebugSwitch::skip_chrome, c.skip ? 1 : 0);
    app->on_focus(c.focused);
    // The border is part of the retained layer, so the new focus colour or switch might not show
    // without this mark.
    app->chrome->planes[1].dirty = true;
    frame();
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {0, 399}, {639, 399}}) {
      EXPECT_EQ(covered(x, y), c.skip ? 255 : 0) << x << "," << y;
    }
    EXPECT_EQ(covered(320, 0), 255);
    EXPECT_EQ(covered(0, 200), 255);
    if (c.skip) {
      EXPECT_EQ(pixel(320, 0), backdrop_at(320, 0)) << "content reaches the edge";
      // There are no border lines or rounded corners to measure in this case, and its two colours
      // are placeholders.
      continue;
    }
    EXPECT_EQ(pixel(320, 0), on_canvas(c.outer));
    EXPECT_EQ(pixel(320, 1), on_canvas(c.inner));
    EXPECT_EQ(pixel(0, 200), on_canvas(c.outer));
    EXPECT_EQ(pixel(1, 200), on_canvas(c.inner));
    EXPECT_EQ(pixel(639, 200), on_canvas(c.outer));
    EXPECT_EQ(pixel(320, 399), on_canvas(c.outer));
    // The corner's anti-aliased edge: some row takes a fraction.
    bool fraction = false;
    // Row 2 crosses the rounded corner near the left edge. A corner cut without smoothing would
    // give only 0 and 255 here.
    for (std::size_t x = 0; x < 40; ++x) fraction |= covered(x, 2) > 0 && covered(x, 2) < 255;
    EXPECT_TRUE(fraction);
  }
}

// The points lie at the cells' middles, and the maximise cell is also tried at y = 8 and y = 24,
// so the whole cell must answer and not just the glyph's middle.
TEST_F(RenderFrame, EachControlAnswersAtItsCellAndTheBadgeAsTheTitle) {
  // 640 × 400: u = 16, the box from 528, cells 528..568, 568..600, 600..640.
  app->chrome->accent = vimra::host::ChromeAccent{0xff336699u, true};
  frame();
  EXPECT_EQ(hit(548, 16), control_id(0));
  EXPECT_EQ(hit(584, 8), control_id(1));
  EXPECT_EQ(hit(584, 24), control_id(1));
  EXPECT_EQ(hit(620, 16), control_id(2));
  EXPECT_EQ(hit(38, 38), control_id(3)) << "the badge";
  EXPECT_EQ(hit(320, 200), 0);
  // Ids stay through frames that only repaint a part.
  frame(vimra::paint::PixelRect{500, 0, 640, 40});
  EXPECT_EQ(hit(620, 16), control_id(2));
  EXPECT_EQ(pixel(584, 16) != 0, true) << "the maximise glyph";
}

// Controls and title are dropped separately. At u = 12 the controls need 84 pixels of a 64-pixel
// window and go; at u = 4 they need 28 and stay, though the title is still too small to show.
TEST_F(RenderFrame, ControlsAndTitleNeedRoom) {
  struct Case {
    std::uint32_t w, h;
    float zoom;
    bool controls, title;
  };
  const Case cases[] = {
      {64, 4000, 3.0f, false, false},  // u = 12: 7u wider than the window, no room for a title
      {64, 4000, 1.0f, true, false},   // u = 4: no title below 8
      {200, 200, 1.0f, true, false},   // u = 7
      {240, 240, 1.0f, true, true},    // u = 8
  };
  for (const Case& c : cases) {
    resize(c.w, c.h, c.zoom);
    // The launch screen is used because its title is a fixed text, which can then be looked up
    // among the drawn runs.
    app->screen = Screen::launch(LaunchStatus::Idle);
    app->chrome->planes[1].dirty = true;
    frame();
    EXPECT_EQ(any_hit(control_id(0)), c.controls) << c.w << "x" << c.h << " @" << c.zoom;
    EXPECT_EQ(run("\u2039 Network") != nullptr, c.title) << c.w << "x" << c.h << " @" << c.zoom;
  }
}

// The rows run in order on one application and build on each other: the contact made in one row is
// named in the next and is still open when the call rows run. Moving a row changes what the later
// ones see.
TEST_F(RenderFrame, TitlePerScreen) {
  text::set_display_base(10);
  // The store uses the process's time base, and `now` is read from it, so that the peer row added
  // below counts as recent.
  app->peer_store = std::make_shared<network::zemk::PeerStore>(network::process_time_base());
  const std::int64_t now = app->peer_store->time().now_ticks();
  struct Case {
    const char* what;
    std::function<void(QorvatApp&)> set;
    std::string want;
  };
  const Case cases[] = {
      {"launch", [](QorvatApp& a) { a.screen = Screen::launch(LaunchStatus::Idle); }, "\u2039 Network"},
      {"no peers", [](QorvatApp& a) { a.screen = Screen::ready(); }, "0 peers"},
      {"one recent peer and a reported total of 1",
       [now](QorvatApp& a) {
         a.screen = Screen::ready();
         network::zemk::StoredPeer p;
         p.record.device_key.fill(9);
         p.seen = now;
         // Both rows hold the same device, so they count once. The lock is a temporary and is
         // released at the end of the statement, before the frame reads the store.
         a.peer_store->lock().rows() = {p, p};
         a.attested_peer_count = 1;
       },
       "1 peer"},
      {"the reported total less one",
       [](QorvatApp& a) {
         a.screen = Screen::ready();
         a.peer_store->lock().rows().clear();
         // With no rows left the number comes from the reported total alone, less one: 4 gives "3
         // peers". In the row before, a total of 1 left none, and the local device supplied the
         // one.
         a.attested_peer_count = 4;
       },
       "3 peers"},
      {"settings", [](QorvatApp& a) { a.screen = Screen::settings(0); }, ""},
      {"conversation with no contact", [](QorvatApp& a) { a.screen = Screen::conversation(); }, "Conversation"},
      {"a contact without a name",
       [](QorvatApp& a) {
         a.identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(base::testing::filled(0x11)));
         types::Contact c;
         c.identity_key = base::testing::filled(0x21);
         a.contacts = {c};
         // The open conversation is found by its token, so this must be taken from the contact
         // after it has been stored.
         a.open_conversation = contact_token(a, a.contacts[0]);
         a.screen = Screen::conversation();
       },
       zemk::pseudonym_words(base::testing::filled(0x21))},
      {"a named contact", [](QorvatApp& a) { a.contacts[0].published_name = "Ana"; }, "Ana"},
      {"a call set aside brings it back",
       [](QorvatApp& a) {
         a.call = wave::WaveState{.phase = wave::WavePhase::Active};
         a.call_answered = true;
         a.call_overlay_set_aside = true;
       },
       "Ana"},
      {"the call over the screen", [](QorvatApp& a) { a.call_overlay_set_aside = false; }, ""},
  };
  for (const Case& c : cases) {
    c.set(*app);
    // Clearing the mark shows that the title is worked out on a frame even when nobody has asked
    // for the chrome to be repainted.
    app->chrome->planes[1].dirty = false;
    frame();
    EXPECT_EQ(app->chrome->title, c.want) << c.what;
  }
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// Adds nothing to the fixture and only gives the tests below a suite name of their own.
class RenderChrome : public RenderFrame {};

TEST_F(RenderChrome, TheBadgeAndTitleFollowTheCollapsingHeader) {
  app->chrome->accent = vimra::host::ChromeAccent{0xff336699u, true};
  app->screen = Screen::conversation();
  struct Case {
    float hide;
    float want;
  };
  for (const Case& c : {Case{10.4f, -10.0f}, Case{10.5f, -11.0f}, Case{0.0f, 0.0f}}) {
    app->header_hide[0] = c.hide;
    frame();
    EXPECT_FLOAT_EQ(app->chrome->offset, c.want) << c.hide;
    // The badge is hit at y = 38 when at rest, so the point tried is 28, 27 and then 38 again.
    EXPECT_EQ(hit(38, static_cast<std::size_t>(38 + c.want)), control_id(3)) << c.hide;
  }
  // A hidden height left over from the conversation must not shift the chrome of another screen.
  app->header_hide[0] = 20.0f;
  app->screen = Screen::ready();
  frame();
  EXPECT_FLOAT_EQ(app->chrome->offset, 0.0f) << "only the conversation collapses";
  app->screen = Screen::conversation();
  app->chrome->accent.reset();
  frame();
  EXPECT_FLOAT_EQ(app->chrome->offset, 0.0f) << "nothing moves without a badge";
}

// The rectangle is given by its centre: 80 by 40 around (300, 200) covers x from 260 up to 340 and
// y from 180 up to 220. That is why (339, 219) answers and (341, 200) does not.
TEST_F(RenderChrome, TheHeaderCallButtonAnswersOverItsWholeSquare) {
  app->screen = Screen::conversation();
  auto& wave = app->wave_button.emplace(app->hit_ids.next(), "Wave");
  wave.set_rect(300, 200, 80, 40);
  frame();
  EXPECT_EQ(hit(260, 180), wave.id) << "a corner of its square";
  EXPECT_EQ(hit(339, 219), wave.id);
  EXPECT_EQ(hit(341, 200), 0);
  app->call = wave::WaveState{.phase = wave::WavePhase::Active};
  app->call_answered = true;
  // The overlay is set aside so that the conversation itself is showing. The button then has to be
  // silent because of the call, not because something covers it.
  app->call_overlay_set_aside = true;
  frame();
  EXPECT_EQ(hit(260, 180), 0) << "not while a call is present";
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// The accent has a dirty flag of its own, so a changed badge can be repainted without marking the
// layer. The frame must also clear the flag, or the badge would be repainted every time.
TEST_F(RenderChrome, ABadgeTheTickChangedIsRepainted) {
  app->chrome->accent = vimra::host::ChromeAccent{0xff336699u, true};
  frame();
  // Read after a first frame, so that the old badge is already in the retained layer and a stale
  // copy would be noticed.
  const std::uint32_t before = pixel(38, 38);
  // As the tick sets it: the layer is not marked, the accent piece is.
  app->chrome->accent = vimra::host::ChromeAccent{0xff996633u, true};
  app->chrome->accent_dirty = true;
  frame();
  EXPECT_NE(pixel(38, 38), before);
  EXPECT_EQ(pixel(38, 38), on_canvas(0xff996633u));
  EXPECT_FALSE(app->chrome->accent_dirty);
}

}  // namespace
}  // namespace qorvat::ui
