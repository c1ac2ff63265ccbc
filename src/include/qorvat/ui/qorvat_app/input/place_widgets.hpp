#pragma once
// Places the persistent widgets from the window's size and zoom; the screens
// then paint them where they are. So far the Launch band's handle field and
// "Attest" button.

#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// A widget that does not exist is skipped; a widget is only touched when one
// of its numbers changes.
void place_widgets(QorvatApp& app, const vimra::host::HostCtx& ctx);

}  // namespace qorvat::ui
