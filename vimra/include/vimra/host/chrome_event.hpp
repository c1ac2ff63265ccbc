#pragma once
// The application's form of a window event: the eleven kinds it handles, each
// with what it needs. The host converts every window event it does not
// consume itself into one of these (or none) and hands it to the application.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "vimra/host/key_event.hpp"
#include "vimra/window_shell.hpp"

namespace vimra::host {

namespace chrome_event {
struct CloseRequested {};
struct Resized {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// In window coordinates.
struct PointerMoved {
  float x = 0;
  float y = 0;
};
struct PointerLeft {};
struct MouseButton {
  std::uint16_t button = 0;  // 0 left, 1 right, 2 middle, 3 other
  std::uint16_t code = 0;    // the system's number of an `other` button
  bool released = false;
};
struct Wheel {
  bool pixel_delta = false;  // false: lines
  float dx = 0;
  float dy = 0;
};
struct Key {
  KeyEvent key;
};
struct ModifiersChanged {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super_key = false;
};
struct WindowFocus {
  bool focused = false;
};
struct TextCommit {
  std::string text;
};
struct FileDropped {
  std::string path;
};
}  // namespace chrome_event

// The variant's index is the kind's number (0 close requested … 10 file dropped).
using ChromeEvent =
    std::variant<chrome_event::CloseRequested, chrome_event::Resized, chrome_event::PointerMoved,
                 chrome_event::PointerLeft, chrome_event::MouseButton, chrome_event::Wheel,
                 chrome_event::Key, chrome_event::ModifiersChanged, chrome_event::WindowFocus,
                 chrome_event::TextCommit, chrome_event::FileDropped>;

// The toolkit's conversion: the eleven kinds from their window events, the
// pointer at (pointer_x, pointer_y) in window coordinates; none for the events
// the application has no use for (moves of the surface, hovered files, the
// pointer entering, scale changes, redraws, occlusion, destruction).
std::optional<ChromeEvent> to_chrome_event(const WindowEvent& event, float pointer_x,
                                           float pointer_y);

}  // namespace vimra::host
