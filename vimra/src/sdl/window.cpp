#include "sdl/window.hpp"

#include "base/format.hpp"
#include "sdl/input_region.hpp"

namespace vimra::sdl {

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
  if (i >= cursors.size()) return nullptr;
  if (cursors[i] == nullptr) cursors[i] = SDL_CreateSystemCursor(kSystem[i]);
  return cursors[i];
}

SdlWindow::SdlWindow(std::shared_ptr<SdlSession> session, SDL_Window* window)
    : session_(std::move(session)), window_(window), id_(SDL_GetWindowID(window)) {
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
  return {x, y, static_cast<std::uint32_t>(w > 0 ? w : 0), static_cast<std::uint32_t>(h > 0 ? h : 0)};
}

void SdlWindow::set_cursor_visible(bool visible) {
  const int want = visible ? SDL_ENABLE : SDL_DISABLE;
  if (session_->cursor_shown == want) return;
  session_->cursor_shown = want;
  SDL_ShowCursor(want);
}

void SdlWindow::set_cursor(CursorIcon icon) {
  SDL_Cursor* c = session_->cursor(icon);
  if (c == nullptr || c == session_->current_cursor) return;
  session_->current_cursor = c;
  SDL_SetCursor(c);
}

void SdlWindow::set_input_region(std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height) {
  region_ = {x, y, width, height};
  region_window_ = apply_input_region(window_, x, y, width, height);
}

std::expected<void, std::string> SdlWindow::present(std::span<const std::uint32_t> pixels,
                                                    WindowSize size) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return std::unexpected(base::format("window surface: {}", SDL_GetError()));
  // Taking the surface may have replaced the native window: the region goes to the new one.
  if (region_window_ != 0 && native_window(window_) != region_window_)
    region_window_ = apply_input_region(window_, region_[0], region_[1], region_[2], region_[3]);
  if (surface->w != size.width || surface->h != size.height ||
      pixels.size() != static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {
    return std::unexpected(base::format("frame of {}x{} for a window of {}x{}", size.width,
                                        size.height, surface->w, surface->h));
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
    return std::unexpected(base::format("lock surface: {}", SDL_GetError()));
  }
  int rc = SDL_ConvertPixels(size.width, size.height, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             size.width * 4, surface->format->format, surface->pixels,
                             surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (rc != 0) return std::unexpected(base::format("convert pixels: {}", SDL_GetError()));
  if (SDL_UpdateWindowSurface(window_) != 0) {
    return std::unexpected(base::format("update window: {}", SDL_GetError()));
  }
  return {};
}

}  // namespace vimra::sdl
