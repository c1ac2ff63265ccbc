// Incremental frames of the application on the in-memory shell: typing into
// the compose box repaints only what the box reports, and every such frame
// shows what a whole frame of the same state shows; hovering a chrome button
// reaches the screen through its highlight alone.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/paint_stats.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
namespace we = vimra::window_event;
using vimra::paint::PixelRect;

constexpr vimra::DesktopRect kWindow{100, 80, 640, 400};
constexpr std::size_t kSurfaceWidth = 1000;

class IncrementalFrames : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    app = testing::make_test_app(testing::services_with_keys(clock));
    loop.set_displays({{"display", {0, 0, 1000, 700}, {0, 0, 1000, 700}}});
    host = std::make_unique<host::Host>(*app, clock, [](vimra::ActiveLoop& l) { l.exit(); });
    go();
    host->set_window_rect(kWindow);
    go();
  }
  void TearDown() override {
    host->release_windows();
    host.reset();
    app.reset();
    logging::clear_log();
    SandboxTest::TearDown();
  }

  void go() { ASSERT_TRUE(loop.run(*host).has_value()); }
  vimra::FakeWindowState& window() { return *loop.windows().at(host->home()); }
  void post(vimra::WindowEvent::Payload p) { loop.post_to(host->home(), std::move(p)); }
  // One frame as the shell asks for it.
  void frame() {
    post(we::RedrawRequested{});
    go();
  }
  // A whole frame of the state as it stands: a move away and back forces it.
  std::vector<std::uint32_t> whole_frame() {
    host->set_window_rect({kWindow.x + 1, kWindow.y, kWindow.width, kWindow.height});
    host->set_window_rect(kWindow);
    host->redraw();
    return window().last_frame;
  }
  // Lets the ticks and frames that follow a change of state run out; the
  // chrome's planes are left clean, as the chrome's painting leaves them.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      go();
      host->redraw();
    }
    for (auto& plane : app->chrome->planes) plane.dirty = false;
    host->redraw();
  }
  // The window's part of what the shell shows.
  std::vector<std::uint32_t> shown_window(const std::vector<std::uint32_t>& frame) const {
    std::vector<std::uint32_t> out;
    for (std::int32_t y = kWindow.y; y < kWindow.y + static_cast<std::int32_t>(kWindow.height); ++y) {
      const auto row = frame.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * kSurfaceWidth);
      out.insert(out.end(), row + kWindow.x, row + kWindow.x + kWindow.width);
    }
    return out;
  }

  base::ManualClock clock;
  vimra::FakeEventLoop loop;
  std::unique_ptr<QorvatApp> app;
  std::unique_ptr<host::Host> host;
};

TEST_F(IncrementalFrames, TypingRepaintsOnlyTheComposeBox) {
  testing::open_woven_conversation(*app);
  app->screen = Screen::conversation();
  app->compose_box->set_rect(320, 340, 560, 60);
  settle();
  app->set_focus(app->compose_box->id);
  settle();
  ASSERT_FALSE(window().last_frame.empty());

  for (const char* key : {"h", "e", "l", "l", "o"}) {
    host::HostCtx ctx = host->make_ctx();
    // Taken by the focused box (0).
    EXPECT_EQ(app->on_chrome_event(host::chrome_event::Key{host::KeyEvent::character(key)}, ctx),
              host::request::kNothing);
    ASSERT_EQ(app->compose_box->text().back(), key[0]);
    EXPECT_FALSE(app->needs_redraw) << "the box shows the key by its own damage";
    const std::optional<PixelRect> box = app->compose_box->damage_rect(kWindow.width, kWindow.height);
    ASSERT_TRUE(box) << key;
    host->redraw();
    ASSERT_TRUE(window().last_damage) << "an incremental frame";
    const auto in_window = [](const vimra::FrameRect& r) {
      return PixelRect{static_cast<std::size_t>(r.x - kWindow.x), static_cast<std::size_t>(r.y - kWindow.y),
                       static_cast<std::size_t>(r.x - kWindow.x + r.width),
                       static_cast<std::size_t>(r.y - kWindow.y + r.height)};
    };
    // The frame rectangle, then the focused box's highlight, rewritten in place.
    ASSERT_EQ(window().last_damage->size(), 2u);
    EXPECT_EQ(in_window(window().last_damage->at(0)), *box) << key;
    EXPECT_EQ(in_window(window().last_damage->at(1)),
              app->compose_box->as_hover()->highlight_rect(kWindow.width, kWindow.height))
        << key;
    EXPECT_EQ(host->frame_stats().damage, static_cast<float>(box->width() * box->height()) /
                                              static_cast<float>(kWindow.width * kWindow.height));
    const std::vector<std::uint32_t> incremental = shown_window(window().last_frame);
    EXPECT_TRUE(shown_window(whole_frame()) == incremental) << "after " << key;
  }
}

TEST_F(IncrementalFrames, HoveringAChromeButtonPaintsNothing) {
  app->screen = Screen::ready();
  settle();
  ASSERT_TRUE(app->chrome);
  // The chrome's fourth button covers its badge, as the chrome's painting leaves it, and (600, 10)–(630, 30).
  const host::HitId id = app->chrome->buttons[3].hit_id;
  host::fill_hit_rect(app->chrome->mask, 600, 10, 630, 30, id);
  const std::vector<std::uint32_t> before = shown_window(window().last_frame);
  const std::uint64_t painted = host->frame_stats().painted_frames;
  vimra::paint::take_paint_count();

  post(we::CursorMoved{kWindow.x + 610.0, kWindow.y + 20.0});
  go();
  ASSERT_TRUE(app->chrome->buttons[3].hovered);
  ASSERT_FALSE(app->needs_redraw);
  host->redraw();
  EXPECT_EQ(host->frame_stats().painted_frames, painted) << "nothing was painted";
  const std::vector<std::uint32_t> after = shown_window(window().last_frame);
  const auto& bright = host::brightening_table();
  const std::span<const std::uint32_t> canvas = host->framebuffer();
  for (std::size_t y = 0; y < kWindow.height; ++y)
    for (std::size_t x = 0; x < kWindow.width; ++x) {
      const std::size_t i = y * kWindow.width + x;
      if (app->chrome->mask.at(x, y) == id) {
        const std::uint32_t s = canvas[i];
        const std::uint32_t want = 0xFF000000u | std::uint32_t{bright[255 - (s >> 16 & 0xFF)]} << 16 |
                                   std::uint32_t{bright[255 - (s >> 8 & 0xFF)]} << 8 | bright[255 - (s & 0xFF)];
        ASSERT_EQ(after[i], want) << x << "," << y;
      } else {
        ASSERT_EQ(after[i], before[i]) << x << "," << y;
      }
    }

  // The pointer leaves: the plain colours come back, still without painting.
  post(we::CursorMoved{kWindow.x + 300.0, kWindow.y + 200.0});
  go();
  host->redraw();
  EXPECT_EQ(host->frame_stats().painted_frames, painted);
  const std::vector<std::uint32_t> left = shown_window(window().last_frame);
  EXPECT_EQ(left[20 * kWindow.width + 610], 0xFF000000u | (~canvas[20 * kWindow.width + 610] & 0xFFFFFF));
}

}  // namespace
}  // namespace qorvat::ui

namespace qorvat::ui {
namespace {

// A press and release of the left button at (x, y) in the window.
void click_at(vimra::FakeEventLoop& loop, host::Host& h, double x, double y) {
  loop.post_to(h.home(), we::CursorMoved{kWindow.x + x, kWindow.y + y});
  loop.post_to(h.home(), we::MouseInput{vimra::MouseButton::left, 1, true});
  loop.post_to(h.home(), we::MouseInput{vimra::MouseButton::left, 1, false});
  ASSERT_TRUE(loop.run(h).has_value());
}

// 640 × 400: u = 16, so the minimise, maximise and close cells are centred at
// x 548, 584 and 620 on row 16 of the control box the frame drew.
TEST_F(IncrementalFrames, TheDrawnMinimiseControlAnswersItsPress) {
  settle();
  click_at(loop, *host, 548, 16);
  EXPECT_TRUE(window().minimized);
  EXPECT_FALSE(host->maximised());
}

TEST_F(IncrementalFrames, TheDrawnMaximiseControlAnswersItsPress) {
  settle();
  click_at(loop, *host, 584, 16);
  EXPECT_TRUE(host->maximised());
  EXPECT_FALSE(window().minimized);
}

TEST_F(IncrementalFrames, TheDrawnCloseControlAnswersItsPress) {
  settle();
  click_at(loop, *host, 620, 16);
  EXPECT_TRUE(host->exited()) << "closing a window that is not resident quits";
}

}  // namespace
}  // namespace qorvat::ui
