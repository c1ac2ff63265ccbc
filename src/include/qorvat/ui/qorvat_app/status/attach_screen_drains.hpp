#pragma once
// The attachment drain of the pre-loop that still reaches the image viewer.

#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// "img_view": the viewer's decodes, its start once its blob is here, its progress.
// Also takes in what the shown viewer's workers answered (its plots' counts
// and its quarter turns), with a redraw when the frame shows it.
void take_viewer_results(QorvatApp& app, StatusCall& call);

// Posts the shown viewer's pending work to the seal worker: the counts its
// last frame wanted and its next queued quarter turn (one turn at a time).
// Cheap: the worker gets shared samples. Counted inline when nothing takes it.
void post_viewer_work(QorvatApp& app);

// Takes in the shown viewer's answers; whether the window needs a frame.
bool take_viewer_work(QorvatApp& app);

}  // namespace qorvat::ui
