// The wheel: what a notch moves on each screen, the rubber band past the ends,
// the collapsing header, the blit rows, the fling, zoom anchoring and the
// zoom's commit.

#include <cmath>

#include "dispatch_fixture.hpp"
#include "qorvat/ui/qorvat_app/driver/wheel.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;

// Sends wheel events through the chrome event hook of an app with one open conversation. The
// scroll limits are set by hand to 1000, so a test can place a list in the middle, at an end or
// past it and compare exact positions after a notch.
class Wheel : public DispatchTest {
 protected:
  void SetUp() override {
    DispatchTest::SetUp();
    open_conversation_of(kFriend);
    // rows() dereferences the open conversation's view, so a view has to exist before a test
    // touches it.
    app->conversation_views.push_back({*app->open_conversation, 0.0f, vimra::widgets::TextBox{}, std::nullopt});
    app->ready_scroll_max = 1000;
    app->settings_scroll_a_max = app->settings_scroll_b_max = 1000;
    app->conversation_scroll_max = 1000;
  }
  // One notch: +1 turns the wheel away from the user (toward the top).
  host::HostRequest notch(float dy) { return app->on_chrome_event(ce::Wheel{false, 0, dy}, ctx); }
  host::HostRequest pixels(float dy) { return app->on_chrome_event(ce::Wheel{true, 0, dy}, ctx); }
  // Returned by reference, so tests both read and set the scroll; this position is measured from
  // the bottom, unlike the other lists'.
  float& rows() { return open_view(*app)->scroll; }
  void fill_compose() {
    vimra::widgets::MultiTextBox& box = *app->compose_box;
    // Ten lines in a box 60 high overflow by more than one 64-pixel notch, so a notch is not cut
    // short by the end of the text.
    box.set_rect(400, 560, 300, 60);
    box.set_text_size(renderer, 20);
    box.set_text("1\n2\n3\n4\n5\n6\n7\n8\n9\n10", renderer);
    box.scroll = 0;
  }
};

TEST_F(Wheel, OneNotchMovesEachArea) {
  struct Area {
    std::string name;
    Screen screen;
    float pointer_x;
    std::function<double()> position;
    double start, after;
  };
  fill_compose();
  // A notch toward the top takes 8 from positions measured from the top (100 to 92) and adds 64 to
  // the conversation's, which is measured from the bottom (100 to 164). In the two-pane screens
  // pointer_x picks the pane: 100 is left, 500 is right.
  const std::vector<Area> areas = {
      {"Ready list", Screen::ready(), 400, [&] { return static_cast<double>(app->ready_scroll); }, 100, 92},
      {"settings left pane", Screen::settings(0), 100, [&] { return app->settings_scroll_a; }, 100, 92},
      {"settings right pane", Screen::settings(0), 500, [&] { return app->settings_scroll_b; }, 100, 92},
      {"panel right pane", Screen::contact_panel(0), 500, [&] { return app->settings_scroll_b; }, 100, 92},
      {"conversation rows", Screen::conversation(), 400, [&] { return rows(); }, 100, 164},
  };
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name);
    app->screen = a.screen;
    ctx.pointer_x = a.pointer_x;
    // The areas share one app, so the positions are put back before each notch.
    app->ready_scroll = 100;
    app->settings_scroll_a = app->settings_scroll_b = 100;
    rows() = 100;
    EXPECT_EQ(notch(1), host::request::kHandled);
    EXPECT_DOUBLE_EQ(a.position(), a.after);
  }
}

TEST_F(Wheel, OverTheComposeBoxTheTextScrollsAndTheListStays) {
  fill_compose();
  app->screen = Screen::conversation();
  // The hovered id, not the pointer's coordinates, sends the wheel to the box.
  app->hovered_hit = app->compose_box->hit_id();
  rows() = 100;
  ASSERT_GT(app->compose_box->max_scroll(), 64.0f);
  EXPECT_EQ(notch(-1), host::request::kNothing);
  EXPECT_FLOAT_EQ(app->compose_box->scroll, 64.0f);
  EXPECT_FLOAT_EQ(rows(), 100.0f);
  EXPECT_EQ(app->compose_drag_scroll, 0) << "no drag runs";
}

TEST_F(Wheel, ADragOnAnotherWidgetSwallowsTheWheel) {
  app->screen = Screen::ready();
  app->ready_scroll = 100;
  app->dragging_widget = true;
  app->pressed_hit = app->search_box->hit_id();
  // Called for its side effect: it takes any redraw already asked for, so the check below sees
  // only what the notch asks for.
  redraw_asked();
  EXPECT_EQ(notch(1), host::request::kNothing);
  EXPECT_EQ(app->ready_scroll, 100);
  EXPECT_FALSE(redraw_asked());
}

TEST_F(Wheel, PastTheEndTheListResists) {
  app->screen = Screen::ready();
  app->ready_scroll = -75;  // an eighth of the 600-pixel window: r = 0.25
  // At a quarter of the usual step, 8 pixels become 2: -75 goes to -77 here, and 1075 to 1077 at
  // the other end.
  notch(1);
  EXPECT_EQ(app->ready_scroll, -77);
  app->ready_scroll = 1075;
  notch(-1);
  EXPECT_EQ(app->ready_scroll, 1077);
  rows() = -75;
  app->screen = Screen::conversation();
  notch(-1);
  EXPECT_FLOAT_EQ(rows(), -91.0f) << "64 pixels at a quarter";
}

TEST_F(Wheel, AWindowWithoutHeightScrollsWithoutNaN) {
  ctx.viewport.height = 0;  // the host's viewports never get here; a context may
  app->screen = Screen::settings(0);
  ctx.pointer_x = 500;
  app->settings_scroll_b = 0;
  // With a limit of 0 the first notch already leaves the range, and a share of the height worked
  // out there would be 0 / 0. The expected moves are the full steps, 8 and 64, without resistance.
  app->settings_scroll_b_max = 0;
  notch(1);
  EXPECT_FLOAT_EQ(app->settings_scroll_b, -8.0f);
  app->screen = Screen::ready();
  app->ready_scroll = 0;
  app->ready_scroll_max = 0;
  notch(1);
  EXPECT_EQ(app->ready_scroll, -8);
  app->screen = Screen::conversation();
  rows() = 0;
  notch(-1);
  EXPECT_TRUE(std::isfinite(rows()));
  EXPECT_FLOAT_EQ(rows(), -64.0f);
}

TEST_F(Wheel, TheReadyListBlitsTheRowsItMoved) {
  app->screen = Screen::ready();
  app->ready_scroll = 100;
  app->pending_scroll = 0;
  app->needs_redraw = false;
  // The planes and needs_redraw start clear, so whatever is marked afterwards was marked by this
  // notch.
  for (auto& p : app->chrome->planes) p.dirty = false;
  notch(-1);
  EXPECT_EQ(app->ready_scroll, 108);
  EXPECT_EQ(app->pending_scroll, -8) << "old minus new";
  EXPECT_FALSE(app->needs_redraw);
  EXPECT_FALSE(app->chrome->planes[app->app_plane_a].dirty) << "nothing else is repainted";
  // From 0 a notch up goes past the top. The -8 from the earlier move stays as it was, and the
  // plane is marked for repainting instead.
  app->ready_scroll = 0;
  notch(1);
  EXPECT_EQ(app->pending_scroll, -8) << "a move past the top is no blit";
  EXPECT_TRUE(app->chrome->planes[app->app_plane_a].dirty);
}

TEST_F(Wheel, TheHeaderHidesThenComesBack) {
  app->screen = Screen::conversation();
  rows() = 500;
  // Twenty notches of 64 are far more than the 500 available, so the list runs into its bottom end
  // and the header has ample travel to hide.
  for (int i = 0; i < 20; ++i) notch(-1);
  const std::array<float, 3> hidden = app->header_hide;
  EXPECT_GT(hidden[0], 0.0f);
  EXPECT_GT(hidden[2], hidden[1]) << "the whole band hides furthest";
  EXPECT_FLOAT_EQ(app->header_reveal, 0.0f);
  // The applied value follows the largest of the three, the whole band's.
  EXPECT_FLOAT_EQ(app->header_hide_applied, hidden[2]);
  notch(1);
  EXPECT_LT(app->header_hide[2], hidden[2]);
  for (int i = 0; i < 20; ++i) notch(1);
  EXPECT_EQ(app->header_hide, (std::array<float, 3>{}));
}

TEST_F(Wheel, ARowsMoveUnderAStillHeaderIsABlit) {
  app->screen = Screen::conversation();
  rows() = 900;
  // Four notches of 64 take 900 to 644 and use up the header's travel; while it still moved, the
  // rows could not simply be shifted.
  for (int i = 0; i < 4; ++i) notch(-1);  // the header is fully hidden
  ASSERT_FLOAT_EQ(rows(), 644.0f);
  app->pending_scroll = 0;
  app->needs_redraw = false;
  notch(-1);
  EXPECT_FLOAT_EQ(rows(), 580.0f);
  // New minus old, 580 - 644, the reverse of the Ready list, because this scroll counts from the
  // bottom; a notch down gives a negative shift in both.
  EXPECT_EQ(app->pending_scroll, -64);
  EXPECT_FALSE(app->needs_redraw);
  notch(1);
  EXPECT_TRUE(app->needs_redraw) << "the header comes back: a whole repaint";
}

TEST_F(Wheel, ZoomKeepsTheAnchorRowInPlace) {
  app->screen = Screen::ready();
  app->ready_scroll = 100;
  // The distance from the content's top to the anchor is scaled and the anchor taken off again:
  // (100 + 300) * 2 - 300 = 500.
  app->rescale_for_zoom(ctx, 2.0f, 10.0f, 300.0f);
  EXPECT_EQ(app->ready_scroll, 500) << "the row under y = 300 was 400 down; now 800";
  app->screen = Screen::conversation();
  rows() = 100;
  // The anchor at 200 is 400 above the bottom of a 600-pixel window, so (100 + 400) * 2 - 400 =
  // 600.
  app->rescale_for_zoom(ctx, 2.0f, 10.0f, 200.0f);
  EXPECT_FLOAT_EQ(rows(), 600.0f) << "measured from the bottom: 400 below the anchor";
  app->screen = Screen::settings(0);
  app->settings_scroll_a = 50;
  app->settings_scroll_b = 10;
  // Both panes would turn negative, (50 + 300) / 2 - 300 = -125 and (10 + 300) / 2 - 300 = -145,
  // and are held at 0. From 900 the same sum gives 300.
  app->rescale_for_zoom(ctx, 0.5f, 10.0f, 300.0f);  // the centre of a 600-pixel window
  EXPECT_FLOAT_EQ(app->settings_scroll_a, 0.0f) << "never above the top";
  EXPECT_FLOAT_EQ(app->settings_scroll_b, 0.0f);
  app->settings_scroll_b = 900;
  app->rescale_for_zoom(ctx, 0.5f, 10.0f, 300.0f);
  EXPECT_FLOAT_EQ(app->settings_scroll_b, 300.0f);
}

TEST_F(Wheel, ReleasingCtrlStoresTheZoomOnceAndTheNextStartRestoresIt) {
  app->storage = h.vault;
  ctx.viewport.zoom = 1.5f;
  app->zoom_dirty = true;
  ctx.control = true;
  app->on_chrome_event(ce::ModifiersChanged{false, true, false, false}, ctx);
  EXPECT_TRUE(lines_starting("SETTINGS: display.zoom").empty()) << "Ctrl still held";
  ctx.control = false;
  app->on_chrome_event(ce::ModifiersChanged{}, ctx);
  // The second release finds zoom_dirty already cleared, so nothing is stored twice.
  app->on_chrome_event(ce::ModifiersChanged{}, ctx);
  EXPECT_EQ(lines_starting("SETTINGS: display.zoom").size(), 1u);
  EXPECT_FALSE(app->zoom_dirty);
  app->zoom_dirty = true;
  app->on_chrome_event(ce::ModifiersChanged{}, ctx);
  EXPECT_EQ(lines_starting("SETTINGS: display.zoom").size(), 1u) << "the same zoom changes nothing";
  // Stands for the next start: the vault is opened again and the zoom has to come back from it as
  // pending_zoom.
  open_vault();
  app->storage = h.vault;
  ASSERT_TRUE(ensure_settings_loaded(*app));
  EXPECT_EQ(app->pending_zoom, 1.5f);
  EXPECT_EQ(lines_starting("SETTINGS: restoring device zoom").size(), 1u);
}

TEST_F(Wheel, APixelFlingWhileHeldCarriesOnAfterTheRelease) {
  app->screen = Screen::ready();
  app->ready_scroll = 500;
  ctx.pointer_x = 400;
  ctx.pointer_y = 300;
  app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx);
  ASSERT_TRUE(app->pointer_held);
  for (int i = 0; i < 3; ++i) {
    // Pixel deltas 16 ms apart with a tick after each build up the speed; the release then keeps
    // it as wheel_steps, -12 per step.
    pixels(-12);
    clock.advance(std::chrono::milliseconds(16));
    tick();
  }
  EXPECT_TRUE(app->wheel_feed);
  app->on_chrome_event(ce::MouseButton{0, 0, true}, ctx);
  EXPECT_FALSE(app->wheel_feed);
  EXPECT_EQ(app->wheel_steps, -12);
  const std::int64_t before = app->ready_scroll;
  clock.advance(std::chrono::milliseconds(16));
  // No wheel event comes before this tick, so any movement is the fling's own.
  tick();
  EXPECT_GT(app->ready_scroll, before) << "the fling goes on";
  app->on_chrome_event(ce::MouseButton{0, 0, false}, ctx);
  EXPECT_EQ(app->wheel_steps, 0) << "a press stops it";
}

TEST_F(Wheel, LineNotchesFeedNoFling) {
  app->screen = Screen::ready();
  // The button is held as in the fling test, which leaves the kind of delta as the reason that
  // nothing is gathered.
  app->pointer_held = true;
  notch(-1);
  EXPECT_FALSE(app->wheel_feed);
  EXPECT_EQ(app->wheel_accumulated, 0);
}

TEST_F(Wheel, OverTheTextViewerTheWheelMovesItsLinesNotTheRows) {
  app->screen = Screen::conversation();
  rows() = 100;
  TextViewer& text = app->conversation_screen.text_viewer.emplace();
  struct Case {
    bool pixel_delta;
    float dx, dy;
    float want_y, want_x;
  };
  // The cases build on each other, as the viewer keeps its position: down 0 + 48 + 10 = 58, then
  // 58 - 72 is held at 0; across 0 + 5 = 5, then 5 - 30 is held at 0.
  const Case cases[] = {
      {false, 0, -2, 48, 0},   // two notches toward the user: 24 pixels each
      {true, -5, -10, 58, 5},  // pixel deltas count one each
      {false, 0, 3, 0, 5},     // never above the first line
      {true, 30, 0, 0, 0},     // nor left of the line starts
  };
  for (const Case& c : cases) {
    app->needs_redraw = false;
    EXPECT_EQ(app->on_chrome_event(ce::Wheel{c.pixel_delta, c.dx, c.dy}, ctx), host::request::kNothing);
    EXPECT_FLOAT_EQ(text.scroll_y, c.want_y) << c.dy;
    EXPECT_FLOAT_EQ(text.scroll_x, c.want_x) << c.dx;
    EXPECT_TRUE(app->needs_redraw);
  }
  EXPECT_EQ(rows(), 100.0f) << "the rows under the viewer stay";
}

}  // namespace
}  // namespace qorvat::ui
