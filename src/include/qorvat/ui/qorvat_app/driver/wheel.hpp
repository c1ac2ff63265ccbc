#pragma once
// The wheel: scrolling every pane with rubber-band resistance past its ends,
// the collapsing conversation header, the fling fed while the button is held,
// the re-anchoring of offsets on a zoom and the zoom's commit to the settings.

#include <cstdint>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/chrome_event.hpp"

namespace qorvat::ui {

class QorvatApp;

// The screens that scroll the settings pane: Settings and the two panels.
bool on_panes(const Screen& s) noexcept;

// The chrome event hook's wheel branch.
vimra::host::HostRequest on_wheel(QorvatApp& app, const vimra::host::chrome_event::Wheel& wheel,
                                  vimra::host::HostCtx& ctx);

// Scrolls what the current screen scrolls by `amount` (pixels when `pixels`,
// else wheel lines). 0 when the compose box took it or a drag swallowed it,
// else 1. The tick's fling calls it with `from_tick`, which feeds no fling.
vimra::host::HostRequest scroll_by(QorvatApp& app, vimra::host::HostCtx& ctx, std::int64_t amount, bool pixels,
                                   bool from_tick);

// The fling tracker on a press (zeroed) and on the release (its velocity).
void fling_on_press(QorvatApp& app);
void fling_on_release(QorvatApp& app);

// The modifiers branch: once Ctrl and Super are both up after a zoom, the
// zoom is stored as `display.zoom` (once).
vimra::host::HostRequest commit_zoom(QorvatApp& app, vimra::host::HostCtx& ctx);

// How much an area pulled `over` pixels past its end still moves per pixel:
// (unit / (over + unit))², 1 when the unit is 0.
double rubber_factor(double over, double unit) noexcept;

}  // namespace qorvat::ui
