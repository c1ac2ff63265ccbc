#pragma once
// The image viewer's state: the rendered image it shows (taken over from the
// decode's RenderedImage), its rectangle and panel split, zoom and centre,
// exposure and display modes, crop, toast and busy bar, and its widgets. Until
// the decode arrives an opened viewer waits with its caption only.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "farnu/display_mapping.hpp"
#include "farnu/rendered_image.hpp"
#include "qorvat/ui/qorvat_app/viewer_samples.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/slider.hpp"

namespace qxd {
struct VisualDocument;
}

namespace qorvat::ui {

inline constexpr float kSplitMin = 0.125f;
inline constexpr float kSplitMax = 0.5f;
inline constexpr float kExposureMin = -4.0f;
inline constexpr float kExposureMax = 12.0f;
inline constexpr float kExposureStep = 1.0f / 3.0f;
// The viewer's widgets: twelve buttons and the exposure slider.
inline constexpr std::size_t kViewerControls = 13;
// The highlights of the buttons whose mode is on (ARGB).
inline constexpr std::uint32_t kViewerModeOn = 0xffcfb78fu;
inline constexpr std::uint32_t kViewerClipOn = 0xff74cfcfu;

// A picture in window pixel form, width × height.
struct ViewerPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// The picture scaled by nearest neighbour so that its longer side is at most
// 512 (never enlarged); empty for a side of 0.
ViewerPicture downscale_to_512(std::span<const std::uint32_t> pixels, std::uint64_t width, std::uint64_t height);
inline ViewerPicture downscale_to_512(const ViewerPicture& picture) {
  return downscale_to_512(picture.pixels, picture.width, picture.height);
}

// A crop rectangle in image pixels, x1 and y1 exclusive.
struct ViewerCrop {
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(const ViewerCrop&, const ViewerCrop&) = default;
};

// What the viewer's worker threads tell their host.
struct ViewerProgressEvent {
  float fraction = 0;
};
struct ViewerExportFinished {
  std::expected<std::filesystem::path, std::string> outcome;
};
struct ViewerConvertFinished {
  std::expected<std::filesystem::path, std::string> outcome;
};
struct ViewerToastExpired {};
using ViewerEvent = std::variant<ViewerProgressEvent, ViewerExportFinished, ViewerConvertFinished, ViewerToastExpired>;
using ViewerWake = std::shared_ptr<const std::function<void(const ViewerEvent&)>>;

// The places of the viewer's buttons in `controls` (viewer_widget_refs' order).
namespace viewer_slot {
inline constexpr std::size_t kOneToOne = 0, kFit = 1, kExport = 2, kInfo = 3, kHdr = 4, kCrop = 5, kCcw = 6,
                             kCw = 7, kXAxis = 8, kYAxis = 9, kClip = 10, kSource = 11, kCount = 12;
}

// What the panel's plots are counted from: the samples (by their ids), the
// view on screen, the histogram's source and the chromaticity plot's size.
struct ViewerCountsKey {
  std::uint64_t linear = 0, raw = 0;
  std::uint64_t left = 0, top = 0, xr = 0, bottom = 0;
  float s = 0, ox = 0, oy = 0;
  bool raw_source = false;
  std::uint64_t plot_width = 0, plot_height = 0;
  friend bool operator==(const ViewerCountsKey&, const ViewerCountsKey&) = default;
};

// The panel's counts for one key, made off the UI thread: the 65,536 × 3
// histogram bins and the finished chromaticity plot (canvas form).
struct ViewerCounts {
  ViewerCountsKey key;
  std::vector<std::uint32_t> histogram;
  std::vector<std::uint32_t> plot;
};

// A quarter turn made off the UI thread: the turned samples, their display
// pixels and thumbnail at the modes they were mapped with, and the document
// with its orientation step; `from` names the samples it turned.
struct TurnedView {
  std::uint64_t from = 0;
  bool clockwise = true;
  std::uint32_t width = 0, height = 0;
  std::vector<std::int32_t> linear_rgb;
  std::vector<std::uint32_t> display_pixels;
  ViewerPicture thumbnail;
  float exposure = 0;
  bool clip = false, hdr = false;
  std::shared_ptr<const qxd::VisualDocument> document;
};

// The picture mapped again off the UI thread: its display pixels and
// thumbnail at the exposure, modes and overlay they were mapped with; `from`
// names the samples mapped.
struct RemappedView {
  std::uint64_t from = 0;
  float exposure = 0;
  bool clip = false, hdr = false;
  std::shared_ptr<const farnu::PixelOverlay> overlay;
  std::vector<std::uint32_t> display_pixels;
  ViewerPicture thumbnail;
};

using ViewerWorkAnswer = std::variant<ViewerCounts, TurnedView, RemappedView>;
// Where the viewer's workers answer; dropped with the viewer, so an answer for
// a closed viewer goes nowhere.
struct ViewerWorkChannel {
  base::Sender<ViewerWorkAnswer> tx;
  base::Receiver<ViewerWorkAnswer> rx;
};

struct ImageViewer {
  enum class Drag : std::uint8_t { none, pan, crop_corner, split, exposure, navigator };

  std::array<std::uint8_t, 32> hash{};  // the attachment shown
  std::array<std::uint8_t, 32> peer{};  // the contact whose conversation it came from
  std::string caption;                  // the attachment's name
  bool loading = false;                 // the decode task runs
  bool failed = false;                  // the caption then tells why nothing is shown
  // The decode's progress, 0 to 65535, shared with the decoding worker.
  std::shared_ptr<std::atomic<std::uint32_t>> decode_progress;

  // The viewer's rectangle, window pixels (image area and panel); the render
  // hook sets it before every frame.
  float left = 0, top = 0, width = 1280, height = 800;
  bool image_only = false;
  bool info_shown = true;
  float split = 0.21875f;  // the panel's share of the width
  bool relayout = false;

  // The rendered image, W × H = image_width × image_height.
  std::uint32_t image_width = 0, image_height = 0;
  bool has_image = false;
  std::vector<std::uint32_t> display_pixels;  // W × H, window pixel form
  SharedSamples<std::int32_t> linear_rgb;     // R, G, B per pixel, 65535 is white
  SharedSamples<std::uint16_t> raw_samples;
  std::vector<std::uint8_t> cfa_pattern;
  std::uint64_t source_width = 0;
  std::uint64_t tile_columns = 1, tile_rows = 1;
  std::uint64_t plane_stride = 0;
  std::uint64_t display_bits = 1;
  std::uint64_t cell_columns = 0, cell_rows = 0;
  std::uint64_t rendered_width = 0, rendered_height = 0;
  std::uint64_t view_width = 0, view_height = 0;
  std::array<float, 3> black{}, white{}, gains{}, cfa_counts{1.0f, 1.0f, 1.0f};
  std::string title;
  std::vector<std::string> info_lines;
  std::vector<std::string> channel_names;
  float baseline = 0;

  // The view: scale against the image area's harmonic size (0 until fitted),
  // the image point at the area's centre as fractions of W and H.
  float zoom = 0.0f;
  float pan_x = 0.5f, pan_y = 0.5f;
  bool fit_pending = true;
  float exposure = 0.0f, exposure_bias = 0.0f;
  bool hdr = false;
  bool clip = false;
  std::shared_ptr<const farnu::PixelOverlay> overlay;
  std::uint16_t rotation = 1;  // the Exif orientation code the image is shown in
  std::optional<ViewerCrop> crop;
  bool crop_mode = false;
  bool crop_drag = false;
  std::uint64_t crop_corner = 0;
  std::optional<std::pair<std::uint64_t, std::uint64_t>> hover_pixel;
  bool plot_x_log = false, plot_y_log = false, plot_raw = false;
  bool demosaic_rcd = false;
  std::optional<std::filesystem::path> source_path;
  std::optional<std::string> busy_text;
  float busy_progress = 0;
  std::optional<std::string> toast;
  base::Clock::Monotonic toast_since{};
  ViewerWake wake;
  // Starts a detached thread of the given name running the job; false when it
  // cannot. None: the platform's threads (a host may give its own).
  std::function<bool(std::string, std::function<void()>)> start_thread;
  // The monotonic clock of the toast; none: the system's.
  base::Clock* clock = nullptr;

  Drag drag = Drag::none;
  float last_x = 0, last_y = 0;
  bool save_requested = false;

  // The decode's progress as last drawn.
  std::uint32_t progress_drawn = 0;
  ViewerPicture thumbnail;
  // The twelve buttons (viewer_slot's places) and the exposure slider, on the
  // one span of ids the viewer keeps for the run.
  std::vector<vimra::widgets::Button> controls;
  vimra::widgets::Slider slider;
  // The image document the picture was rendered from, shared with an export.
  std::shared_ptr<const qxd::VisualDocument> document;

  // The plots' counts as last taken in, what the last frame needed and what
  // a worker is counting now.
  std::shared_ptr<const ViewerCounts> counts;
  std::optional<ViewerCountsKey> counts_wanted, counts_posted;
  // Quarter turns asked for and not yet posted (true: clockwise), oldest
  // first, and whether one is on a worker.
  std::vector<bool> turns_queued;
  bool turn_posted = false;
  // A re-map of the picture at the current exposure and modes is wanted, and
  // whether one is on a worker.
  bool remap_wanted = false, remap_posted = false;
  // Buffers the picture no longer uses, for a worker to free.
  std::vector<std::shared_ptr<const void>> spent;
  std::shared_ptr<ViewerWorkChannel> work;
};

// The viewer has its decoded picture (it is open, no longer loading).
inline bool viewer_open(const ImageViewer& viewer) noexcept {
  return viewer.has_image && !viewer.failed && viewer.image_width > 0 && viewer.image_height > 0 &&
         viewer.display_pixels.size() >= std::size_t{viewer.image_width} * viewer.image_height;
}

// The geometry every viewer part shares (window pixels, f32): the image area
// aw × ah at (left, top), its harmonic size hs, the scale s (window pixels per
// image pixel) and the image's left and top edges L and T.
struct ViewGeometry {
  float aw = 0, ah = 0, hs = 0, s = 0, L = 0, T = 0;
};
ViewGeometry view_geometry(const ImageViewer& viewer) noexcept;

// A panel rectangle, window pixels.
struct PanelRect {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PanelRect&, const PanelRect&) = default;
};
// The panel's six rectangles: navigator, button rows, histogram, exposure row,
// an empty one and the chromaticity plot; for the window's harmonic size and
// display zoom.
std::array<PanelRect, 6> layout_viewer_panel(const ImageViewer& viewer, float harmonic, float display_zoom) noexcept;

// The thumbnail's place in the navigator rectangle: its size and top-left corner.
struct NavigatorPlace {
  std::uint64_t x = 0, y = 0, width = 0, height = 0;
};
// None when the rectangle or the thumbnail has a side of 0.
std::optional<NavigatorPlace> navigator_place(const PanelRect& r0, std::uint64_t thumb_width,
                                              std::uint64_t thumb_height) noexcept;

// A new viewer of `rendered` with its initial state (thumbnail made, fit
// pending); hash, peer and caption are the caller's.
ImageViewer viewer_from_rendered(farnu::RenderedImage rendered);

// Zoom and centre so that the crop (else the whole image) fills the image area
// with a margin of 1/64; nothing for an empty image.
void fit_view(ImageViewer& viewer) noexcept;

// Maps linear_rgb into display_pixels at the viewer's exposure and modes and
// refills the thumbnail at its size; nothing when linear_rgb is empty. Runs
// the mapping where it is called: the application asks for one with
// ask_view_remap and takes it from a worker.
void rebuild_view_image(ImageViewer& viewer);

// What a worker needs to map the viewer's samples again.
struct RemapRequest {
  std::uint64_t from = 0;
  std::shared_ptr<const std::vector<std::int32_t>> linear_rgb;
  std::uint32_t width = 0, height = 0;
  float exposure = 0;
  bool clip = false, hdr = false;
  std::shared_ptr<const farnu::PixelOverlay> overlay;
  std::uint32_t thumb_width = 0, thumb_height = 0;
};
RemapRequest remap_request(const ImageViewer& viewer);
// The worker's part: maps the samples and refills a thumbnail of the asked
// size. Reads nothing of the viewer.
RemappedView remap_view_image(const RemapRequest& request);
// The UI thread's part: takes the mapped picture in, the replaced one left in
// `spent`. False, and nothing changed, when the samples, the exposure, a mode
// or the overlay moved on since the request.
bool take_remapped_view(ImageViewer& viewer, RemappedView remapped);
// Marks the picture for a re-map on a worker (the viewer's next post takes it);
// nothing when there are no samples.
void ask_view_remap(ImageViewer& viewer);

// The Exif orientation code a quarter turn from `code` (0 counts as 1, above 8 as 8).
std::uint16_t turned_orientation(std::uint16_t code, bool clockwise) noexcept;

// A quarter turn of the image, its crop and the document's orientation step
// (the document copied first when shared), then a fit; nothing for an empty
// image. Runs the turn where it is called: the application asks for one with
// ask_quarter_turn and takes it from a worker.
void rotate_view(ImageViewer& viewer, bool clockwise);

// What a worker needs for a quarter turn of the viewer's image.
struct TurnRequest {
  std::uint64_t from = 0;
  std::shared_ptr<const std::vector<std::int32_t>> linear_rgb;
  std::uint32_t width = 0, height = 0;
  bool clockwise = true;
  std::uint16_t orientation = 1;
  float exposure = 0;
  bool clip = false, hdr = false;
  std::shared_ptr<const qxd::VisualDocument> document;
};
TurnRequest turn_request(const ImageViewer& viewer, bool clockwise);
// The worker's part: turns, maps and thumbnails the samples, and copies the
// document with its orientation step. Reads nothing of the viewer.
TurnedView turn_view_image(const TurnRequest& request);
// The UI thread's part: takes the turned image in (crop turned, sizes and
// orientation swapped, overlay dropped, a re-map asked for when the modes
// moved since, then a fit), the replaced buffers left in `spent`. False, and
// nothing changed, when the viewer's samples are no longer the ones turned.
bool take_turned_view(ImageViewer& viewer, TurnedView turned);
// Queues a quarter turn for a worker (the viewer's next post takes it).
void ask_quarter_turn(ImageViewer& viewer, bool clockwise);

// Shows `text` for three seconds from now; with `wake` a "farnu-toast" thread
// brings a frame after them.
void show_viewer_toast(ImageViewer& viewer, std::string text);

// The viewer's clock: its own, else the system's.
base::Clock& viewer_clock(const ImageViewer& viewer) noexcept;

// The twelve buttons in the order "1:1", "Fit", export, "Info", HDR, "Crop",
// "CCW", "CW", "X Lin", "Y Lin", "Clip", "Out" (empty before the controls exist).
std::vector<std::reference_wrapper<vimra::widgets::Button>> viewer_widget_refs(ImageViewer& viewer);

// A text or code attachment shown by the reader: its lines and how far they
// are scrolled down and to the left (pixels, never below 0).
struct TextViewer {
  std::array<std::uint8_t, 32> hash{};
  std::string caption;
  std::vector<std::string> lines;
  float scroll_y = 0, scroll_x = 0;
};


}  // namespace qorvat::ui
