// The application's window hooks as the host calls them: the cursor over the
// border bands and the chrome, the drags a left press starts, the explicit quit.

#include <gtest/gtest.h>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/host/hit.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace ce = vimra::host::chrome_event;

class WindowHooks : public ::testing::Test {
 protected:
  WindowHooks() {
    ctx.viewport = host::Viewport::of(400, 300, 1.0f);
    app.chrome.emplace(ctx.viewport, 2, std::array<host::HitId, 4>{1, 2, 3, 4});
    // A chrome button over the top-left corner, another widget in the middle.
    host::fill_hit_rect(app.chrome->mask, 0, 0, 40, 40, 1);
    host::fill_hit_rect(app.chrome->mask, 150, 100, 250, 200, 300);
    window = loop.make_window({});
    ctx.window = window.get();
  }

  // Whether the window was asked for a frame since the last call.
  bool frame_asked() {
    auto state = loop.windows().back();
    return std::exchange(state->redraw_pending, false);
  }

  QorvatApp app{std::make_shared<services::Services>(nullptr), StartupFlags{}, qorvat::app::spawn_job_worker("test-seal"),
                qorvat::app::spawn_job_worker("test-braid")};
  host::HostCtx ctx;
  vimra::FakeEventLoop loop;
  std::unique_ptr<vimra::Window> window;
};

TEST_F(WindowHooks, BorderBandsComeFirstUnlessMaximised) {
  // 400 × 300: harmonic 342.86, unit 11, bands 5.5 wide.
  struct Case {
    float x, y;
    bool maximised;
    host::CursorCode cursor;
  } cases[] = {
      {2, 2, false, 5},      // top-left, over the chrome button
      {397, 2, false, 6},    // top-right
      {200, 2, false, 3},    // top
      {2, 297, false, 6},    // bottom-left
      {398, 297, false, 5},  // bottom-right
      {2, 150, false, 4},    // left
      {20, 20, false, 1},    // the chrome button inside the bands
      {200, 150, false, 0},  // a widget without a cursor of its own
      {2, 2, true, 1},       // maximised: the chrome button wins
      {2, 150, true, 4},     // no widget: the zone's cursor still shows
      {200, 150, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " maximised " << c.maximised);
    ctx.maximised = c.maximised;
    EXPECT_EQ(app.cursor_at(ctx, c.x, c.y), c.cursor);
  }
}

TEST_F(WindowHooks, ALeftPressResizesOnTheBandsAndMovesElsewhere) {
  struct Case {
    float x, y;
    bool maximised;
    host::HostRequest request;
  } cases[] = {
      {2, 2, false, host::resize_request(host::ResizeZone::top_left)},
      {398, 150, false, host::resize_request(host::ResizeZone::right)},
      {200, 150, false, host::request::kBeginMove},
      // Maximised there is nothing to resize.
      {2, 150, true, host::request::kBeginMove},
      // A chrome button is pressed, not dragged.
      {20, 20, false, host::request::kHandled},
  };
  for (const Case& c : cases) {
    ctx.pointer_x = c.x;
    ctx.pointer_y = c.y;
    ctx.maximised = c.maximised;
    EXPECT_EQ(app.on_chrome_event(ce::MouseButton{0, 0, false}, ctx), c.request) << c.x << "," << c.y;
  }
  // A release and the other buttons start nothing: the release is taken (0),
  // another button is not (1).
  EXPECT_EQ(app.on_chrome_event(ce::MouseButton{0, 0, true}, ctx), host::request::kNothing);
  EXPECT_EQ(app.on_chrome_event(ce::MouseButton{1, 0, false}, ctx), host::request::kHandled);
}

TEST_F(WindowHooks, ChromeButtonsFollowThePointerAndTheLeftButton) {
  const auto flags = [&] {
    std::vector<std::pair<bool, bool>> out;
    for (const auto& b : app.chrome->buttons) out.emplace_back(b.hovered, b.pressed);
    return out;
  };
  using Flags = std::vector<std::pair<bool, bool>>;
  const auto at = [&](float x, float y) {
    ctx.pointer_x = x;
    ctx.pointer_y = y;
  };
  at(20, 20);
  app.needs_redraw = false;
  app.on_chrome_event(ce::PointerMoved{20, 20}, ctx);
  EXPECT_EQ(flags(), (Flags{{true, false}, {false, false}, {false, false}, {false, false}}));
  // The hover shows through the button's highlight: a frame, no repaint.
  EXPECT_FALSE(app.needs_redraw);
  EXPECT_TRUE(frame_asked());
  app.on_chrome_event(ce::PointerMoved{21, 20}, ctx);
  EXPECT_FALSE(frame_asked());  // nothing changed
  EXPECT_FALSE(app.needs_redraw);
  app.on_chrome_event(ce::MouseButton{0, 0, false}, ctx);
  EXPECT_EQ(flags(), (Flags{{true, true}, {false, false}, {false, false}, {false, false}}));
  // Off the button, then released elsewhere.
  at(200, 150);
  app.on_chrome_event(ce::PointerMoved{200, 150}, ctx);
  EXPECT_EQ(flags(), (Flags{{false, true}, {false, false}, {false, false}, {false, false}}));
  app.on_chrome_event(ce::MouseButton{0, 0, true}, ctx);
  EXPECT_EQ(flags(), (Flags{{false, false}, {false, false}, {false, false}, {false, false}}));
  // Leaving the window ends the hover.
  at(20, 20);
  app.on_chrome_event(ce::PointerMoved{20, 20}, ctx);
  app.on_chrome_event(ce::PointerLeft{}, ctx);
  EXPECT_EQ(flags(), (Flags{{false, false}, {false, false}, {false, false}, {false, false}}));
}

TEST_F(WindowHooks, AChromeButtonClickAsksForItsWindowAction) {
  struct Case {
    host::HitId id;
    host::Modifiers modifiers;
    host::HostRequest request;
    bool quits;
  } cases[] = {
      {1, 0, host::request::kMinimise, false},
      {2, 0, host::request::kMaximise, false},
      {3, 0, host::request::kClose, false},
      {3, host::kShift, host::request::kClose, true},
      {2, host::kShift, host::request::kMaximise, false},
      {4, 0, host::request::kNothing, false},
      // No widget of the screen owns it: not taken.
      {300, 0, host::request::kHandled, false},
  };
  for (const Case& c : cases) {
    app.quit_requested = false;
    EXPECT_EQ(app.dispatch_action(c.id, c.modifiers, ctx), c.request) << c.id;
    EXPECT_EQ(app.quit_requested, c.quits) << c.id;
  }
}

TEST_F(WindowHooks, ShiftEscapeClosesAndTheCloseQuits) {
  ctx.shift = true;
  const host::KeyEvent escape = host::KeyEvent::named(host::NamedKey::escape, false);
  EXPECT_EQ(app.on_chrome_event(ce::Key{escape}, ctx), host::request::kClose);
  app.resident = true;
  EXPECT_FALSE(app.on_close());  // the explicit quit beats residency
  // Escape alone with nothing focused asks to close the window, which then only hides.
  ctx.shift = false;
  EXPECT_EQ(app.on_chrome_event(ce::Key{escape}, ctx), host::request::kClose);
  EXPECT_TRUE(app.on_close());
}

TEST_F(WindowHooks, AViewportChangeResizesTheChromeLayer) {
  ctx.viewport = host::Viewport::of(800, 600, 1.5f);
  ctx.maximised = true;
  app.on_viewport_changed(ctx);
  EXPECT_EQ(app.chrome->width, 800.0f);
  EXPECT_EQ(app.chrome->height, 600.0f);
  EXPECT_EQ(app.chrome->mask.ids().size(), 800u * 600u);
  EXPECT_TRUE(app.chrome->maximised);
  EXPECT_TRUE(app.needs_redraw);
}

}  // namespace
}  // namespace qorvat::ui
