#pragma once
// The add-device screen's own content over the frame's backdrop: "‹ Contacts",
// the title and instruction around the words box, the typed-word counter, the
// nearby devices asking to join, the finish label once the new device is
// bound, the status line and the hint.

#include <cstddef>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The words the new device shows.
inline constexpr std::size_t kPairingWordCount = 23;
// The nearby-row id block holds eight ids; rows beyond them are not drawn.
inline constexpr std::size_t kNearbyRowsDrawn = 8;

// Where the screen hangs: the anchor line and the unit.
struct AddDeviceAnchor {
  float cy = 0;
  float unit = 0;  // R
};
AddDeviceAnchor add_device_anchor(const QorvatApp& app, float height);
// The highest row the title reaches: one title size above its centre line.
float add_device_title_top(const QorvatApp& app, float height);

void draw_add_device_screen(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                            vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                            const vimra::host::Viewport& viewport);

}  // namespace qorvat::ui
