#pragma once

#include "qorvat/ui/qorvat_app/app_names.hpp"
// The image viewer's JPEG export: the shown image document rendered at full
// size into the download folder, named after the attachment with the extension
// "jpg" and never replacing a file, on the thread "farnu-export". "Exporting…"
// shows at once and the outcome line ("farnu: wrote {}") when it ends.

namespace qorvat::ui {

class QorvatApp;
struct ImageViewer;

// Starts the export of `viewer`'s document; whether it started (nothing is
// exported without a document, a download folder or while one runs).
bool start_viewer_export(QorvatApp& app, ImageViewer& viewer);

// The presses of the viewer's own buttons that this program acts on: "JPEG"
// starts the export.
void poll_viewer_buttons(QorvatApp& app, ImageViewer& viewer);

}  // namespace qorvat::ui
