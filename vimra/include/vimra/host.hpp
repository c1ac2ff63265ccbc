#pragma once
// The GUI host: the handler of the window shell's loop. It owns the program's
// window, calls the application's hooks for every event, surfaces the window when
// asked to from outside, and paints the frames.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "vimra/window_shell.hpp"

namespace vimra {

// User events that surface the window: a later launch asked the running one to
// show itself or to yield. Lower codes only wake the loop.
inline constexpr UserEvent kShowEvent = 9;
inline constexpr UserEvent kYieldEvent = 10;

// What the host needs of the application it runs.
class Application {
 public:
  enum class CloseAction : std::uint8_t { hide, quit };

  virtual ~Application() = default;
  // Title and initial visibility of the window, made on the loop's first resume.
  virtual WindowAttributes window_attributes() const = 0;
  // The host refuses to call init() before the application can wake its loop.
  virtual bool has_event_proxy() const = 0;
  // Once, right after the window exists.
  virtual void init() = 0;
  // One step of the application's own work; true when the window needs a redraw.
  virtual bool tick() = 0;
  // The user closed the window; `explicit_quit` when shift was held.
  virtual CloseAction close_requested(bool explicit_quit) = 0;
  virtual void visibility_changed(bool visible) = 0;
  virtual void focus_changed(bool focused) = 0;
  // Paints a frame (0xAARRGGBB, row after row) already cleared to the background.
  virtual void render(std::span<std::uint32_t> pixels, WindowSize size) = 0;
};

class Host final : public ShellHandler {
 public:
  static constexpr std::uint32_t kBackground = 0xFF10141A;

  explicit Host(Application& app) : app_(app) {}

  void handle_event(ActiveLoop& loop, const ShellEvent& event) override;

  Window* window() { return window_.get(); }
  // Drops the window; the loop must not deliver events afterwards.
  void release_window() { window_.reset(); }

 private:
  void resumed(ActiveLoop& loop);
  void user_event(UserEvent event);
  void window_event(ActiveLoop& loop, const WindowEvent& event);
  void surface();
  void redraw();
  void run_tick();

  Application& app_;
  std::unique_ptr<Window> window_;
  std::vector<std::uint32_t> frame_;
};

}  // namespace vimra
