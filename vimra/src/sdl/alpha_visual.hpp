#pragma once
// A visual with an alpha channel for transparent windows under X11: SDL2 makes
// its windows with the screen's default visual (24 bits, no alpha) unless told
// another one, and without alpha the shadow and the transparent margin around
// the window show black.

#include <cstdint>
#include <optional>
#include <span>

namespace vimra::sdl {

// A visual as the X server lists it.
struct VisualCandidate {
  std::uint64_t id = 0;
  int depth = 0;
  bool true_colour = false;
  std::uint64_t red_mask = 0;
  std::uint64_t green_mask = 0;
  std::uint64_t blue_mask = 0;
};

// The first visual of 32 bits in true colour whose colour masks leave the top
// or bottom byte to alpha in a layout SDL has a pixel format for (SDL reads the
// bits no colour takes as the alpha mask).
std::optional<std::uint64_t> pick_alpha_visual(std::span<const VisualCandidate> visuals);

// The alpha visual of the default screen of the X display SDL talks to (the
// one DISPLAY names); none without X11, a reachable server or such a visual.
std::optional<std::uint64_t> x11_alpha_visual();

}  // namespace vimra::sdl
