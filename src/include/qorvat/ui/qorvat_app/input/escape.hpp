#pragma once
// Escape: what it closes, cancels or leaves, tried in a fixed order.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// Shift+Escape quits through the close path (4). Otherwise the first of: the
// open viewers, the Fleet page's prompts, then by screen (the reference of a
// reply or edit, the conversation, the add-device screen, the settings, the
// panels, a claimed handle's join, an attestation in flight, the focus); with
// nothing focused on any other screen it asks to close the window (4).
vimra::host::HostRequest on_escape(QorvatApp& app, vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
