#pragma once
// Painting the widgets the current screen shows, and the keys typed into them.

#include <cstdint>
#include <optional>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/key_event.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// Paints every widget of the current screen under the canvas within `clip`,
// each writing its id into `mask` (none when the canvas is not the mask's).
void paint_screen_widgets(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip);

// Hands the key to the widget of the current screen that has the keyboard
// focus, or to the focused chrome button; its answer, kDeclined when none took it.
std::uint8_t route_key(QorvatApp& app, const vimra::host::KeyEvent& key, vimra::host::Modifiers modifiers,
                       vimra::text::TextRenderer& renderer);

}  // namespace qorvat::ui
