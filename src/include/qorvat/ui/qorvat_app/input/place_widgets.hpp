#pragma once
// Placing the widgets that live for the whole run: their rectangles and text
// sizes follow the window size and the zoom; the screens paint them where they
// stand. Runs at init, when the window's size or zoom changes and early in
// every frame. A widget is touched only when one of its numbers changes, so an
// unchanged window lays out no text.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The handle box and its button (in the Launch screen's band), the search box
// and its add button, the composer with its three buttons and, on the Settings
// screen, the You page's profile widgets (through `layout_profile_fields`) or
// the Appearance page's theme list and zoom slider. Absent widgets are skipped;
// nothing is placed without the text system or in an empty window.
void place_widgets(QorvatApp& app, const vimra::host::HostCtx& ctx);

// The You page's step, whatever the screen: runs the profile rows' layout pass
// (which makes the rows on first need, so init calls this after all of its own
// ids), then puts each row's value box, label box and share pill and the
// custom-field box on the line of its page item in the settings column.
void layout_profile_fields(QorvatApp& app, const vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
