// The SDL shell on its "dummy" video driver, with the host and a scripted
// application painting text, a button and a text box. One loop per process, so
// this file holds the only test that makes one: it reads the first frame back
// from the window surface, then walks through proxies from another thread, a
// typed key, a click on the painted button, a keypad zoom chord and the
// termination request.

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
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/sdl_shell.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/textbox.hpp"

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
  widgets::Button button{42, "Send"};
  widgets::TextBox box{43};
  // The window surface as SDL holds it after the first frame, as RGBA: the
  // window's own rows, points just beyond its right edge, its bottom edge and
  // its bottom-right corner (the shadow), and points far from it.
  struct Readback {
    std::vector<SDL_Color> window;  // width × height of the window, row-major
    std::size_t width = 0;
    SDL_Color right, below, corner, far, top_left;
    bool alpha = false;  // the surface keeps an alpha channel

    SDL_Color at(std::size_t x, std::size_t y) const { return window.at(y * width + x); }
  };
  std::optional<Readback> readback;
  const Host* host = nullptr;
  // Pixels of the window surface that differ from the host's backing after the
  // typed key's frame, which presents only the text box's rectangle.
  std::optional<std::size_t> stale_after_key;
  int renders_before_key = 0;

  void init(HostCtx& ctx) override {
    chrome.emplace(ctx.viewport, 2, std::array<HitId, 4>{1, 2, 3, 4});
    button.set_rect(60, 40, 100, 36);
    button.set_label_size(14);
    box.set_rect(90, 100, 160, 34);
    box.set_text_size(*ctx.text, 14);
    box.insert_str("hello", *ctx.text);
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
      renders_before_key = renders;
      return true;  // the frame of the typed text
    } else if (stage == 2 && renders > renders_before_key) {
      stage = 3;
      stale_after_key = stale_pixels();
      push_click(ctx);
    } else if (stage == 3 && !clicks.empty()) {
      stage = 4;
      push_zoom_chord();
    } else if (stage == 4 && !zoom_ratios.empty()) {
      stage = 5;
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
  HostRequest on_chrome_event(const ChromeEvent& e, HostCtx& ctx) override {
    events.push_back(e);
    // Typed text lands in the box, the frame's one damaged rectangle.
    if (const auto* k = std::get_if<ce::Key>(&e); k != nullptr && k->key.text) box.insert_str(*k->key.text, *ctx.text);
    return request::kHandled;
  }
  bool on_close() override { return true; }
  void on_terminate() override { ++terminations; }
  void on_window_geometry(std::int32_t, std::int32_t, std::uint32_t, std::uint32_t) override {}
  void on_focus(bool) override {}
  void on_viewport_changed(HostCtx& ctx) override { chrome->on_viewport_changed(ctx.viewport, ctx.maximised); }
  void rescale_for_zoom(HostCtx&, float ratio, float, float) override { zoom_ratios.push_back(ratio); }
  CursorCode cursor_at(HostCtx&, float, float) override { return kCursorHand; }
  paint::PixelRect frame_damage(std::uint32_t, std::uint32_t) override { return {90, 100, 250, 134}; }
  // Front to back: dark text, the button, the text box, then a white backdrop
  // under everything.
  void render(std::span<std::uint32_t> pixels, HostCtx& ctx) override {
    ++renders;
    const std::size_t w = ctx.viewport.width, h = ctx.viewport.height;
    paint::Canvas canvas(pixels, *ctx.damage, w, h);
    chrome->mask.clear();
    ctx.text->draw(canvas, "Qorvat talks", {.family = "Open Sans", .size = 20, .colour = kInk}, std::nullopt, 10,
                   kTextRow);
    paint::paint_squircle_button(button, *ctx.text, canvas, std::nullopt, &chrome->mask, button.id);
    box.paint(*ctx.text, canvas, std::nullopt, &chrome->mask, box.id);
    paint::fill_rect_under(canvas, 0, 0, w, h, 0xFF000000u, std::nullopt);
  }
  static constexpr std::uint32_t kInk = 0xFFEEEEEEu;  // shows #111111
  static constexpr float kTextRow = 160;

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
    const int w = static_cast<int>(ctx.viewport.width), h = static_cast<int>(ctx.viewport.height);
    const int left = ctx.offset_x, top = ctx.offset_y, right = left + w, bottom = top + h;
    Readback rb;
    rb.width = static_cast<std::size_t>(w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) rb.window.push_back(at(left + x, top + y));
    rb.right = at(right + 2, top + h / 2);
    rb.below = at(left + w / 2, bottom + 2);
    rb.corner = at(right + 1, bottom + 1);
    rb.far = at(right + 200, bottom + 200);
    rb.top_left = at(left - 200, top - 200);
    rb.alpha = surface->format->Amask != 0;
    readback = std::move(rb);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  std::size_t stale_pixels() const {
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(window_id));
    if (surface == nullptr || host == nullptr) return SIZE_MAX;
    const std::vector<std::uint32_t>& backing = host->surfaces().at(0).pixels;
    if (backing.size() != static_cast<std::size_t>(surface->w) * static_cast<std::size_t>(surface->h)) return SIZE_MAX;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    std::size_t stale = 0;
    const int bytes = surface->format->BytesPerPixel;
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) {
        Uint32 p = 0;
        std::memcpy(&p, static_cast<const std::uint8_t*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch + x * bytes, static_cast<std::size_t>(bytes));
        SDL_Color c{};
        SDL_GetRGBA(p, surface->format, &c.r, &c.g, &c.b, &c.a);
        const std::uint32_t want = backing[static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->w) + static_cast<std::size_t>(x)];
        stale += (std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b) != (want & 0xFFFFFFu);
      }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return stale;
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
    app.host = &host;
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

    // The first frame reached the window surface: the white backdrop, the
    // button's face, the text box's dark field and the dark ink of the text;
    // the shadow black right of and below the window, nothing far away.
    ASSERT_TRUE(app.readback.has_value());
    const auto& rb = *app.readback;
    ASSERT_EQ(rb.window.size(), std::size_t{host.viewport().width} * host.viewport().height);
    auto near = [](SDL_Color c, int r, int g, int b) {
      return std::abs(c.r - r) <= 3 && std::abs(c.g - g) <= 3 && std::abs(c.b - b) <= 3;
    };
    const SDL_Color backdrop = rb.at(rb.width / 2, rb.window.size() / rb.width - 20);
    EXPECT_TRUE(near(backdrop, 254, 254, 254)) << int{backdrop.r} << "," << int{backdrop.g} << "," << int{backdrop.b};
    const SDL_Color face = rb.at(40, 40);  // off the label, inside the face
    EXPECT_TRUE(near(face, 0x1D, 0x20, 0x4A)) << int{face.r} << "," << int{face.g} << "," << int{face.b};
    const SDL_Color field = rb.at(20, 100);
    EXPECT_LT(field.r + field.g + field.b, 60);
    std::size_t ink = 0;
    for (std::size_t y = 148; y < 172; ++y)
      for (std::size_t x = 10; x < std::min<std::size_t>(rb.width, 150); ++x) ink += rb.at(x, y).r < 128;
    EXPECT_GT(ink, 40u);  // the glyphs' strokes
    for (const SDL_Color& c : {rb.right, rb.below, rb.corner}) EXPECT_EQ(c.r, 0);
    EXPECT_EQ(rb.far.r, 0);
    if (rb.alpha) {
      EXPECT_EQ(backdrop.a, 254);
      EXPECT_GT(rb.right.a, 0);
      EXPECT_GT(rb.below.a, 0);
      EXPECT_GT(rb.corner.a, 0);
      EXPECT_EQ(rb.far.a, 0);
      EXPECT_EQ(rb.top_left.a, 0);
    }

    // The key's frame reached the surface through its damaged rectangle alone:
    // the surface shows the backing, box and all.
    EXPECT_EQ(app.stale_after_key, std::optional<std::size_t>(0));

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
