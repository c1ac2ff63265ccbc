#pragma once
// The attachment drains of the pre-loop that still reach the screens' caches
// of rows and the image viewer.

#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// "attach": the storage worker's results.
void take_blob_stores(QorvatApp& app, StatusCall& call);
// "img_view": the viewer's decodes, its start once its blob is here, its progress.
void take_viewer_results(QorvatApp& app, StatusCall& call);

}  // namespace qorvat::ui
