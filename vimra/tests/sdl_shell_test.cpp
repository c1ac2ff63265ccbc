// The SDL shell on its "dummy" video driver. One loop per process, so this file
// holds the only test that makes one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "vimra/sdl_shell.hpp"

namespace vimra {
namespace {

class Script final : public ShellHandler {
 public:
  std::shared_ptr<EventLoopProxy> proxy;
  std::unique_ptr<Window> window;
  std::vector<UserEvent> events;
  bool hidden_at_start = false;
  bool shown_after = false;
  std::string present_error = "not presented";
  std::thread poster;

  void handle_event(ActiveLoop& loop, const ShellEvent& event) override {
    if (std::holds_alternative<Resumed>(event)) {
      auto w = loop.create_window({"Qorvat", false, {64, 48}});
      ASSERT_TRUE(w.has_value()) << w.error();
      window = std::move(*w);
      hidden_at_start = !window->is_visible();
      // Posted from another thread while the loop waits.
      poster = std::thread([p = proxy] {
        p->send_event(4);
        p->send_event(9);
      });
      return;
    }
    if (const auto* u = std::get_if<UserEvent>(&event)) {
      events.push_back(*u);
      if (*u == 9) {
        window->set_visible(true);
        window->focus();
        shown_after = window->is_visible();
        std::vector<std::uint32_t> frame(64 * 48, 0xFF204060);
        auto r = window->present(frame, window->size());
        present_error = r ? "" : r.error();
        loop.exit();
      }
    }
  }
};

TEST(SdlShell, OneLoopPerProcessProxiesFromOtherThreadsAndAFramePresented) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto loop = create_sdl_event_loop();
  ASSERT_TRUE(loop.has_value()) << loop.error().text;
  EXPECT_EQ(sdl_video_driver(), "dummy");
  auto second = create_sdl_event_loop();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, ShellError::Kind::failed);

  Script script;
  script.proxy = (*loop)->create_proxy();
  ASSERT_TRUE((*loop)->run(script).has_value());
  script.poster.join();
  EXPECT_EQ(script.events, (std::vector<UserEvent>{4, 9}));
  EXPECT_TRUE(script.hidden_at_start);
  EXPECT_TRUE(script.shown_after);
  EXPECT_EQ(script.present_error, "");
  EXPECT_FALSE(script.proxy->send_event(9));
  EXPECT_FALSE((*loop)->run(script).has_value());
  script.window.reset();
  loop->reset();
}

}  // namespace
}  // namespace vimra
