#pragma once
// The attachment drain of the pre-loop that still reaches the image viewer.

#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// "img_view": the viewer's decodes, its start once its blob is here, its progress.
void take_viewer_results(QorvatApp& app, StatusCall& call);

}  // namespace qorvat::ui
