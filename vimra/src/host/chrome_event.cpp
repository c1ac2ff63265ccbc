/*
 * Translates a window event into the matching chrome event by visiting its variant, and returns
 * nothing for kinds that have no counterpart.
 */
#include "vimra/host/chrome_event.hpp"

namespace vimra::host {
namespace {

namespace we = vimra::window_event;
namespace ce = chrome_event;

struct Convert {
  // The pointer position supplied by the caller. Moves are reported with it, and the event's own
  // payload is ignored.
  float x, y;

  std::optional<ChromeEvent> operator()(const we::CloseRequested&) const { return ce::CloseRequested{}; }
  std::optional<ChromeEvent> operator()(const we::Resized& e) const {
    return ce::Resized{e.width, e.height};
  }
  std::optional<ChromeEvent> operator()(const we::CursorMoved&) const { return ce::PointerMoved{x, y}; }
  std::optional<ChromeEvent> operator()(const we::CursorLeft&) const { return ce::PointerLeft{}; }
  std::optional<ChromeEvent> operator()(const we::MouseInput& e) const {
    // Left, right and middle become 0, 1 and 2, and any other button stays 3. The raw code travels
    // along, so buttons sharing 3 can still be told apart by it.
    std::uint16_t button = 3;
    switch (e.button) {
      case vimra::MouseButton::left: button = 0; break;
      case vimra::MouseButton::right: button = 1; break;
      case vimra::MouseButton::middle: button = 2; break;
      default: break;
    }
    // The last field is the negated pressed state, so it is true on release.
    return ce::MouseButton{button, e.code, !e.pressed};
  }
  std::optional<ChromeEvent> operator()(const we::MouseWheel& e) const {
    return ce::Wheel{e.pixel_delta, static_cast<float>(e.dx), static_cast<float>(e.dy)};
  }
  std::optional<ChromeEvent> operator()(const we::KeyboardInput& e) const { return ce::Key{e.key}; }
  std::optional<ChromeEvent> operator()(const we::ModifiersChanged& e) const {
    return ce::ModifiersChanged{(e.bits & kShellShift) != 0, (e.bits & kShellControl) != 0,
                                (e.bits & kShellAlt) != 0, (e.bits & kShellSuper) != 0};
  }
  std::optional<ChromeEvent> operator()(const we::Focused& e) const { return ce::WindowFocus{e.focused}; }
  std::optional<ChromeEvent> operator()(const we::TextInput& e) const { return ce::TextCommit{e.text}; }
  std::optional<ChromeEvent> operator()(const we::DroppedFile& e) const { return ce::FileDropped{e.path}; }
  template <class Other>
  std::optional<ChromeEvent> operator()(const Other&) const {
    // Exact overloads win over this template, so only unlisted kinds arrive here. A new event kind
    // therefore compiles without notice and is dropped until it gets its own overload.
    return std::nullopt;
  }
};

}  // namespace

std::optional<ChromeEvent> to_chrome_event(const WindowEvent& event, float pointer_x,
                                           float pointer_y) {
  return std::visit(Convert{pointer_x, pointer_y}, event.event);
}

}  // namespace vimra::host
