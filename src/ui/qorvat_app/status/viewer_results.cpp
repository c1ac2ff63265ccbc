// The image viewer's decodes: a rendered image replaces the waiting viewer with
// a showing one (its widgets on the one id span the viewer keeps for the run),
// a failure marks it, a viewer whose blob arrived starts decoding, and the
// decode's progress is redrawn as it moves.

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "qorvat/storage/blob_census.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"

namespace qorvat::ui {
namespace {

// The twelve buttons' labels in viewer_slot's order; the export button's is
// the interface text "save".
constexpr std::array<std::string_view, viewer_slot::kCount> kControlLabels = {
    "1:1", "Fit", "", "Info", "HDR", "Crop", "CCW", "CW", "X Lin", "Y Lin", "Clip", "Out"};

// The viewer's twelve buttons and its slider on the one span of ids.
void give_controls(QorvatApp& app, ImageViewer& viewer) {
  // Reserved once a run: every later viewer reuses the span, and the viewer
  // it replaces is dropped with its controls.
  if (!app.viewer_control_ids) app.viewer_control_ids = app.hit_ids.reserve(kViewerControls);
  const vimra::host::HitId first = *app.viewer_control_ids;
  viewer.controls.clear();
  viewer.controls.reserve(viewer_slot::kCount);
  for (std::size_t i = 0; i < viewer_slot::kCount; ++i) {
    std::string label = i == viewer_slot::kExport ? text::ui_text(text::ui_key<212>()).to_string()
                                                    : std::string(kControlLabels[i]);
    vimra::widgets::Button& b = viewer.controls.emplace_back(static_cast<vimra::host::HitId>(first + i), std::move(label));
    b.set_family("Open Sans");
  }
  viewer.slider = vimra::widgets::Slider(static_cast<vimra::host::HitId>(first + viewer_slot::kCount));
  viewer.slider.value = std::clamp((viewer.exposure_bias + viewer.exposure + 4.0f) / 16.0f, 0.0f, 1.0f);
}

// The showing viewer of `image`, in the place of the waiting one.
ImageViewer showing_viewer(QorvatApp& app, const ImageViewer& waiting, farnu::RenderedImage image) {
  ImageViewer shown = viewer_from_rendered(std::move(image));
  shown.hash = waiting.hash;
  shown.peer = waiting.peer;
  shown.caption = waiting.caption;
  give_controls(app, shown);
  return shown;
}

}  // namespace

void take_viewer_results(QorvatApp& app, StatusCall&) {
  std::optional<ImageViewer>& viewer = app.conversation_screen.image_viewer;
  if (app.worker_channels) {
    while (auto got = app.worker_channels->image_viewer.rx.try_recv()) {
      if (!viewer || got->hash != viewer->hash) continue;
      viewer->loading = false;
      if (!got->image) {
        viewer->failed = true;
        app.needs_redraw = true;
        continue;
      }
      viewer = showing_viewer(app, *viewer, std::move(*got->image));
      app.needs_redraw = true;
    }
  }
  if (viewer && !viewer->has_image && !viewer->loading && !viewer->failed &&
      (storage::blob_state(*app.services, viewer->hash) & 1) != 0 && app.ensure_viewed_attachment) {
    app.ensure_viewed_attachment(app);
  }
  if (take_viewer_work(app)) app.needs_redraw = true;
  if (viewer && viewer->loading && viewer->decode_progress) {
    const std::uint32_t now = viewer->decode_progress->load(std::memory_order_relaxed);
    if (now != viewer->progress_drawn) {
      viewer->progress_drawn = now;
      app.needs_redraw = true;
    }
  }
}

}  // namespace qorvat::ui
