#pragma once
// The image viewer's state as the Conversation screen's input reads it: what
// it shows, its view rectangle and panel split, exposure, zoom and pan, and the
// drag in progress. The viewer's rendering and decoding fill the image fields;
// until they exist an opened viewer shows its caption over an empty view.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vimra/widgets/button.hpp"

namespace qxd {
struct VisualDocument;
}

namespace qorvat::ui {

inline constexpr float kSplitMin = 0.125f;
inline constexpr float kSplitMax = 0.5f;
inline constexpr float kExposureMin = -4.0f;
inline constexpr float kExposureMax = 12.0f;
inline constexpr float kExposureStep = 1.0f / 3.0f;
// The viewer's controls: "1:1" … "Out" and the save button.
inline constexpr std::size_t kViewerControls = 13;

// A picture in window pixel form, width × height.
struct ViewerPicture {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint32_t> pixels;
};

// A copy whose longer side is at most 512 pixels (never enlarged).
ViewerPicture downscale_to_512(const ViewerPicture& picture);

struct ImageViewer {
  enum class Drag : std::uint8_t { none, pan, crop_corner, split, exposure, image };

  std::array<std::uint8_t, 32> hash{};  // the attachment shown
  std::array<std::uint8_t, 32> peer{};  // the contact whose conversation it came from
  std::string caption;                  // the attachment's file name
  bool loading = false;                 // the decode task runs
  bool failed = false;                  // the caption then tells why nothing is shown
  // The decode's progress, 0 to 65535, shared with the decoding worker.
  std::shared_ptr<std::atomic<std::uint32_t>> decode_progress;

  // The view rectangle, window pixels.
  float left = 0, top = 0, width = 0, height = 0;
  bool image_only = false;
  bool info_shown = false;
  float split = 0.25f;  // the info panel's share of the view width
  bool relayout = false;

  std::uint32_t image_width = 0, image_height = 0;
  bool has_image = false;
  std::vector<std::uint32_t> display_pixels;  // image_width × image_height, window pixel form
  float zoom = 1.0f;  // 1: fitted
  float pan_x = 0.5f, pan_y = 0.5f;
  float exposure = 0.0f, exposure_bias = 0.0f;
  bool hdr = false;
  int rotation = 0;  // quarter turns
  bool crop_mode = false;

  Drag drag = Drag::none;
  float last_x = 0, last_y = 0;
  bool save_requested = false;

  // The decode's progress as last drawn.
  std::uint32_t progress_drawn = 0;
  // What a decode brings besides the picture: its thumbnail and the image
  // document's metadata; and the viewer's controls, on the one span of ids
  // the viewer keeps for the run.
  ViewerPicture thumbnail;
  std::vector<std::pair<std::string, std::string>> metadata;
  std::vector<vimra::widgets::Button> controls;
  // The image document the picture was rendered from, shared with an export.
  std::shared_ptr<const qxd::VisualDocument> document;
};

// The viewer has its decoded picture (it is open, no longer loading).
inline bool viewer_open(const ImageViewer& viewer) noexcept {
  return viewer.has_image && !viewer.failed && viewer.image_width > 0 && viewer.image_height > 0 &&
         viewer.display_pixels.size() >= std::size_t{viewer.image_width} * viewer.image_height;
}

// A text or code attachment shown by the reader: its lines and how far they
// are scrolled down and to the left (pixels, never below 0).
struct TextViewer {
  std::array<std::uint8_t, 32> hash{};
  std::string caption;
  std::vector<std::string> lines;
  float scroll_y = 0, scroll_x = 0;
};

// The absolute exposure (exposure + bias) kept within its range.
float clamp_exposure(const ImageViewer& viewer, float exposure) noexcept;

}  // namespace qorvat::ui
