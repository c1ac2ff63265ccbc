#pragma once
// SDL itself while the loop or any of its windows lives, and the window of a
// surface: a borderless SDL window on a display's usable area.

#include <SDL.h>

#include <array>
#include <map>
#include <memory>
#include <utility>

#include "vimra/window_shell.hpp"

namespace vimra::sdl {

class SdlWindow;

struct SdlSession {
  SdlSession() = default;
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
  ~SdlSession();

  // The system cursor of an icon, made on first use.
  SDL_Cursor* cursor(CursorIcon icon);

  std::map<Uint32, SdlWindow*> windows;  // UI thread only
  std::array<SDL_Cursor*, 7> cursors{};
  SDL_Cursor* current_cursor = nullptr;
  int cursor_shown = -1;  // unknown
};

class SdlWindow final : public Window {
 public:
  SdlWindow(std::shared_ptr<SdlSession> session, SDL_Window* window);
  ~SdlWindow() override;

  WindowId id() const override { return id_; }
  void set_visible(bool visible) override;
  bool is_visible() const override;
  void set_outer_position(std::int32_t x, std::int32_t y) override;
  void set_topmost(bool topmost) override;
  void minimize() override;
  void request_redraw() override { redraw_pending_ = true; }
  DesktopRect bounds() const override;
  void set_cursor_visible(bool visible) override;
  std::expected<void, std::string> set_clipboard_text(std::string_view text) override;
  std::expected<void, std::string> open_address(std::string_view address) override;
  void set_cursor(CursorIcon icon) override;
  void set_input_region(std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height) override;
  std::expected<void, std::string> present(std::span<const std::uint32_t> pixels,
                                           WindowSize size) override;
  std::expected<void, std::string> present_damage(std::span<const std::uint32_t> pixels, WindowSize size,
                                                  std::span<const FrameRect> damage) override;

  bool take_redraw() { return std::exchange(redraw_pending_, false); }
  bool redraw_pending() const { return redraw_pending_; }

 private:
  std::shared_ptr<SdlSession> session_;
  SDL_Window* window_;
  Uint32 id_;
  bool redraw_pending_ = false;
  // The last input region asked for, and the native window it was applied to
  // (0: none took it).
  std::array<std::int32_t, 4> region_{};
  std::uint64_t region_window_ = 0;
  // The window surface that holds the last frame presented, as it was then; a
  // resize or a lost surface makes SDL hand out another one.
  struct Held {
    SDL_Surface* surface = nullptr;
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    friend bool operator==(const Held&, const Held&) = default;
  };
  Held held_;

  // Converts the frame (or only the rectangles of `damage`, when the surface
  // still holds the last frame) into the window surface and shows it.
  std::expected<void, std::string> show(std::span<const std::uint32_t> pixels, WindowSize size,
                                        const std::span<const FrameRect>* damage);
};

}  // namespace vimra::sdl
