#pragma once
// The input region of a surface, passed to the window server where SDL's
// backend lets us reach it: on X11 the window's input and bounding shapes
// become the region, so clicks and drawing outside it reach the windows below.
// Elsewhere the region stays with the host.

#include <SDL.h>

#include <cstdint>

namespace vimra::sdl {

// True when the server took the region.
bool apply_input_region(SDL_Window* window, std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height);

}  // namespace vimra::sdl
