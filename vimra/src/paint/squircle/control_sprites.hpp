#pragma once
// The sprite recipe the squircle controls share: the face with its two-tone
// backing, the label layer, their composite and the focus glow.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::paint::controls {

// A control centred on (cx, cy) with size w × h: left = trunc(cx − w/2),
// top = trunc(cy − h/2), W = trunc(w), H = trunc(h), saturating, NaN as 0.
struct ControlBox {
  std::int64_t left = 0, top = 0;
  std::size_t width = 0, height = 0;

  // W < 1 or H < 1: the control paints nothing.
  bool empty() const noexcept { return width == 0 || height == 0; }
};
ControlBox control_box(float cx, float cy, float w, float h) noexcept;

// Rebuilds the face sprite at W × H: cleared; the face inset by the margin
// t = trunc(margin_factor × s) + 1 in `colour` (exponent 1.75, big corners
// top-left and bottom-right); its alpha bytes copied into `alpha`; then the
// two-tone backing under it over the whole sprite. Counts one sprite render.
void build_face(host::Sprite& face, std::vector<std::uint8_t>& alpha, std::size_t w, std::size_t h,
                float s, float margin_factor, std::uint32_t colour);

// Clears the label sprite to W × H and counts one sprite render.
void reset_label(host::Sprite& label, std::size_t w, std::size_t h);

// The style of a label line: weight 400, no slant, no stretch.
text::TextStyle label_style(std::string_view family, float size, std::uint32_t colour) noexcept;

// Draws `text` into the sprite from x, centred vertically on y.
void draw_into(host::Sprite& sprite, text::TextRenderer& renderer, std::string_view text,
               const text::TextStyle& style, float x, float y);

// The label under the canvas at the box's corner without an id, then the face
// with `id`; both within the clip.
void composite(const host::Sprite& label, const host::Sprite& face, const ControlBox& box,
               const Canvas& canvas, host::HitMask* mask, host::HitId id,
               const std::optional<PixelRect>& clip);

// The four focus glow passes around the box for text size s.
void focus_glow(const Canvas& canvas, const ControlBox& box, float s, const std::optional<PixelRect>& clip);

}  // namespace vimra::paint::controls
