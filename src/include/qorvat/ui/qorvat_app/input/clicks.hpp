#pragma once
// Click routing: a click no action of the dispatcher claimed goes to the
// widget of the current screen that owns the clicked id.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/key_event.hpp"

namespace qorvat::ui {

class QorvatApp;

// Delivers the click on `hit` at (x, y) to every enabled widget of the current
// screen with that id (buttons count a press, text fields place the caret and
// drop the selection, checkboxes toggle, sliders jump, the theme list's rows
// choose), and to the window controls (minimise 6, maximise 5, close 4, title
// 0). The answer of the last widget that took it; 1 when none did.
vimra::host::HostRequest route_click(QorvatApp& app, vimra::host::HitId hit, vimra::host::Modifiers modifiers, float x,
                                     float y);

}  // namespace qorvat::ui
