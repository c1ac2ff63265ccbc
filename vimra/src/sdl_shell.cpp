// The window shell over SDL2. SDL is initialised once for the loop and shut down
// when the loop and every window it made are gone; proxies only hold a flag that
// the loop clears when it ends, so posting after that fails instead of touching
// a closed SDL.

#include "vimra/sdl_shell.hpp"
#include "vimra/sdl_log.hpp"

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "base/format.hpp"

namespace vimra {
namespace {

// Set by the first call to create_sdl_event_loop and not cleared again, so a second call is
// refused even when the first one failed. The atomic exchange lets just one of several racing
// threads through.
std::atomic<bool> g_loop_created{false};

class SdlWindow;

// SDL itself, alive while the loop or any of its windows is.
struct SdlSession {
  // Non-owning; each window adds itself when built and removes itself when destroyed.
  std::map<Uint32, SdlWindow*> windows;  // UI thread only
  ~SdlSession() { SDL_Quit(); }
};

// Owned jointly by the loop and its proxies, so a proxy that outlives the loop can still lock the
// mutex and read the flag.
struct ProxyState {
  std::mutex mu;
  bool alive = true;
  Uint32 event_type = 0;
};

class SdlProxy final : public EventLoopProxy {
 public:
  explicit SdlProxy(std::shared_ptr<ProxyState> state) : state_(std::move(state)) {}

  bool send_event(UserEvent event) override {
    // The lock is held across the push as well as the test. Once end_proxies has returned, no
    // proxy can be between the two, so none calls SDL after that.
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

class SdlWindow final : public Window {
 public:
  SdlWindow(std::shared_ptr<SdlSession> session, SDL_Window* window)
      : session_(std::move(session)), window_(window), id_(SDL_GetWindowID(window)) {
    session_->windows[id_] = this;
  }
  ~SdlWindow() override {
    // The entry goes first so the loop cannot look up a dying window. The session reference is
    // released after this body, so SDL_Quit cannot run before the window is destroyed.
    session_->windows.erase(id_);
    SDL_DestroyWindow(window_);
  }

  void set_visible(bool visible) override {
    if (visible) {
      SDL_ShowWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
  }
  bool is_visible() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
  void focus() override { SDL_RaiseWindow(window_); }
  // Only sets a flag, so several requests before the next pass give one redraw.
  void request_redraw() override { redraw_pending_ = true; }
  WindowSize size() const override {
    WindowSize s;
    SDL_GetWindowSize(window_, &s.width, &s.height);
    return s;
  }

  std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                           WindowSize size) override {
    // Fetched for every frame, because a resize makes SDL's earlier surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return std::unexpected(base::format("window surface: {}", SDL_GetError()));
    // A frame drawn for a size the window no longer has is refused. For 800x600 the span must hold
    // exactly 480000 pixels, which is what the conversion reads.
    if (surface->w != size.width || surface->h != size.height ||
        pixels.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {
      return std::unexpected(base::format("frame of {}x{} for a window of {}x{}", size.width,
                                          size.height, surface->w, surface->h));
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
      return std::unexpected(base::format("lock surface: {}", SDL_GetError()));
    }
    // The source pitch is in bytes, four for each pixel: 3200 for a width of 800. The surface has
    // its own pitch, which may include padding.
    int rc = SDL_ConvertPixels(size.width, size.height, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                               size.width * 4, surface->format->format, surface->pixels,
                               surface->pitch);
    // Comes before the error check so that every path unlocks, and before the update, which needs
    // an unlocked surface.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (rc != 0) return std::unexpected(base::format("convert pixels: {}", SDL_GetError()));
    if (SDL_UpdateWindowSurface(window_) != 0) {
      return std::unexpected(base::format("update window: {}", SDL_GetError()));
    }
    return {};
  }

  // Clears the flag as it reads it, before the handler runs, so a request made during the redraw
  // is kept for the next pass.
  bool take_redraw() { return std::exchange(redraw_pending_, false); }

 private:
  std::shared_ptr<SdlSession> session_;
  SDL_Window* window_;
  Uint32 id_;
  bool redraw_pending_ = false;
};

class SdlEventLoop final : public EventLoop, private ActiveLoop {
 public:
  SdlEventLoop(std::shared_ptr<SdlSession> session, Uint32 event_type)
      : session_(std::move(session)), proxy_state_(std::make_shared<ProxyState>()) {
    // Written before any proxy exists and not changed later.
    proxy_state_->event_type = event_type;
  }
  ~SdlEventLoop() override { end_proxies(); }

  std::shared_ptr<EventLoopProxy> create_proxy() override {
    return std::make_shared<SdlProxy>(proxy_state_);
  }

  // Can succeed in starting only once, since the proxies are dead for good when it ends. The
  // handler is kept as a plain pointer and must stay alive until this returns.
  std::expected<void, std::string> run(ShellHandler& handler) override {
    if (ran_) return std::unexpected(std::string("the event loop has already run"));
    ran_ = true;
    handler_ = &handler;
    handler.handle_event(*this, Resumed{});
    while (!exit_) {
      // Redraws go out before the blocking wait, so windows made during Resumed are drawn without
      // waiting for input. The handler may call exit() in a redraw, hence the test before
      // sleeping.
      deliver_redraws();
      if (exit_) break;
      SDL_Event e;
      if (SDL_WaitEvent(&e) == 0) {
        end_proxies();
        return std::unexpected(base::format("wait for events: {}", SDL_GetError()));
      }
      // After the event that woke the loop, the rest of the queue is drained before the next
      // redraws, so a burst of expose and resize events costs one redraw per window.
      deliver(e);
      while (!exit_ && SDL_PollEvent(&e) == 1) deliver(e);
    }
    end_proxies();
    return {};
  }

 private:
  std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) override {
    Uint32 flags = SDL_WINDOW_RESIZABLE | (attributes.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    SDL_Window* w = SDL_CreateWindow(attributes.title.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                     SDL_WINDOWPOS_UNDEFINED, attributes.size.width,
                                     attributes.size.height, flags);
    if (w == nullptr) return std::unexpected(base::format("create window: {}", SDL_GetError()));
    return std::make_unique<SdlWindow>(session_, w);
  }

  void exit() override { exit_ = true; }

  void end_proxies() {
    std::lock_guard lock(proxy_state_->mu);
    proxy_state_->alive = false;
  }

  // Works in two steps because the handler may create or destroy windows, which would change the
  // map during the walk. The ids are collected first, and each is looked up again before its event
  // is sent.
  void deliver_redraws() {
    std::vector<Uint32> due;
    for (auto& [id, window] : session_->windows) {
      if (window->take_redraw()) due.push_back(id);
    }
    for (Uint32 id : due) {
      if (exit_) return;
      if (session_->windows.contains(id)) {
        handler_->handle_event(*this, WindowEvent{WindowEvent::Kind::redraw_requested});
      }
    }
  }

  void deliver_window_event(const SDL_WindowEvent& w) {
    // The lookup can miss when an event was queued before its window was destroyed, so the
    // iterator is compared with end() before use.
    auto it = session_->windows.find(w.windowID);
    switch (w.event) {
      case SDL_WINDOWEVENT_CLOSE: {
        WindowEvent ev{WindowEvent::Kind::close_requested};
        // This is the modifier state at delivery, as the window event itself carries none.
        ev.shift_held = (SDL_GetModState() & KMOD_SHIFT) != 0;
        handler_->handle_event(*this, ev);
        break;
      }
      case SDL_WINDOWEVENT_EXPOSED:
        if (it != session_->windows.end()) it->second->request_redraw();
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        WindowEvent ev{WindowEvent::Kind::resized};
        ev.size = {w.data1, w.data2};
        handler_->handle_event(*this, ev);
        // Searched again because the handler may have destroyed the window while handling the
        // resize, which would leave the old iterator dangling.
        if (it = session_->windows.find(w.windowID); it != session_->windows.end()) {
          it->second->request_redraw();
        }
        break;
      }
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        handler_->handle_event(*this, WindowEvent{WindowEvent::Kind::focused});
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        handler_->handle_event(*this, WindowEvent{WindowEvent::Kind::unfocused});
        break;
      default:
        break;
    }
  }

  void deliver(const SDL_Event& e) {
    // The type is assigned by SDL at run time; the user event's value travels in the code field
    // that send_event filled.
    if (e.type == proxy_state_->event_type) {
      handler_->handle_event(*this, static_cast<UserEvent>(e.user.code));
    } else if (e.type == SDL_QUIT) {
      handler_->handle_event(*this, QuitRequested{});
    } else if (e.type == SDL_WINDOWEVENT) {
      deliver_window_event(e.window);
    }
  }

  std::shared_ptr<SdlSession> session_;
  std::shared_ptr<ProxyState> proxy_state_;
  ShellHandler* handler_ = nullptr;
  bool ran_ = false;
  bool exit_ = false;
};

}  // namespace

std::expected<std::unique_ptr<EventLoop>, ShellError> create_sdl_event_loop() {
  using Kind = ShellError::Kind;
  if (g_loop_created.exchange(true)) {
    return std::unexpected(ShellError{Kind::failed, "an event loop was already created in this process"});
  }
  // Installed ahead of SDL_Init so that messages from initialisation reach the log too.
  route_sdl_log();
  // Closing the last window only hides it; the program decides when to end.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    // Copied before SDL_Quit, because SDL_GetError returns a pointer into SDL's own buffer.
    std::string why = SDL_GetError();
    SDL_Quit();
    return std::unexpected(ShellError{Kind::no_display, base::format("window system: {}", why)});
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view chosen = driver != nullptr ? driver : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // These drivers show nothing on a screen, so they count only when asked for by name. With
  // SDL_VIDEODRIVER unset, "dummy" is an error; with it set to "dummy", the loop is created.
  if ((chosen == "offscreen" || chosen == "dummy") && (asked == nullptr || chosen != asked)) {
    SDL_Quit();
    return std::unexpected(ShellError{
        Kind::no_display,
        base::format("no window system could be reached (SDL fell back to its \"{}\" video driver)", chosen)});
  }
  // From here on the session's destructor calls SDL_Quit, so the error return below needs no call
  // of its own.
  auto session = std::make_shared<SdlSession>();
  Uint32 type = SDL_RegisterEvents(1);
  if (type == static_cast<Uint32>(-1)) {
    return std::unexpected(ShellError{Kind::failed, "window system: no user event type left"});
  }
  return std::make_unique<SdlEventLoop>(std::move(session), type);
}

std::string sdl_video_driver() {
  // Null while SDL's video is not initialised, which gives an empty string.
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr ? driver : "";
}

}  // namespace vimra
