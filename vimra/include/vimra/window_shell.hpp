#pragma once
// The window shell: the event loop of the window system, its windows and the
// framebuffer each window presents. The program runs one loop per process on its
// UI thread; other threads reach the loop only through a proxy.

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <variant>

namespace vimra {

// One byte posted into the loop from any thread; its meaning is the program's.
using UserEvent = std::uint8_t;

// Posts user events into a loop from any thread and wakes it.
class EventLoopProxy {
 public:
  virtual ~EventLoopProxy() = default;
  // False once the loop has ended.
  virtual bool send_event(UserEvent event) = 0;
};

struct WindowSize {
  int width = 0;
  int height = 0;
};

struct WindowAttributes {
  std::string title;
  bool visible = true;
  WindowSize size{960, 640};
};

class Window {
 public:
  virtual ~Window() = default;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  // Brings the window to the front and gives it focus; it is not kept on top.
  virtual void focus() = 0;
  // Asks for a redraw_requested event on the loop's next pass.
  virtual void request_redraw() = 0;
  virtual WindowSize size() const = 0;
  // Shows a frame of 0xAARRGGBB pixels, row after row, width * height of them.
  virtual std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                                   WindowSize size) = 0;
};

// The program's first chance to make windows; delivered once, first of all.
struct Resumed {};
// The system asks the program to end (a termination signal, a logout).
struct QuitRequested {};

struct WindowEvent {
  enum class Kind : std::uint8_t {
    close_requested,
    redraw_requested,
    resized,
    focused,
    unfocused,
  };
  Kind kind = Kind::redraw_requested;
  bool shift_held = false;  // close_requested: shift was down (an explicit quit)
  WindowSize size;          // resized
};

using ShellEvent = std::variant<Resumed, QuitRequested, WindowEvent, UserEvent>;

// What an event handler may do with the running loop.
class ActiveLoop {
 public:
  virtual ~ActiveLoop() = default;
  virtual std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) = 0;
  // Ends the loop once the current event has been handled.
  virtual void exit() = 0;
};

class ShellHandler {
 public:
  virtual ~ShellHandler() = default;
  virtual void handle_event(ActiveLoop& loop, const ShellEvent& event) = 0;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual std::shared_ptr<EventLoopProxy> create_proxy() = 0;
  // Delivers every event to `handler` until it calls exit(). Windows must be
  // dropped before the loop itself is.
  virtual std::expected<void, std::string> run(ShellHandler& handler) = 0;
};

}  // namespace vimra
