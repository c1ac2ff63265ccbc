#pragma once
// The open image viewer's input: which events it takes before the ordinary
// handling (its buttons and slider, drags of the pan, the crop corners, the
// navigator, the split line and the exposure, the wheel over the view, its
// letter keys and Escape), the operations they call, and the step to the
// previous or next image of its conversation.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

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

// The viewer's buttons acted on: each whose press count moved since it was
// last acted on (labels, highlights and the re-map of the modes they change).
void poll_viewer_buttons(QorvatApp& app, ImageViewer& viewer);

// Operations on the viewer alone. Those answering bool tell whether the
// picture must be re-mapped (rebuild_view_image), which is the caller's.

// Mode 1 adds `delta` EV, mode 0 goes back to 0; kept within −4..12 EV with
// the bias, the slider following.
bool step_exposure(ImageViewer& viewer, int mode, float delta) noexcept;
// The exposure the slider's position (0..1) stands for.
bool on_exposure_slider(ImageViewer& viewer, float position) noexcept;
// HDR flipped with its button's highlight.
void toggle_hdr(ImageViewer& viewer);
// The crop set (the document's default crop, else the whole image) or
// removed, with its button's highlight and a fit; false for an empty image.
bool toggle_crop(ImageViewer& viewer);
// The document's default crop in display pixels, when it gives a usable one.
std::optional<ViewerCrop> viewer_default_crop(const ImageViewer& viewer) noexcept;
void pan_view_by(ImageViewer& viewer, float dx, float dy) noexcept;
std::pair<float, float> screen_to_image_point(const ImageViewer& viewer, float x, float y) noexcept;
// Whether window (x, y) is on the drawn image within the image area, and the
// pixel there.
bool hit_image_area(const ImageViewer& viewer, float x, float y) noexcept;
std::optional<std::pair<std::uint64_t, std::uint64_t>> pixel_under_point(const ImageViewer& viewer, float x,
                                                                         float y) noexcept;
// The crop corner (0 x0y0, 1 x1y0, 2 x0y1, 3 x1y1) nearest image point (x, y);
// the earlier corner on a tie.
std::uint64_t nearest_crop_corner(const ImageViewer& viewer, float x, float y) noexcept;
// The corner dragged to image point (x, y), the rectangle kept ordered, at
// least 1 × 1 and inside the image.
void on_crop_drag(ImageViewer& viewer, std::uint64_t corner, float x, float y) noexcept;
// The image point under window (x, y) on the navigator's thumbnail.
std::optional<std::pair<float, float>> navigator_point_at(const ImageViewer& viewer, float harmonic, float zoom,
                                                          float x, float y) noexcept;
// The view centred on the navigator's point under window (x, y).
void jump_to_navigator_point(ImageViewer& viewer, float harmonic, float zoom, float x, float y) noexcept;
// A button highlighted in `colour` (or not), marked for repainting only when
// that changes; its label replaced only when it differs.
void highlight_button(vimra::widgets::Button& button, bool on, std::uint32_t colour);
void label_button(vimra::widgets::Button& button, std::string_view label);

// The split dragged to window x.
void drag_split(ImageViewer& viewer, float x) noexcept;

// The scale multiplied by `factor` so that the image point under window
// (x, y) stays under it; nothing for an empty image or a factor not above 0.
void zoom_view_at(ImageViewer& viewer, float factor, float x, float y) noexcept;

}  // namespace qorvat::ui
