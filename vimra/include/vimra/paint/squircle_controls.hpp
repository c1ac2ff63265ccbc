#pragma once
// The squircle controls: the button face, the dropdown's closed field
// (Dropdown::paint, declared with the dropdown) and the text pill of a
// checkbox. Buttons and dropdowns render their face and label into sprites kept
// between frames and rebuilt only when their look changes; the sprites are
// composited under the canvas, the face with the control's HitId. A focused
// control glows around itself.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"

namespace vimra::text {
class TextRenderer;
}
namespace vimra::widgets {
class Button;
class Checkbox;
}  // namespace vimra::widgets

namespace vimra::paint {

// The glow colour of a focused control (shows black).
inline constexpr std::uint32_t kFocusGlowColour = 0x00FFFFFFu;

// A canvas-form colour with every displayed channel c raised to
// min(c + c / 2, 255); alpha kept.
std::uint32_t lighten_face(std::uint32_t colour) noexcept;
// The same with c raised to min((c × 144188) >> 16, 255).
std::uint32_t press_face(std::uint32_t colour) noexcept;

// The face colour of the button's state, by priority: pressed (the pressed
// colour, else the custom colour pressed, else the default), focused, at rest
// (not hovered), hovered (the hover colour, else the custom colour lightened,
// else the default).
std::uint32_t button_face_colour(const widgets::Button& button) noexcept;

// Paints the button: rebuilds its face sprite when the face is stale or its
// colour changed and its label sprite when the label is stale, composites the
// label and then the face (with `id`) under the canvas within the clip, glows
// when focused, and records what it painted for the damage rectangle.
void paint_squircle_button(widgets::Button& button, text::TextRenderer& renderer, const Canvas& canvas,
                           const std::optional<PixelRect>& clip, host::HitMask* mask, host::HitId id);

// Paints the checkbox as a pill: a square squircle badge (ticked or not), then
// its word-wrapped label; the whole declared rectangle gets its HitId.
void paint_text_pill(widgets::Checkbox& pill, const Canvas& canvas, const std::optional<PixelRect>& clip,
                     text::TextRenderer& renderer, host::HitMask* mask);

// The greedy word wrap of the checkbox's label at Unicode white space; a word
// wider than the line stays whole on its own line.
std::vector<std::string> wrap_pill_words(text::TextRenderer& renderer, const widgets::Checkbox& pill);

// The width wrap_pill_words fills: max(fs, width − min(1.3 fs, max(height, fs)) − 0.8 fs).
float pill_line_width(const widgets::Checkbox& pill) noexcept;

}  // namespace vimra::paint
