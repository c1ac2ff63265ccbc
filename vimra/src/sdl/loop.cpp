// The window shell over SDL2. SDL is initialised once for the loop and shut down
// when the loop and every window it made are gone; proxies only hold a flag that
// the loop clears when it ends, so posting after that fails instead of touching
// a closed SDL.

#include "vimra/sdl_shell.hpp"
#include "vimra/sdl_log.hpp"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.hpp"
#include "sdl/alpha_visual.hpp"
#include "sdl/keys.hpp"
#include "sdl/window.hpp"

namespace vimra {
namespace {

using sdl::SdlSession;
using sdl::SdlWindow;
namespace we = window_event;

std::atomic<bool> g_loop_created{false};

struct ProxyState {
  std::mutex mu;
  bool alive = true;
  Uint32 event_type = 0;
};

class SdlProxy final : public EventLoopProxy {
 public:
  explicit SdlProxy(std::shared_ptr<ProxyState> state) : state_(std::move(state)) {}

  bool send_event(UserEvent event) override {
    std::lock_guard lock(state_->mu);
    if (!state_->alive) return false;
    SDL_Event e{};
    e.type = state_->event_type;
    e.user.code = event;
    return SDL_PushEvent(&e) == 1;
  }

 private:
  std::shared_ptr<ProxyState> state_;
};

DesktopRect rect_of(const SDL_Rect& r) {
  return {r.x, r.y, static_cast<std::uint32_t>(r.w > 0 ? r.w : 0),
          static_cast<std::uint32_t>(r.h > 0 ? r.h : 0)};
}

MouseButton button_of(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT: return MouseButton::left;
    case SDL_BUTTON_RIGHT: return MouseButton::right;
    case SDL_BUTTON_MIDDLE: return MouseButton::middle;
    case SDL_BUTTON_X1: return MouseButton::back;
    case SDL_BUTTON_X2: return MouseButton::forward;
    default: return MouseButton::other;
  }
}

class SdlEventLoop final : public EventLoop, private ActiveLoop {
 public:
  SdlEventLoop(std::shared_ptr<SdlSession> session, Uint32 event_type)
      : session_(std::move(session)), proxy_state_(std::make_shared<ProxyState>()) {
    proxy_state_->event_type = event_type;
  }
  ~SdlEventLoop() override { end_proxies(); }

  std::shared_ptr<EventLoopProxy> create_proxy() override {
    return std::make_shared<SdlProxy>(proxy_state_);
  }

  std::expected<void, std::string> run(ShellHandler& handler) override {
    if (ran_) return std::unexpected(std::string("the event loop has already run"));
    ran_ = true;
    handler_ = &handler;
    handler.handle_event(*this, Resumed{});
    std::optional<SDL_Event> held;
    while (!exit_) {
      handler.handle_event(*this, NewEvents{});
      while (!exit_ && !reports_.empty()) {
        ShellEvent e = std::move(reports_.front());
        reports_.pop_front();
        handler.handle_event(*this, e);
      }
      if (held && !exit_) deliver(*std::exchange(held, std::nullopt));
      SDL_Event e;
      while (!exit_ && SDL_PollEvent(&e) == 1) deliver(e);
      deliver_redraws();
      if (exit_) break;
      handler.handle_event(*this, AboutToWait{});
      if (exit_) break;
      if (redraw_due() || !reports_.empty()) continue;
      if (auto waited = wait(); !waited) {
        end_proxies();
        return std::unexpected(waited.error());
      } else {
        held = *waited;
      }
    }
    end_proxies();
    return {};
  }

 private:
  std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) override {
    // Like a window server, the shell gives every surface a display's usable
    // area and reports the size it chose.
    SDL_Rect area{attributes.x, attributes.y, attributes.size.width, attributes.size.height};
    if (SDL_GetNumVideoDisplays() > 0) {
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        area = usable;
      } else if (SDL_GetDisplayBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
        area = usable;
      }
    }
    const Uint32 flags = SDL_WINDOW_BORDERLESS |
                         (attributes.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    auto make = [&] {
      return SDL_CreateWindow(attributes.title.c_str(), area.x, area.y, std::max(area.w, 1), std::max(area.h, 1),
                              flags);
    };
    SDL_Window* w = nullptr;
    // A transparent window under X11 asks for a visual with alpha (SDL reads the
    // hint when it makes the window); an alpha visual that does not take falls
    // back to the default one.
    if (const auto visual = transparent_visual(attributes)) {
      SDL_SetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, std::to_string(*visual).c_str());
      w = make();
      SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
      // SDL's accelerated window surface drops alpha and makes the window again
      // with a visual of its renderer's: the surface stays in the window's own
      // pixels. SDL decides this once, when the first surface is taken.
      if (w != nullptr) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (w == nullptr) w = make();
    if (w == nullptr) return std::unexpected(base::format("create window: {}", SDL_GetError()));
    auto window = std::make_unique<SdlWindow>(session_, w);
    const DesktopRect placed = window->bounds();
    reports_.push_back(WindowEvent{window->id(), we::Moved{placed.x, placed.y}});
    reports_.push_back(WindowEvent{window->id(), we::Resized{placed.width, placed.height}});
    return window;
  }

  // The alpha visual a window asking for transparency gets, once looked up.
  std::optional<std::uint64_t> transparent_visual(const WindowAttributes& attributes) {
    if (!attributes.transparent || sdl_video_driver() != "x11") return std::nullopt;
    if (!alpha_visual_) alpha_visual_ = sdl::x11_alpha_visual();
    return *alpha_visual_;
  }

  std::vector<DisplayInfo> displays() const override {
    std::vector<DisplayInfo> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
      SDL_Rect bounds, usable;
      if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
      if (SDL_GetDisplayUsableBounds(i, &usable) != 0) usable = bounds;
      const char* name = SDL_GetDisplayName(i);
      out.push_back({name != nullptr ? name : base::format("display {}", i), rect_of(bounds), rect_of(usable)});
    }
    return out;
  }

  void wait_until(base::Clock::Monotonic instant) override { wake_ = instant; }
  std::optional<base::Clock::Monotonic> wake_instant() const override { return wake_; }
  void exit() override { exit_ = true; }

  void end_proxies() {
    std::lock_guard lock(proxy_state_->mu);
    proxy_state_->alive = false;
  }

  bool redraw_due() const {
    for (const auto& [id, window] : session_->windows) {
      if (window->redraw_pending()) return true;
    }
    return false;
  }

  // Sleeps until an event comes or the wake instant has come; the event, or
  // none when the instant came first (it is then spent).
  std::expected<std::optional<SDL_Event>, std::string> wait() {
    SDL_Event e;
    if (!wake_) {
      if (SDL_WaitEvent(&e) == 0) return std::unexpected(base::format("wait for events: {}", SDL_GetError()));
      return e;
    }
    const auto left = *wake_ - std::chrono::steady_clock::now();
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    if (ms > 0 && SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(ms, 1 << 30))) == 1) {
      return e;
    }
    if (std::chrono::steady_clock::now() >= *wake_) wake_.reset();
    return std::nullopt;
  }

  void deliver_redraws() {
    std::vector<Uint32> due;
    for (auto& [id, window] : session_->windows) {
      if (window->take_redraw()) due.push_back(id);
    }
    for (Uint32 id : due) {
      if (exit_) return;
      if (session_->windows.contains(id)) send(id, we::RedrawRequested{});
    }
  }

  void send(Uint32 window, WindowEvent::Payload payload) {
    handler_->handle_event(*this, WindowEvent{window, std::move(payload)});
  }

  void update_modifiers(Uint32 window, Uint16 mod) {
    const std::uint32_t bits = sdl::modifier_bits(mod);
    if (bits == modifiers_) return;
    modifiers_ = bits;
    send(window, we::ModifiersChanged{bits});
  }

  // The pointer where SDL says a button or wheel event happened, reported as a
  // move first when it is not where the last move left it.
  void follow_pointer(Uint32 window, Sint32 x, Sint32 y) {
    if (pointer_window_ == window && pointer_x_ == x && pointer_y_ == y) return;
    pointer_window_ = window;
    pointer_x_ = x;
    pointer_y_ = y;
    send(window, we::CursorMoved{static_cast<double>(x), static_cast<double>(y)});
  }

  void deliver_key(const SDL_KeyboardEvent& k) {
    const bool released = k.type == SDL_KEYUP;
    update_modifiers(k.windowID, k.keysym.mod);
    host::KeyEvent key = sdl::key_event_of(k.keysym.sym, released);
    key.repeat = k.repeat != 0;
    if (!released) {
      // SDL reports what a key typed as a text event right behind the key:
      // taken together they are one key event with its text.
      SDL_Event next;
      if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
          next.type == SDL_TEXTINPUT && next.text.windowID == k.windowID &&
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
        key.text = next.text.text;
      } else if (key.kind == host::KeyEvent::Kind::character &&
                 (sdl::is_keypad_character(k.keysym.sym) ||
                  (modifiers_ & (kShellControl | kShellSuper)) != 0)) {
        // A command chord types nothing, but its character still names it.
        key.text = key.characters;
      } else if (key.is(host::NamedKey::space)) {
        key.text = std::string(" ");
      }
    }
    send(k.windowID, we::KeyboardInput{std::move(key)});
  }

  void deliver_window_event(const SDL_WindowEvent& w) {
    auto it = session_->windows.find(w.windowID);
    if (it == session_->windows.end()) return;
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE: send(w.windowID, we::CloseRequested{}); break;
      case SDL_WINDOWEVENT_EXPOSED: it->second->request_redraw(); break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        send(w.windowID, we::Resized{static_cast<std::uint32_t>(std::max(w.data1, 0)),
                                     static_cast<std::uint32_t>(std::max(w.data2, 0))});
        break;
      case SDL_WINDOWEVENT_MOVED: send(w.windowID, we::Moved{w.data1, w.data2}); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED: send(w.windowID, we::Focused{true}); break;
      case SDL_WINDOWEVENT_FOCUS_LOST: send(w.windowID, we::Focused{false}); break;
      case SDL_WINDOWEVENT_ENTER: send(w.windowID, we::CursorEntered{}); break;
      case SDL_WINDOWEVENT_LEAVE: send(w.windowID, we::CursorLeft{}); break;
      case SDL_WINDOWEVENT_HIDDEN: send(w.windowID, we::Occluded{true}); break;
      case SDL_WINDOWEVENT_SHOWN: send(w.windowID, we::Occluded{false}); break;
      default: break;
    }
  }

  void deliver(const SDL_Event& e) {
    if (e.type == proxy_state_->event_type) {
      handler_->handle_event(*this, static_cast<UserEvent>(e.user.code));
      return;
    }
    switch (e.type) {
      case SDL_QUIT: handler_->handle_event(*this, QuitRequested{}); break;
      case SDL_WINDOWEVENT: deliver_window_event(e.window); break;
      case SDL_DISPLAYEVENT: handler_->handle_event(*this, DisplaysChanged{}); break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: deliver_key(e.key); break;
      case SDL_TEXTINPUT: send(e.text.windowID, we::TextInput{e.text.text}); break;
      case SDL_MOUSEMOTION:
        pointer_window_ = e.motion.windowID;
        pointer_x_ = e.motion.x;
        pointer_y_ = e.motion.y;
        send(e.motion.windowID, we::CursorMoved{static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)});
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        follow_pointer(e.button.windowID, e.button.x, e.button.y);
        send(e.button.windowID, we::MouseInput{button_of(e.button.button), e.button.button,
                                               e.type == SDL_MOUSEBUTTONDOWN});
        break;
      case SDL_MOUSEWHEEL: {
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        send(e.wheel.windowID, we::MouseWheel{false, flip * e.wheel.preciseX, flip * e.wheel.preciseY});
        break;
      }
      case SDL_DROPFILE:
        if (e.drop.file != nullptr) {
          std::string path = e.drop.file;
          SDL_free(e.drop.file);
          send(e.drop.windowID, we::DroppedFile{std::move(path)});
        }
        break;
      default: break;
    }
  }

  std::shared_ptr<SdlSession> session_;
  std::shared_ptr<ProxyState> proxy_state_;
  ShellHandler* handler_ = nullptr;
  // Reports of the shell itself (a new surface's place and size), delivered
  // before SDL's own events.
  std::deque<ShellEvent> reports_;
  std::optional<base::Clock::Monotonic> wake_;
  std::uint32_t modifiers_ = 0;
  Uint32 pointer_window_ = 0;
  Sint32 pointer_x_ = 0, pointer_y_ = 0;
  bool ran_ = false;
  bool exit_ = false;
  std::optional<std::optional<std::uint64_t>> alpha_visual_;
};

}  // namespace

std::expected<std::unique_ptr<EventLoop>, ShellError> create_sdl_event_loop() {
  using Kind = ShellError::Kind;
  if (g_loop_created.exchange(true)) {
    return std::unexpected(ShellError{Kind::failed, "an event loop was already created in this process"});
  }
  route_sdl_log();
  // Closing the last window only hides it; the program decides when to end.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::string why = SDL_GetError();
    SDL_Quit();
    return std::unexpected(ShellError{Kind::no_display, base::format("window system: {}", why)});
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view chosen = driver != nullptr ? driver : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((chosen == "offscreen" || chosen == "dummy") && (asked == nullptr || chosen != asked)) {
    SDL_Quit();
    return std::unexpected(ShellError{
        Kind::no_display,
        base::format("no window system could be reached (SDL fell back to its \"{}\" video driver)", chosen)});
  }
  auto session = std::make_shared<SdlSession>();
  Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    return std::unexpected(ShellError{Kind::failed, "window system: no user event type left"});
  }
  // Typed text arrives as text events beside the keys.
  SDL_StartTextInput();
  return std::make_unique<SdlEventLoop>(std::move(session), type);
}

std::string sdl_video_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr ? driver : "";
}

}  // namespace vimra
