#pragma once
// An image document's first plane rendered to linear RGB in the render space, with
// its black and white levels, colour profile, baseline exposure (the capture
// record's, 0 without one) and orientation applied. Planar channels render as they
// are; a mosaic renders one pixel per tile ("binned", fast, the viewer's) or, for a
// 2×2 tile, at full resolution by RCD (the export's). The plane comes from a file a
// peer may have made: every size is checked against what the samples hold before
// anything is read. Also the Exif orientations as pixel moves and the crop to the
// rectangle the user drew on the viewer.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "farnu/convert.hpp"
#include "qxd/visual/document.hpp"

namespace farnu {

// The parameters of the first step named `op` of the view transform a document
// shows (the graph of its default view); none without such a step.
std::optional<std::span<const float>> view_step_params(const qxd::VisualDocument& doc, std::string_view op);

// Fails with "need ≥3 channels for an RGB rendering, got {}" for fewer than three
// planar channels, with the level error of channel_coefficients, and with a
// readable text for a plane without planes, sizes or samples to match.
std::expected<RenderedRgb, std::string> render_rgb_binned(const qxd::VisualDocument& doc);

// A 2×2 mosaic by RCD at width × height, reporting the fraction done (0.04, 0.12,
// 0.60, 0.76, 0.80) to `progress` on the calling thread; anything else exactly as
// render_rgb_binned, without progress.
std::expected<RenderedRgb, std::string> render_rgb_rcd(const qxd::VisualDocument& doc,
                                                       const std::function<void(float)>& progress);

// The image turned by an Exif orientation (2 mirrors, 3 turns half way, 4 flips,
// 5 to 8 swap width and height); any other value returns it as it is. Rows of the
// result are filled on the data-parallel pool.
RenderedRgb apply_orientation(RenderedRgb image, std::uint16_t orientation);

// A rectangle drawn on an image of reference_width × reference_height (each at
// least 1; 0 counts as 1), x1 and y1 exclusive.
struct CropSelection {
  std::uint64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::uint64_t reference_width = 1, reference_height = 1;
};

// The rectangle scaled to width × height and cut out: a copy of everything
// without a selection; an empty image (0 in either direction, no samples) when
// the scaled rectangle is empty. Fails when `samples` is not width × height × 3.
std::expected<RenderedRgb, std::string> crop_rgb_to_view(const std::optional<CropSelection>& crop,
                                                        std::span<const std::int32_t> samples, std::uint32_t width,
                                                        std::uint32_t height);

}  // namespace farnu
