#pragma once
// The window shell: the event loop of the window system, its windows (the
// host's surfaces) and the frames each window presents. The program runs one
// loop per process on its UI thread; other threads reach the loop only through
// a proxy.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/clock.hpp"
#include "vimra/host/key_event.hpp"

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

// Identifies the window an event belongs to; never 0 for a real window.
using WindowId = std::uint64_t;

struct WindowSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// A rectangle on the desktop, in desktop pixels.
struct DesktopRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const DesktopRect&, const DesktopRect&) = default;
};

// A display as the window system reports it: its whole rectangle and the part
// that windows may use (without panels and docks).
struct DisplayInfo {
  std::string name;
  DesktopRect bounds;
  DesktopRect usable;
};

// A rectangle of a frame, in the frame's pixels.
struct FrameRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

struct WindowAttributes {
  std::string title;
  std::int32_t x = 0;
  std::int32_t y = 0;
  WindowSize size{1, 1};  // inner size
  // Pixels keep their alpha on screen where the window system can blend them
  // (an alpha visual under X11); elsewhere the window is opaque.
  bool transparent = true;
  bool decorations = false;
  bool resizable = false;
  bool visible = true;
};

// The pointer's icons; the numbers are the host's cursor codes.
enum class CursorIcon : std::uint8_t {
  arrow = 0,
  hand = 1,
  text = 2,
  resize_vertical = 3,
  resize_horizontal = 4,
  resize_diagonal_down = 5,  // top-left to bottom-right
  resize_diagonal_up = 6,    // top-right to bottom-left
};

class Window {
 public:
  virtual ~Window() = default;
  virtual WindowId id() const = 0;
  virtual void set_visible(bool visible) = 0;
  virtual bool is_visible() const = 0;
  // Moves the window's outer frame to (x, y) on the desktop.
  virtual void set_outer_position(std::int32_t x, std::int32_t y) = 0;
  // Keeps the window above all others (true) or returns it to the normal level;
  // going on top also brings it to the front.
  virtual void set_topmost(bool topmost) = 0;
  virtual void minimize() = 0;
  // Asks for a redraw_requested event on the loop's next pass.
  virtual void request_redraw() = 0;
  // Where the window's inner area lies on the desktop, and its size.
  virtual DesktopRect bounds() const = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Puts `text` (UTF-8) on the system's clipboard; the error says why it could not.
  virtual std::expected<void, std::string> set_clipboard_text(std::string_view text) = 0;
  // Hands a web address to the system's browser as one argument (never
  // through a shell); the error says why it could not.
  virtual std::expected<void, std::string> open_address(std::string_view address) = 0;
  virtual void set_cursor(CursorIcon icon) = 0;
  // The part of the window, relative to its top-left corner, that takes pointer
  // input; the rest lets clicks through to what lies below where the window
  // system allows it.
  virtual void set_input_region(std::int32_t x, std::int32_t y, std::int32_t width,
                                std::int32_t height) = 0;
  // Shows a frame of 0xAARRGGBB pixels, row after row, width * height of them.
  virtual std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                                   WindowSize size) = 0;
  // Shows a whole frame like present, of which only the rectangles `damage`
  // differ from the frame this window presented last: only they need to reach
  // the screen. A window that no longer holds its last frame (its buffer was
  // replaced, or the size differs) shows the whole frame instead. No
  // rectangles: nothing changed.
  virtual std::expected<void, std::string> present_damage(std::span<const std::uint32_t> pixels,
                                                          WindowSize size,
                                                          std::span<const FrameRect> damage) = 0;
};

// Modifier bits of the shell.
inline constexpr std::uint32_t kShellShift = 1u << 2;
inline constexpr std::uint32_t kShellControl = 1u << 5;
inline constexpr std::uint32_t kShellAlt = 1u << 8;
inline constexpr std::uint32_t kShellSuper = 1u << 11;

enum class MouseButton : std::uint8_t { left, right, middle, back, forward, other };

namespace window_event {
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct CloseRequested {};
struct Destroyed {};
struct DroppedFile {
  std::string path;
};
struct HoveredFile {
  std::string path;
};
struct HoveredFileCancelled {};
struct Focused {
  bool focused = false;
};
// A key press or release; its text is what it typed, if anything.
struct KeyboardInput {
  host::KeyEvent key;
};
struct ModifiersChanged {
  std::uint32_t bits = 0;  // kShell* bits
};
// Text committed apart from any key (an input method).
struct TextInput {
  std::string text;
};
// In the window's pixels, from its top-left corner.
struct CursorMoved {
  double x = 0;
  double y = 0;
};
struct CursorEntered {};
struct CursorLeft {};
struct MouseWheel {
  bool pixel_delta = false;  // false: lines
  double dx = 0;
  double dy = 0;  // positive: away from the user
};
struct MouseInput {
  MouseButton button = MouseButton::left;
  std::uint16_t code = 0;  // the system's own number for `other`
  bool pressed = false;
};
struct ScaleFactorChanged {
  double scale = 1.0;
};
struct RedrawRequested {};
struct Occluded {
  bool occluded = false;
};
}  // namespace window_event

struct WindowEvent {
  using Payload =
      std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested,
                   window_event::Destroyed, window_event::DroppedFile, window_event::HoveredFile,
                   window_event::HoveredFileCancelled, window_event::Focused,
                   window_event::KeyboardInput, window_event::ModifiersChanged,
                   window_event::TextInput, window_event::CursorMoved, window_event::CursorEntered,
                   window_event::CursorLeft, window_event::MouseWheel, window_event::MouseInput,
                   window_event::ScaleFactorChanged, window_event::RedrawRequested,
                   window_event::Occluded>;
  WindowId window = 0;
  Payload event;
};

// A pass of the loop begins.
struct NewEvents {};
// The program's first chance to make windows; delivered once, first of all.
struct Resumed {};
struct Suspended {};
// The loop has delivered this pass's events and is about to wait.
struct AboutToWait {};
struct LoopExiting {};
struct MemoryWarning {};
// Raw input of a device, not tied to a window.
struct DeviceEvent {};
// The displays were added, removed or rearranged.
struct DisplaysChanged {};
// The system asks the program to end (a termination signal, a logout).
struct QuitRequested {};

using ShellEvent = std::variant<NewEvents, Resumed, Suspended, AboutToWait, LoopExiting,
                                MemoryWarning, DeviceEvent, DisplaysChanged, QuitRequested,
                                WindowEvent, UserEvent>;

// What an event handler may do with the running loop.
class ActiveLoop {
 public:
  virtual ~ActiveLoop() = default;
  virtual std::expected<std::unique_ptr<Window>, std::string> create_window(
      const WindowAttributes& attributes) = 0;
  // The displays, the primary one first; may be empty.
  virtual std::vector<DisplayInfo> displays() const = 0;
  // After this pass the loop sleeps until `instant` unless an event wakes it
  // first; once the instant has come the loop waits for events alone again.
  virtual void wait_until(base::Clock::Monotonic instant) = 0;
  // The instant the loop will wake at, if one is set.
  virtual std::optional<base::Clock::Monotonic> wake_instant() const = 0;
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
  // Delivers every event to `handler` until it calls exit(): per pass
  // NewEvents, the pass's events, the redraws asked for, then AboutToWait.
  // Windows must be dropped before the loop itself is.
  virtual std::expected<void, std::string> run(ShellHandler& handler) = 0;
};

}  // namespace vimra
