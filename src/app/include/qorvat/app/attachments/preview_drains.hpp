#pragma once
// The drain's preview steps for the rows that show attachments: decoded
// previews are kept for the rows, and the previews the render wants are
// decoded from a blob that is here or asked of a contact for one that is not
// (each blob once).

#include "qorvat/app/app_fwd.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

// "img_decoded": the decoded previews, each asking the rows to redraw.
void take_decoded_previews(AppState& app, StatusCall& call);
// "img_wants": the render's preview requests since the last pass.
void serve_image_wants(AppState& app, StatusCall& call);

}  // namespace qorvat::app
