/*
 * Limits a window's mouse input to one rectangle through the X11 shape extension and gives access
 * to the native window id. SDL supplies the display and window handles; the shape requests then go
 * directly to Xlib. Without X11 support, or under another video driver, both functions return 0
 * and change nothing.
 */
#include "sdl/input_region.hpp"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/extensions/shape.h>)
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#define VIMRA_X11_SHAPE 1
#endif

#include <algorithm>
#include <limits>
#include <string>

namespace vimra::sdl {

#ifdef VIMRA_X11_SHAPE
namespace {

// A compositing manager owns the selection _NET_WM_CM_S<screen> while it runs.
bool compositor_running(Display* display) {
  // The selection is per screen: screen 0 gives _NET_WM_CM_S0.
  const std::string name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  const Atom selection = XInternAtom(display, name.c_str(), False);
  return selection != None && XGetSelectionOwner(display, selection) != None;
}

}  // namespace
#endif

// Returns the X11 window id once the requests are sent, or 0 if the shape could not be applied.
std::uint64_t apply_input_region(SDL_Window* window, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height) {
#ifdef VIMRA_X11_SHAPE
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  int event_base = 0, error_base = 0;
  if (!XShapeQueryExtension(info.info.x11.display, &event_base, &error_base)) return 0;
  // XRectangle holds 16-bit fields, so values are clamped instead of wrapping: an x of 40000
  // becomes 32767, a width of 70000 becomes 65535.
  auto short_of = [](std::int64_t v) {
    return static_cast<short>(std::clamp<std::int64_t>(v, std::numeric_limits<short>::min(),
                                                       std::numeric_limits<short>::max()));
  };
  auto ushort_of = [](std::int64_t v) {
    return static_cast<unsigned short>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<unsigned short>::max()));
  };
  XRectangle r{short_of(x), short_of(y), ushort_of(width), ushort_of(height)};
  // With no rectangles the region is empty and the window takes no pointer input at all.
  const int count = width > 0 && height > 0 ? 1 : 0;
  XShapeCombineRectangles(info.info.x11.display, info.info.x11.window, ShapeInput, 0, 0, &r, count,
                          ShapeSet, Unsorted);
  // Under a compositor the window stays whole so the soft shadow outside the
  // region shows; without one the region is also what is drawn.
  if (compositor_running(info.info.x11.display)) {
    // A mask of None removes the bounding shape, which clears one left by an earlier call made
    // without a compositor.
    XShapeCombineMask(info.info.x11.display, info.info.x11.window, ShapeBounding, 0, 0, None, ShapeSet);
  } else {
    XShapeCombineRectangles(info.info.x11.display, info.info.x11.window, ShapeBounding, 0, 0, &r, count,
                            ShapeSet, Unsorted);
  }
  // Xlib buffers requests; the flush sends them now instead of with some later call.
  XFlush(info.info.x11.display);
  return static_cast<std::uint64_t>(info.info.x11.window);
#else
  (void)window, (void)x, (void)y, (void)width, (void)height;
  return 0;
#endif
}

// Does not ask for the shape extension, so it can return an id where apply_input_region returns 0.
std::uint64_t native_window(SDL_Window* window) {
#ifdef VIMRA_X11_SHAPE
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return static_cast<std::uint64_t>(info.info.x11.window);
#else
  (void)window;
  return 0;
#endif
}

}  // namespace vimra::sdl
