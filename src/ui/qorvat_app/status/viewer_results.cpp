// The image viewer's decodes: a picture replaces the waiting viewer with a
// showing one (its controls on the one id span the viewer keeps for the run),
// a failure marks it, a viewer whose blob arrived starts decoding, and the
// decode's progress is redrawn as it moves.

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

constexpr std::array<std::string_view, kViewerControls - 1> kControlLabels = {
    "1:1", "Fit", "JPEG", "HDR", "Crop", "CCW", "CW", "Info", "X Lin", "Y Lin", "Clip", "Out"};

std::vector<vimra::widgets::Button> viewer_controls(QorvatApp& app) {
  // Reserved once a run: every later viewer reuses the span, and the viewer
  // it replaces is dropped with its controls.
  if (!app.viewer_control_ids) app.viewer_control_ids = app.hit_ids.reserve(kViewerControls);
  const vimra::host::HitId first = *app.viewer_control_ids;
  std::vector<vimra::widgets::Button> controls;
  controls.reserve(kViewerControls);
  for (std::size_t i = 0; i < kViewerControls; ++i) {
    std::string label = i < kControlLabels.size() ? std::string(kControlLabels[i])
                                                  : text::ui_text(text::ui_key<212>()).to_string();
    vimra::widgets::Button& b =
        controls.emplace_back(static_cast<vimra::host::HitId>(first + i), std::move(label));
    b.set_family("Open Sans");
  }
  return controls;
}

// The showing viewer of `image`, in the place of the waiting one.
ImageViewer showing_viewer(QorvatApp& app, const ImageViewer& waiting, ViewerImage image) {
  ImageViewer shown;
  shown.hash = waiting.hash;
  shown.peer = waiting.peer;
  shown.caption = waiting.caption;
  shown.image_width = image.width;
  shown.image_height = image.height;
  shown.display_pixels = std::move(image.pixels);
  shown.has_image = true;
  shown.metadata = std::move(image.metadata);
  shown.document = std::move(image.document);
  shown.thumbnail = downscale_to_512(ViewerPicture{shown.image_width, shown.image_height, shown.display_pixels});
  shown.controls = viewer_controls(app);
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
  if (viewer && viewer->loading && viewer->decode_progress) {
    const std::uint32_t now = viewer->decode_progress->load(std::memory_order_relaxed);
    if (now != viewer->progress_drawn) {
      viewer->progress_drawn = now;
      app.needs_redraw = true;
    }
  }
}

}  // namespace qorvat::ui
