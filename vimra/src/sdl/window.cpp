/*
 * Drives one SDL window and the session state that all windows share. Each window enters itself in
 * the session's map under its SDL id, which is how the loop finds it, and holds the session alive
 * until it is destroyed. Both ways of presenting a frame end in show(), which converts ARGB pixels
 * into SDL's window surface and remembers that surface, so that a later frame can update only its
 * damage. The same step puts the input region back when SDL has replaced the native window.
 */
#include "sdl/window.hpp"

#include <algorithm>
#include <vector>

#include "base/format.hpp"
#include "sdl/input_region.hpp"

namespace vimra::sdl {

// Runs when the last holder lets go. A window destroys its SDL window in its destructor body,
// before its session reference is released, so no window is left here; the cursors must go before
// SDL shuts down.
SdlSession::~SdlSession() {
  for (SDL_Cursor* c : cursors) {
    if (c != nullptr) SDL_FreeCursor(c);
  }
  SDL_Quit();
}

SDL_Cursor* SdlSession::cursor(CursorIcon icon) {
  static constexpr SDL_SystemCursor kSystem[] = {
      SDL_SYSTEM_CURSOR_ARROW,  SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_IBEAM,
      SDL_SYSTEM_CURSOR_SIZENS, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_SIZENWSE,
      SDL_SYSTEM_CURSOR_SIZENESW};
  const auto i = static_cast<std::size_t>(icon);
  // The icon's value indexes both the cache and kSystem, so the table has to follow the order of
  // CursorIcon. A cursor that could not be made stays null and is tried again on the next call.
  if (i >= cursors.size()) return nullptr;
  if (cursors[i] == nullptr) cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
  return cursors[i];
}

SdlWindow::SdlWindow(std::shared_ptr<SdlSession> session, SDL_Window* window)
    : session_(std::move(session)), window_(window), id_(SDL_GetWindowID(window)) {
  // The map does not own the window; the destructor takes the entry out before the pointer goes
  // stale.
  session_->windows[id_] = this;
}

SdlWindow::~SdlWindow() {
  session_->windows.erase(id_);
  SDL_DestroyWindow(window_);
}

void SdlWindow::set_visible(bool visible) {
  if (visible) {
    SDL_ShowWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

bool SdlWindow::is_visible() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }

// The shell keeps each surface on its display's usable area, as a window server
// keeps its surfaces: the host's window moves inside the surface instead.
void SdlWindow::set_outer_position(std::int32_t, std::int32_t) {}

void SdlWindow::set_topmost(bool topmost) {
  SDL_SetWindowAlwaysOnTop(window_, topmost ? SDL_TRUE : SDL_FALSE);
  if (topmost) SDL_RaiseWindow(window_);
}

void SdlWindow::minimize() { SDL_MinimizeWindow(window_); }

DesktopRect SdlWindow::bounds() const {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_GetWindowSize(window_, &w, &h);
  // A negative size would wrap to a huge unsigned value, so it becomes 0.
  return {x, y, static_cast<std::uint32_t>(w > 0 ? w : 0), static_cast<std::uint32_t>(h > 0 ? h : 0)};
}

void SdlWindow::set_cursor_visible(bool visible) {
  const int want = visible ? SDL_ENABLE : SDL_DISABLE;
  // The state sits in the session because SDL has one cursor for all windows. It starts at -1,
  // which equals neither SDL value, so the first call always reaches SDL.
  if (session_->cursor_shown == want) return;
  session_->cursor_shown = want;
  SDL_ShowCursor(want);
}

std::expected<void, std::string> SdlWindow::set_clipboard_text(std::string_view text) {
  // A string_view need not end in a null, which SDL's C string needs.
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) return std::unexpected(std::string(SDL_GetError()));
  return {};
}

std::expected<void, std::string> SdlWindow::open_address(std::string_view address) {
  const std::string copy(address);
  if (SDL_OpenURL(copy.c_str()) != 0) return std::unexpected(std::string(SDL_GetError()));
  return {};
}

void SdlWindow::set_cursor(CursorIcon icon) {
  SDL_Cursor* c = session_->cursor(icon);
  // An icon without a cursor leaves the current one in place.
  if (c == nullptr || c == session_->current_cursor) return;
  session_->current_cursor = c;
  SDL_SetCursor(c);
}

void SdlWindow::set_input_region(std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height) {
  // Kept so that show() can apply the same region to a replacement window.
  region_ = {x, y, width, height};
  region_window_ = apply_input_region(window_, x, y, width, height);
}

std::expected<void, std::string> SdlWindow::present(std::span<const std::uint32_t> pixels,
                                                    WindowSize size) {
  return show(pixels, size, nullptr);
}

std::expected<void, std::string> SdlWindow::present_damage(std::span<const std::uint32_t> pixels,
                                                           WindowSize size,
                                                           std::span<const FrameRect> damage) {
  return show(pixels, size, &damage);
}

std::expected<void, std::string> SdlWindow::show(std::span<const std::uint32_t> pixels, WindowSize size,
                                                 const std::span<const FrameRect>* damage) {
  // Forgotten up front and set again only on success, so after any early error return the next
  // frame is drawn whole, whatever its damage says.
  const Held was = std::exchange(held_, Held{});
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return std::unexpected(base::format("window surface: {}", SDL_GetError()));
  // Taking the surface may have replaced the native window: the region goes to the new one.
  if (region_window_ != 0 && native_window(window_) != region_window_)
    region_window_ = apply_input_region(window_, region_[0], region_[1], region_[2], region_[3]);
  // The pixel count is checked too, since the copy below reads size.width * size.height pixels
  // from the span.
  if (surface->w != size.width || surface->h != size.height ||
      pixels.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {
    return std::unexpected(base::format("frame of {}x{} for a window of {}x{}", size.width,
                                        size.height, surface->w, surface->h));
  }
  const Held now{surface, surface->pixels, surface->w, surface->h};
  // Only a surface that still holds the last frame can take just the damage.
  std::vector<SDL_Rect> rects;
  if (damage != nullptr && was == now) {
    for (const FrameRect& r : *damage) {
      const int x0 = std::clamp(r.x, 0, size.width), y0 = std::clamp(r.y, 0, size.height);
      // The sum is taken in 64 bits so it cannot overflow. With a width of 100, x = -5 and width
      // 20 give 0 to 15; x = -30 and width 20 give 0 to 0, which is dropped as empty.
      const int x1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{r.x} + r.width, x0, size.width));
      const int y1 = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{r.y} + r.height, y0, size.height));
      if (x0 < x1 && y0 < y1) rects.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    // No damage lies inside the frame, so the surface is already right and still counts as holding
    // the last frame.
    if (rects.empty()) {
      held_ = now;
      return {};
    }
  } else {
    rects.push_back({0, 0, size.width, size.height});
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return std::unexpected(base::format("lock surface: {}", SDL_GetError()));
  }
  int rc = 0;
  const int bytes = surface->format->BytesPerPixel;
  for (const SDL_Rect& r : rects) {
    // Source rows are packed, while surface rows are pitch bytes apart. In a frame 100 wide, a
    // rectangle at (10, 2) starts at pixel 210 of the source.
    const std::uint32_t* from = pixels.data() + static_cast<std::size_t>(r.y) * static_cast<std::size_t>(size.width) +
                                static_cast<std::size_t>(r.x);
    auto* to = static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(r.y) * surface->pitch +
               static_cast<std::ptrdiff_t>(r.x) * bytes;
    rc = SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_ARGB8888, from, size.width * 4, surface->format->format,
                           to, surface->pitch);
    if (rc != 0) break;
  }
  // Unlocked before the result is looked at, so a failed conversion does not leave the surface
  // locked.
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (rc != 0) return std::unexpected(base::format("convert pixels: {}", SDL_GetError()));
  const bool whole = rects.size() == 1 && rects[0].w == size.width && rects[0].h == size.height;
  rc = whole ? SDL_UpdateWindowSurface(window_)
             : SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
  if (rc != 0) return std::unexpected(base::format("update window: {}", SDL_GetError()));
  held_ = now;
  return {};
}

}  // namespace vimra::sdl
