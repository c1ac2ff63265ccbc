#pragma once
// The window shell over SDL2 (any of its video drivers; tests use "dummy").

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "vimra/window_shell.hpp"

namespace vimra {

// Why no event loop could be made. `no_display`: no video driver that shows a
// window could start: SDL failed to start one, or it fell back to a driver that
// draws nowhere ("offscreen", "dummy") without SDL_VIDEODRIVER asking for it.
struct ShellError {
  enum class Kind : std::uint8_t { no_display, failed };
  Kind kind = Kind::failed;
  std::string text;
};

// The process's event loop. Only the first call can succeed: a second one fails
// even after the first loop has ended.
std::expected<std::unique_ptr<EventLoop>, ShellError> create_sdl_event_loop();

// The video driver the loop's windows use ("x11", "wayland", "dummy", ...); empty
// while no loop was made.
std::string sdl_video_driver();

}  // namespace vimra
