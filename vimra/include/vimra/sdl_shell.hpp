#pragma once
// The window shell over SDL2 (any of its video drivers; tests use "dummy").

#include <expected>
#include <memory>
#include <string>

#include "vimra/window_shell.hpp"

namespace vimra {

// The process's event loop. Only the first call can succeed: a second one fails
// even after the first loop has ended.
std::expected<std::unique_ptr<EventLoop>, std::string> create_sdl_event_loop();

}  // namespace vimra
