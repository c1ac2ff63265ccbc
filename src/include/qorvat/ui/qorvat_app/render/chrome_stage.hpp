#pragma once
// The window chrome as each frame drives it: the title chosen for the
// screen, the outline and border on the canvas, the pressed title and the
// badge's offset, and the chrome layer repainted when dirty and composited.

#include <string>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/canvas.hpp"

namespace qorvat::ui {

class QorvatApp;

// The title for the current screen: empty under a call's screen and on the
// Settings screen; "‹ Network" on the Launch, Searching, AddDevice and
// Connected screens; the peer count on Ready; the current contact's name on
// the conversation and the panels.
std::string chrome_title(QorvatApp& app);

// Stores the title when it changed and marks the chrome layer dirty.
void prepare_chrome_title(QorvatApp& app);

// Whether the call's screen is drawn in place of the screen's content.
bool call_layer_shown(const QorvatApp& app);

// The outline and border, the title's pressed flag, the badge's offset, and
// the chrome layer repainted when dirty on a whole frame (a part of one asks
// for the next frame and restores the layer's hit ids in `clip`).
void chrome_stage(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::host::HostCtx& ctx,
                  const vimra::paint::PixelRect& clip);

// The chrome layer composited under the canvas within `clip`.
void composite_chrome_layer(QorvatApp& app, const vimra::paint::Canvas& canvas, const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
