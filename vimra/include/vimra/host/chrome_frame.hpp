#pragma once
// The window's own frame, drawn by the application's render: the rounded
// outline with its two-line border on the canvas every frame, and the chrome
// layer's picture (badge, title and the three window controls) repainted only
// when something about it changed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vimra/host/chrome_widget.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace vimra::host {

struct ChromeColours {
  std::uint32_t outer = 0;  // border, outer line
  std::uint32_t inner = 0;  // border, inner line; the control box lines
  std::uint32_t title = 0;
  std::uint32_t badge = 0;  // badge fill without a picture or accent
};

// The colours for a focused or unfocused window; a style other than 0 draws
// both border lines white.
ChromeColours chrome_colours(bool focused, std::uint32_t style) noexcept;

// The chrome unit: ceil(harmonic × zoom / 32) pixels, at least 1 while both are positive.
std::uint32_t chrome_unit(float harmonic, float zoom) noexcept;

// Columns cut from the left (and, mirrored, the right) of each of the corner's
// rows, from the window's top edge down: superellipse corners of exponent 24
// and radius r, at row centres. Rows past the table have none.
std::vector<float> corner_insets(float radius, std::size_t rows);

// The outline and border of the window over `canvas` within `clip`: every
// coverage byte becomes 255, then (unless `skip` or the chrome's recorded size
// differs from the canvas, a side is below 2 pixels or style 0 is off) the two
// border lines go under the pixels already drawn and the pixels outside the
// rounded outline get coverage 0, the outline pixel of each corner row its
// fraction. `coverage` holds one byte per canvas pixel.
void draw_window_frame(const paint::Canvas& canvas, std::span<std::uint8_t> coverage, const ChromeLayer& chrome,
                       bool skip, const paint::PixelRect& clip);

struct ChromeRepaint {
  bool skip_chrome = false;    // no badge and no title
  bool skip_controls = false;  // no control box, glyphs or control ids
};

// Repaints the layer image `plane` of the chrome (sized to the chrome's
// width × height): cleared, the hit mask cleared, then the badge, the title
// and the controls with their ids spread over their cells; records the rows
// painted and their ids. The plane's dirty flag is left to the caller.
void repaint_chrome_layer(ChromeLayer& chrome, std::size_t plane, text::TextRenderer& renderer,
                          const ChromeRepaint& what);

// The bottom of the title strip (the badge's row) in rows from the surface top.
float title_strip_bottom(const ChromeLayer& chrome) noexcept;

// Where a screen puts its own title beside the badge: the label's left end and
// its vertical centre, in whole pixels. `anchor` moves the badge's place right
// or down (a coordinate at or below 0 moves nothing); the vertical offset moves
// the label with the badge. None while the chrome shows neither a picture nor
// an accent.
struct TitlePlace {
  float x = 0;
  float y = 0;
};
std::optional<TitlePlace> title_beside_badge(const ChromeLayer& chrome, float anchor_x = 0,
                                             float anchor_y = 0) noexcept;

// The ids the last repaint left, written into the mask within `clip`.
void restore_chrome_ids(ChromeLayer& chrome, const paint::PixelRect& clip);

}  // namespace vimra::host
