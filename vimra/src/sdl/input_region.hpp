#pragma once
// The input region of a surface, passed to the window server where SDL's
// backend lets us reach it: on X11 the window's input shape becomes the region,
// so clicks outside it reach the windows below; without a compositor the
// bounding shape does too (nothing is drawn outside it), while under one the
// window keeps its whole bounds so the soft shadow around the region shows.
// Elsewhere the region stays with the host.

#include <SDL.h>

#include <cstdint>

namespace vimra::sdl {

// The window server's own handle of the window where the region reaches it (the
// X11 window), else 0. SDL replaces that window when it first gives the window a
// surface through a renderer, and the new one has no region until it is applied
// again.
std::uint64_t native_window(SDL_Window* window);

// The native window that took the region, or 0 when the server took none.
std::uint64_t apply_input_region(SDL_Window* window, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height);

}  // namespace vimra::sdl
