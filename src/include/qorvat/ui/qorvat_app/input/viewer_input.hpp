#pragma once
// The open image viewer's input: which events it takes before the ordinary
// handling (drags of the pan, the split line and the exposure, the wheel over
// the view, its letter keys and Escape) and the step to the previous or next
// image of its conversation.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "vimra/host/app.hpp"

namespace qorvat::ui {

class QorvatApp;

// The viewer's part of the chrome hook: the event finished here (with a
// redraw asked, result 0), or none when it goes on to the ordinary handling.
std::optional<vimra::host::HostRequest> route_viewer_event(QorvatApp& app, const vimra::host::ChromeEvent& event,
                                                           vimra::host::HostCtx& ctx);

// The rows whose picture the viewer can show, in row order: live rows with a
// picture attachment (kind 1 or 2) whose blob is on this device or known here.
class ImageRowWalk {
 public:
  ImageRowWalk(std::span<const MessageRow> rows, const BlobStateFn& blob_state,
               std::span<const std::array<std::uint8_t, 32>> known) noexcept
      : rows_(rows), blob_state_(blob_state), known_(known) {}
  std::optional<std::array<std::uint8_t, 32>> next_image_row();

 private:
  std::span<const MessageRow> rows_;
  const BlobStateFn& blob_state_;
  std::span<const std::array<std::uint8_t, 32>> known_;
  std::size_t at_ = 0;
};

// Opens the image `direction` (−1 or +1) away from the shown one; nothing at
// either end or without the viewer's contact, conversation or images.
void step_viewer_image(QorvatApp& app, int direction);

// Exposure moved by `steps` thirds of a stop (0 with `reset`: back to the bias).
void step_exposure(ImageViewer& viewer, int steps, bool reset = false) noexcept;

// The split dragged to window x.
void drag_split(ImageViewer& viewer, float x) noexcept;

// The zoom multiplied by `factor` (kept within 1/64 to 256) so that the image
// point under window (x, y) stays under it.
void zoom_view_at(ImageViewer& viewer, float factor, float x, float y) noexcept;

}  // namespace qorvat::ui
