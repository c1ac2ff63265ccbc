#pragma once
// The window's drawing geometry and the small rules every pointer route shares:
// the layout unit, the border bands that resize the window, the zoom step of
// the wheel and the cursor codes.

#include <cstdint>

namespace vimra::host {

struct Viewport {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  float harmonic = 1;  // 2wh / (w + h)
  float sum = 2;       // w + h
  float sum_of_squares = 2;
  float zoom = 1;  // always within [kMinZoom, kMaxZoom]
  float centre_x = 0.5f;
  float centre_y = 0.5f;

  // Width and height raised to at least 1, the derived values computed from
  // them in f32, the zoom as given.
  static Viewport of(std::uint32_t width, std::uint32_t height, float zoom) noexcept;

  friend bool operator==(const Viewport&, const Viewport&) = default;
};

inline constexpr float kMinZoom = 0.125f;
inline constexpr float kMaxZoom = 3.0f;

// The layout's base length: 2 × ceil(harmonic × zoom / 32).
float layout_unit_px(float harmonic, float zoom) noexcept;

// Width of the border bands that resize the window: ceil(harmonic × zoom / 32) / 2.
float border_width(const Viewport& viewport) noexcept;

// Resize zones, also the resize edges of a resize request.
enum class ResizeZone : std::uint8_t {
  none = 0,
  top = 1,
  bottom = 2,
  left = 3,
  right = 4,
  top_left = 5,
  top_right = 6,
  bottom_left = 7,
  bottom_right = 8,
};

// The zone under (x, y), window coordinates.
ResizeZone resize_edge_at(const Viewport& viewport, float x, float y) noexcept;

// The zoom factor of d wheel steps: 1.03125^d for d < 0, else 0.96875^(−d).
float wheel_zoom_factor(float d) noexcept;

// Cursor codes: 0 to 6 the icons of vimra::CursorIcon, 7 hidden.
using CursorCode = std::uint8_t;
inline constexpr CursorCode kCursorArrow = 0;
inline constexpr CursorCode kCursorHand = 1;
inline constexpr CursorCode kCursorText = 2;
inline constexpr CursorCode kCursorHidden = 7;

// The cursor of a resize zone (0 inside the window). The border bands of a
// window that is not maximised show these cursors before any widget does.
CursorCode zone_cursor(ResizeZone zone) noexcept;

}  // namespace vimra::host
