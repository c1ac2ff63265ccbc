// The SDL shell on its "dummy" video driver, with the host and a scripted
// application. One loop per process, so this file holds the only test that
// makes one: it walks through proxies from another thread, a typed key, a
// click on a painted widget, a keypad zoom chord and the termination request.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "vimra/host/app.hpp"
#include "vimra/sdl_shell.hpp"

namespace vimra::host {
namespace {

namespace ce = chrome_event;

class ScriptedApp final : public Application {
 public:
  std::shared_ptr<EventLoopProxy> proxy;
  std::thread poster;
  std::vector<UserEvent> user_events;  // seen as ticks after each wake
  std::vector<ChromeEvent> events;
  std::vector<HitId> clicks;
  std::vector<float> zoom_ratios;
  int renders = 0;
  int terminations = 0;
  Uint32 window_id = 0;
  int stage = 0;
  // The window surface as SDL holds it after the first frame: a pixel in the
  // window, one just beyond its bottom-right corner (the shadow) and one far
  // from it, as RGBA.
  struct Readback {
    SDL_Color inside, shadow, far;
    bool alpha = false;  // the surface keeps an alpha channel
  };
  std::optional<Readback> readback;

  void init(HostCtx& ctx) override {
    chrome.emplace(ctx.viewport, 2, std::array<HitId, 4>{1, 2, 3, 4});
    window_id = static_cast<Uint32>(ctx.window->id());
    // Posted from another thread while the loop waits.
    poster = std::thread([p = proxy] {
      p->send_event(4);
      p->send_event(kShowEvent);
    });
  }
  bool tick(HostCtx& ctx) override {
    // Each stage waits for the one before to show its effect.
    if (stage == 0 && renders > 0 && ctx.window->is_visible()) {
      stage = 1;
      read_back(ctx);
      push_key();
    } else if (stage == 1 && !keys().empty()) {
      stage = 2;
      push_click(ctx);
    } else if (stage == 2 && !clicks.empty()) {
      stage = 3;
      push_zoom_chord();
    } else if (stage == 3 && !zoom_ratios.empty()) {
      stage = 4;
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
    return false;
  }
  std::optional<base::Clock::Monotonic> next_wake() override { return std::nullopt; }
  HostRequest dispatch_action(HitId id, Modifiers, HostCtx&) override {
    clicks.push_back(id);
    return request::kNothing;
  }
  std::optional<ChromeEvent> convert_window_event(const WindowEvent& e, const HostCtx& ctx) override {
    return to_chrome_event(e, ctx.pointer_x, ctx.pointer_y);
  }
  HostRequest on_chrome_event(const ChromeEvent& e, HostCtx&) override {
    events.push_back(e);
    return request::kHandled;
  }
  bool on_close() override { return true; }
  void on_terminate() override { ++terminations; }
  void on_window_geometry(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
  void on_focus(bool) override {}
  void on_viewport_changed(HostCtx& ctx) override { chrome->on_viewport_changed(ctx.viewport, ctx.maximised); }
  void on_zoom(HostCtx&, float ratio, float, float) override { zoom_ratios.push_back(ratio); }
  CursorCode cursor_at(HostCtx&, float, float) override { return kCursorHand; }
  void render(std::span<std::uint32_t> pixels, HostCtx&) override {
    ++renders;
    std::fill(pixels.begin(), pixels.end(), 0xFF000000);
    chrome->mask.clear();
    fill_hit_rect(chrome->mask, 20, 30, 60, 50, 42);
  }

  std::vector<KeyEvent> keys() const {
    std::vector<KeyEvent> out;
    for (const auto& e : events) {
      if (const auto* k = std::get_if<ce::Key>(&e)) out.push_back(k->key);
    }
    return out;
  }

 private:
  void read_back(const HostCtx& ctx) {
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window_id));
    if (surface == nullptr) return;
    auto at = [&](int x, int y) {
      SDL_Color c{};
      x = std::clamp(x, 0, surface->w - 1);
      y = std::clamp(y, 0, surface->h - 1);
      const auto* row = static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
      Uint32 p = 0;
      std::memcpy(&p, row + static_cast<std::size_t>(x) * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
      SDL_GetRGBA(p, surface->format, &c.r, &c.g, &c.b, &c.a);
      return c;
    };
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    const int right = ctx.offset_x + static_cast<int>(ctx.viewport.width);
    const int bottom = ctx.offset_y + static_cast<int>(ctx.viewport.height);
    readback = Readback{at(ctx.offset_x + 40, ctx.offset_y + 40), at(right + 1, bottom + 1),
                        at(right + 200, bottom + 200), surface->format->Amask != 0};
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  void push_key() {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.windowID = window_id;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = SDLK_a;
    down.key.keysym.scancode = SDL_SCANCODE_A;
    down.key.keysym.mod = KMOD_LSHIFT;
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window_id;
    std::snprintf(text.text.text, sizeof text.text.text, "A");
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&down);
    SDL_PushEvent(&text);
    SDL_PushEvent(&up);
  }
  // Control with the keypad's "+": SDL types no text for it, the key alone
  // names the zoom chord.
  void push_zoom_chord() {
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.windowID = window_id;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = SDLK_KP_PLUS;
    down.key.keysym.scancode = SDL_SCANCODE_KP_PLUS;
    down.key.keysym.mod = KMOD_LCTRL;
    SDL_Event up = down;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&down);
    SDL_PushEvent(&up);
  }
  void push_click(const HostCtx& ctx) {
    // The widget's middle in the surface's pixels.
    const int x = ctx.offset_x + 40;
    const int y = ctx.offset_y + 40;
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.windowID = window_id;
    motion.motion.x = x;
    motion.motion.y = y;
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = window_id;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.state = SDL_PRESSED;
    press.button.x = x;
    press.button.y = y;
    SDL_Event release = press;
    release.type = SDL_MOUSEBUTTONUP;
    release.button.state = SDL_RELEASED;
    SDL_PushEvent(&motion);
    SDL_PushEvent(&press);
    SDL_PushEvent(&release);
  }
};

TEST(SdlShell, KeysWithTheirTextAndClicksOnPaintedWidgetsReachTheApplication) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  auto loop = create_sdl_event_loop();
  ASSERT_TRUE(loop.has_value()) << loop.error().text;
  EXPECT_EQ(sdl_video_driver(), "dummy");
  auto second = create_sdl_event_loop();
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().kind, ShellError::Kind::failed);

  ScriptedApp app;
  app.start_hidden = true;
  app.proxy = (*loop)->create_proxy();
  int exits = 0;
  {
    Host host(app, base::system_clock(), [&](ActiveLoop& l) {
      ++exits;
      l.exit();
    });
    ASSERT_TRUE((*loop)->run(host).has_value());
    app.poster.join();

    // The surface is a display's usable area; the window sits inside it.
    ASSERT_EQ(host.surfaces().size(), 1u);
    const SurfaceEntry& s = host.surfaces()[0];
    EXPECT_GT(s.width, 100u);
    EXPECT_EQ(host.window_rect().width, std::min(s.width, s.height) / 4);
    // "show" surfaced the window that started hidden.
    EXPECT_TRUE(s.window->is_visible());
    EXPECT_TRUE(s.presenter.sized);

    // The first frame reached the window surface: the window white (alpha 254
    // where kept), its shadow black below and right of it, nothing far away.
    ASSERT_TRUE(app.readback.has_value());
    const auto& rb = *app.readback;
    EXPECT_GE(rb.inside.r, 250);
    EXPECT_GE(rb.inside.g, 250);
    EXPECT_EQ(rb.far.r, 0);
    EXPECT_EQ(rb.shadow.r, 0);
    if (rb.alpha) {
      EXPECT_EQ(rb.inside.a, 254);
      EXPECT_GT(rb.shadow.a, 0);
      EXPECT_EQ(rb.far.a, 0);
    }

    // One key event for the key and its text; then its release, without text.
    // The zoom chord's press is the host's; only its release is forwarded.
    const std::vector<KeyEvent> keys = app.keys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].characters, "a");
    EXPECT_EQ(keys[0].text, std::optional<std::string>("A"));
    EXPECT_FALSE(keys[0].released);
    EXPECT_TRUE(keys[1].released);
    EXPECT_FALSE(keys[1].text.has_value());
    EXPECT_EQ(keys[2].characters, "+");
    EXPECT_TRUE(keys[2].released);
    ASSERT_EQ(app.zoom_ratios.size(), 1u);
    EXPECT_FLOAT_EQ(app.zoom_ratios[0], 1.0f / 0.96875f);
    EXPECT_FLOAT_EQ(host.viewport().zoom, 1.0f / 0.96875f);
    bool shift_seen = false;
    for (const auto& e : app.events) {
      if (const auto* m = std::get_if<ce::ModifiersChanged>(&e)) shift_seen |= m->shift;
      EXPECT_FALSE(std::holds_alternative<ce::TextCommit>(e));
    }
    EXPECT_TRUE(shift_seen);

    EXPECT_EQ(app.clicks, std::vector<HitId>{42});
    EXPECT_EQ(app.terminations, 1);
    EXPECT_EQ(exits, 1);
    host.release_windows();
  }
  EXPECT_FALSE(app.proxy->send_event(kShowEvent));
  struct Idle final : ShellHandler {
    void handle_event(ActiveLoop&, const ShellEvent&) override {}
  } idle;
  EXPECT_FALSE((*loop)->run(idle).has_value());
  loop->reset();
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace vimra::host
