/*
 * Looks for an X11 visual that has room for alpha. The query copies the default screen's visuals
 * into plain records, and a separate function chooses among them without needing a display.
 */
#include "sdl/alpha_visual.hpp"

#include <SDL.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/Xutil.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define VIMRA_X11_VISUALS 1
#endif

#include <vector>

namespace vimra::sdl {

std::optional<std::uint64_t> pick_alpha_visual(std::span<const VisualCandidate> visuals) {
  // Red, green and blue masks of the layouts SDL has a pixel format for: ARGB,
  // ABGR, RGBA and BGRA, eight bits each.
  static constexpr std::uint64_t kLayouts[][3] = {{0xFF0000, 0xFF00, 0xFF},
                                                  {0xFF, 0xFF00, 0xFF0000},
                                                  {0xFF000000, 0xFF0000, 0xFF00},
                                                  {0xFF00, 0xFF0000, 0xFF000000}};
  // The server's order decides between several matches. A depth of 32 is not enough: a visual with
  // ten bits per colour fails the mask comparison.
  for (const VisualCandidate& v : visuals) {
    if (v.depth != 32 || !v.true_colour) continue;
    for (const auto& m : kLayouts)
      if (v.red_mask == m[0] && v.green_mask == m[1] && v.blue_mask == m[2]) return v.id;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> x11_alpha_visual() {
#ifdef VIMRA_X11_VISUALS
  // A short-lived connection of its own. Visual ids belong to the server, so the result stays
  // usable on another connection.
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  XVisualInfo want{};
  want.screen = DefaultScreen(display);
  int count = 0;
  // Returns null and a count of 0 when nothing matches, so the loop is skipped.
  XVisualInfo* found = XGetVisualInfo(display, VisualScreenMask, &want, &count);
  std::vector<VisualCandidate> visuals;
  for (int i = 0; i < count; ++i) {
    const XVisualInfo& v = found[i];
    visuals.push_back({static_cast<std::uint64_t>(v.visualid), v.depth, v.c_class == TrueColor, v.red_mask,
                       v.green_mask, v.blue_mask});
  }
  if (found != nullptr) XFree(found);
  XCloseDisplay(display);
  return pick_alpha_visual(visuals);
#else
  return std::nullopt;
#endif
}

}  // namespace vimra::sdl
