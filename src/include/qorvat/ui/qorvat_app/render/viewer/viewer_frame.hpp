#pragma once
// One frame of the image viewer: the image at its zoom and centre with the crop
// overlay, busy bar, toast, info box and key help, and (unless image-only) the
// tool panel: navigator, button rows, histogram, exposure row and chromaticity
// plot. Draws front to back under the canvas; writes the panel widgets'
// geometry back into the viewer, completes a pending fit and expires the toast.

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/ui/qorvat_app/image_viewer.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// Float to integer as the frame converts: toward zero, 0 for NaN, saturating
// (to_u64 also gives 0 for negative values).
inline std::uint64_t viewer_to_u64(float v) noexcept {
  if (!(v > 0.0f)) return 0;
  if (v >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}
inline std::int64_t viewer_to_i64(float v) noexcept {
  if (v != v) return 0;
  if (v >= 9.2e18f) return std::numeric_limits<std::int64_t>::max();
  if (v <= -9.2e18f) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(v);
}

// The frame's colours (stored form).
inline constexpr std::uint32_t kViewerInk = 0xff1f1f1fu;
inline constexpr std::uint32_t kViewerVeil = 0xb8efefefu;

// The quantities every part of a frame reads (window pixels).
struct ViewerFrame {
  std::uint64_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint64_t xr = 0;  // the image area's right edge
  std::uint64_t u = 0;   // the button unit
  float aw = 0, ah = 0, s = 0, ox = 0, oy = 0;
  std::uint64_t W = 0, H = 0;
};
ViewerFrame viewer_frame_quantities(const ImageViewer& viewer, const vimra::paint::Canvas& canvas, float harmonic,
                                    float display_zoom) noexcept;

// The image pixel under screen pixel (x, y), when the view shows one there.
std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_image_pixel(const ViewerFrame& f, std::uint64_t x,
                                                                           std::uint64_t y) noexcept;

// The sensor cell under image pixel (ix, iy): scaled from the view to the
// rendering and with the orientation undone; none when the reversal leaves the
// cell grid.
std::optional<std::pair<std::uint64_t, std::uint64_t>> sensor_cell(const ImageViewer& viewer, std::uint64_t ix,
                                                                   std::uint64_t iy) noexcept;

// Calls `each(colour index, sample)` for every raw sample under image pixel
// (ix, iy): the three planes or the mosaic tile in tile order. A computed
// sample or pattern index past its list is skipped.
template <class Each>
void for_each_raw_sample(const ImageViewer& v, std::uint64_t ix, std::uint64_t iy, Each&& each) {
  const auto cell = sensor_cell(v, ix, iy);
  if (!cell) return;
  const auto [gx, gy] = *cell;
  const std::size_t n = v.raw_samples.size();
  std::uint64_t row = 0, at = 0;
  if (v.plane_stride != 0) {
    if (__builtin_mul_overflow(gy, v.source_width, &row) || __builtin_add_overflow(row, gx, &at)) return;
    for (std::uint8_t c = 0; c < 3; ++c) {
      std::uint64_t i = 0, off = 0;
      if (__builtin_mul_overflow(v.plane_stride, std::uint64_t{c}, &off) || __builtin_add_overflow(at, off, &i)) return;
      if (i < n) each(c, v.raw_samples[i]);
    }
    return;
  }
  const std::uint64_t tr = v.tile_rows, tc = v.tile_columns;
  if (tr == 0 || tc == 0) return;
  std::uint64_t base_x = 0, base_y = 0;
  if (__builtin_mul_overflow(gx, tc, &base_x) || __builtin_mul_overflow(gy, tr, &base_y)) return;
  for (std::uint64_t j = 0; j < tr && j * tc < v.cfa_pattern.size(); ++j) {
    std::uint64_t sy = 0;
    if (__builtin_add_overflow(base_y, j, &sy) || __builtin_mul_overflow(sy, v.source_width, &row)) return;
    for (std::uint64_t k = 0; k < tc; ++k) {
      const std::uint64_t p = j * tc + k;
      if (p >= v.cfa_pattern.size()) break;
      std::uint64_t i = 0;
      if (__builtin_add_overflow(base_x, k, &at) || __builtin_add_overflow(at, row, &i)) return;
      if (i < n) each(v.cfa_pattern[p], v.raw_samples[i]);
    }
  }
}

// The text style of the viewer's texts ("Open Sans", weight 400).
vimra::text::TextStyle viewer_text_style(float size, std::uint32_t colour) noexcept;

// Stores a button's geometry (both repaint flags when it changed) and paints it.
void place_and_paint_button(vimra::widgets::Button& button, float cx, float cy, float w, float h, float label_size,
                            vimra::paint::Canvas& canvas, vimra::text::TextRenderer& text,
                            const vimra::paint::PixelRect& clip, vimra::host::HitMask* mask);

// The zoom text of the upper button row ("1x" at exactly 1:1, else "2.50x").
std::string viewer_zoom_text(const ImageViewer& viewer, const ViewerFrame& f);
// The exposure text ("+0.00", "-0.50").
std::string viewer_exposure_text(float exposure);

// The histogram panel in r2 (its buttons and plot), from the kept counts when
// they were made from the samples shown and the same source (else empty).
void draw_viewer_histogram(ImageViewer& viewer, const ViewerFrame& f, const PanelRect& r2,
                           vimra::paint::Canvas& canvas, vimra::text::TextRenderer& text,
                           const vimra::paint::PixelRect& clip, vimra::host::HitMask* mask);
// The 65,536 × 3 bin table of the visible pixels (output or raw), counted on the pool.
std::vector<std::uint32_t> count_view_histogram(const ImageViewer& viewer, const ViewerFrame& f, bool raw);

// The chromaticity plot in r5, from the kept counts when they were made from
// the samples shown and for this plot size (else nothing is drawn).
void draw_viewer_chromaticity(const ImageViewer& viewer, const ViewerFrame& f, const PanelRect& r5,
                              vimra::paint::Canvas& canvas);
// The plot's size for a rectangle of qw × qh.
std::pair<std::uint64_t, std::uint64_t> chromaticity_size(std::uint64_t qw, std::uint64_t qh) noexcept;
// The density counts (cw × ch) of the visible pixels.
std::vector<std::uint32_t> count_view_chromaticity(const ImageViewer& viewer, const ViewerFrame& f, std::uint64_t cw,
                                                   std::uint64_t ch);
// The finished plot (cw × ch, canvas form, alpha 0 where nothing is drawn).
std::vector<std::uint32_t> render_chromaticity_plot(const std::vector<std::uint32_t>& counts, std::uint64_t cw,
                                                    std::uint64_t ch);

// The LMS cone responses, 390 nm to 830 nm in 1 nm steps.
const std::array<std::array<float, 3>, 441>& lms_table() noexcept;

// The info box's lines for the pointer at (px, py), and the key help's.
std::vector<std::string> viewer_info_lines(const ImageViewer& viewer, const ViewerFrame& f, float px, float py);
std::vector<std::string> viewer_key_help_lines(const ImageViewer& viewer);
// The readout's raw part for image pixel (ix, iy) ("R 512 G 700 G 698 B 300").
std::string viewer_raw_readout(const ImageViewer& viewer, std::uint64_t ix, std::uint64_t iy);
// The info box and the key help at the bottom of the image area.
void draw_viewer_info(const ImageViewer& viewer, const ViewerFrame& f, vimra::paint::Canvas& canvas,
                      vimra::text::TextRenderer& text, const vimra::paint::PixelRect& clip, float px, float py);

// The panel's counting, made once per view of the samples and kept: the key a
// frame with this geometry draws from (r5 the plot's rectangle).
ViewerCountsKey viewer_counts_key(const ImageViewer& viewer, const ViewerFrame& f, const PanelRect& r5) noexcept;
// What a worker counts from: the view and a viewer holding only the samples
// and the fields that place them (shared, never changed while held).
struct ViewerCountRequest {
  ViewerCountsKey key;
  ViewerFrame frame;
  ImageViewer samples;
};
// The request for what the last frame wanted, once (none when the kept counts
// or those on a worker already answer it).
std::optional<ViewerCountRequest> viewer_count_request(ImageViewer& viewer);
// The worker's part: both countings and the finished plot.
ViewerCounts count_viewer_view(const ViewerCountRequest& request);
// Keeps `counts` unless they were made from samples the viewer no longer
// shows; whether the last frame wanted exactly these (a redraw is due).
bool take_viewer_counts(ImageViewer& viewer, ViewerCounts counts);
// The kept counts answer what the last frame wanted (true without a panel).
bool viewer_counts_current(const ImageViewer& viewer) noexcept;
// Counts inline what the last frame wanted (for hosts without workers);
// whether anything was counted.
bool settle_viewer_counts(ImageViewer& viewer);

// The whole frame.
void render_viewer(ImageViewer& viewer, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& text,
                   const vimra::paint::PixelRect& clip, vimra::host::HitMask* mask, float harmonic,
                   float display_zoom, float pointer_x, float pointer_y);

}  // namespace qorvat::ui
