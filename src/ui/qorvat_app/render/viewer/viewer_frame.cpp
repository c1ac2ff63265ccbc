/*
 * Paints one frame of the image viewer front to back: each fill goes under what is already on the
 * canvas, so text and buttons come first, then the panel, the overlays, the image and last the
 * background. render_viewer drives it all from one ViewerFrame, which holds the clamped screen
 * edges, the scale and the image origin for that frame. While the panel is shown, it also records
 * in counts_wanted the view whose counts are needed. The remaining functions convert between
 * screen, image and sensor positions or format the labels.
 */
#include "qorvat/ui/qorvat_app/render/viewer/viewer_frame.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/format.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/par/row_bands.hpp"

namespace qorvat::ui {
namespace {

using vimra::paint::Canvas;
using vimra::paint::PixelRect;

constexpr std::uint32_t kFrameRule = 0xff9f9f9fu;
constexpr std::uint32_t kFramePanel = 0xffe6e6e6u;
constexpr std::uint32_t kFrameBusyFill = 0xffcf3fafu;
constexpr std::uint32_t kFrameBusyTrack = 0xffebebebu;
constexpr std::uint32_t kFrameBackground = 0xfff2f2f2u;
constexpr std::uint32_t kFrameClipOn = 0xff74cfcfu;
constexpr std::uint32_t kFrameModeOn = 0xffcfb78fu;
// Flips the top bit of red, green and blue and leaves alpha alone, so 0xffe6e6e6 becomes
// 0xff666666 and the line shows on light and dark pixels alike.
constexpr std::uint32_t kFrameBoxXor = 0x808080u;



std::int64_t frame_rounded(float v) noexcept {
  // NaN is turned into 0 here, so a broken position still gives a defined pixel.
  if (std::isnan(v)) return 0;
  return viewer_to_i64(std::round(v));
}

// Signed sizes let callers subtract edges freely. A negative width or height becomes 0 here; cast
// straight to size_t it would turn into a huge one.
void frame_fill(Canvas& canvas, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::uint32_t colour,
          const PixelRect& clip) {
  vimra::paint::fill_rect_under(canvas, x, y, static_cast<std::size_t>(std::max<std::int64_t>(w, 0)),
                                static_cast<std::size_t>(std::max<std::int64_t>(h, 0)), colour, clip);
}

// Inverts one pixel and ignores positions off the canvas. A second call on the same pixel restores
// it, so the outlines drawn with it must not visit a corner twice.
void frame_xor(Canvas& canvas, std::int64_t x, std::int64_t y) {
  if (x < 0 || y < 0 || static_cast<std::uint64_t>(x) >= canvas.width() || static_cast<std::uint64_t>(y) >= canvas.height()) {
    return;
  }
  canvas.at(static_cast<std::size_t>(x), static_cast<std::size_t>(y)) ^= kFrameBoxXor;
}

void frame_highlight(vimra::widgets::Button& b, bool on, std::uint32_t colour) {
  b.set_custom_colour(on ? std::optional(colour) : std::nullopt);
}

void frame_label(vimra::widgets::Button& b, std::string_view label) {
  // Compared first, so an unchanged label costs neither a new string nor a set_label call on each
  // frame.
  if (b.label != label) b.set_label(std::string(label));
}

// Labels and highlights follow the viewer's modes.
void frame_button_looks(ImageViewer& v) {
  // The slots index straight into controls, so a viewer whose buttons are not all there yet is
  // left alone.
  if (v.controls.size() < viewer_slot::kCount) return;
  namespace vb = viewer_slot;
  frame_label(v.controls[vb::kXAxis], v.plot_x_log ? "X Log" : "X Lin");
  frame_label(v.controls[vb::kYAxis], v.plot_y_log ? "Y Log" : "Y Lin");
  frame_label(v.controls[vb::kSource], v.plot_raw ? "Raw" : "Out");
  frame_highlight(v.controls[vb::kClip], v.clip, kFrameClipOn);
  frame_highlight(v.controls[vb::kInfo], v.info_shown, kFrameModeOn);
  frame_highlight(v.controls[vb::kCrop], v.crop.has_value(), kFrameModeOn);
  frame_highlight(v.controls[vb::kHdr], v.hdr, kFrameModeOn);
}

void frame_rules(const ViewerFrame& f, const std::array<PanelRect, 6>& r, Canvas& canvas, const PixelRect& clip) {
  const auto i = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
  frame_fill(canvas, i(f.xr), i(f.top), 1, i(f.bottom) - i(f.top), kFrameRule, clip);
  frame_fill(canvas, i(r[1].x), i(r[1].y + r[1].height + 4), i(r[1].width), 1, kFrameRule, clip);
  frame_fill(canvas, i(r[2].x), i(r[2].y + r[2].height + 4), i(r[2].width), 1, kFrameRule, clip);
}

// Lays out two rows in r1, three buttons along the bottom and a five-slot row along the top whose
// second slot holds the zoom text. With a width of 300 the lower centres are at 50, 150 and 250,
// the upper ones at 30, 150, 210 and 270, and the text sits at 90.
void frame_button_rows(ImageViewer& v, const ViewerFrame& f, const PanelRect& r1, Canvas& canvas,
                      vimra::text::TextRenderer& text, const PixelRect& clip, vimra::host::HitMask* mask) {
  if (v.controls.size() < viewer_slot::kCount) return;
  namespace vb = viewer_slot;
  const float bx = static_cast<float>(r1.x), by = static_cast<float>(r1.y), bw = static_cast<float>(r1.width);
  const float bh0 = static_cast<float>(r1.height);
  // A button is one unit high, or as high as the panel part if that is less. In a part lower than
  // two units the rows overlap.
  const float bh = std::min(static_cast<float>(f.u), bh0);
  const float lower_y = (by + bh0 - bh) + bh / 2.0f, upper_y = by + bh / 2.0f;
  const std::array<std::size_t, 3> lower = {vb::kCcw, vb::kCw, vb::kCrop};
  for (std::size_t i = 0; i < lower.size(); ++i) {
    place_and_paint_button(v.controls[lower[i]], bx + (static_cast<float>(i) + 0.5f) * bw / 3.0f, lower_y, bw / 3.0f,
                           bh, bh / 2.0f, canvas, text, clip, mask);
  }
  const std::array<std::pair<std::size_t, float>, 4> upper = {
      {{vb::kOneToOne, 0.0f}, {vb::kFit, 2.0f}, {vb::kExport, 3.0f}, {vb::kInfo, 4.0f}}};
  for (const auto& [button, slot] : upper) {
    place_and_paint_button(v.controls[button], bx + (slot + 0.5f) * bw / 5.0f, upper_y, bw / 5.0f, bh, bh / 2.0f,
                           canvas, text, clip, mask);
  }
  text.draw_run(canvas, viewer_zoom_text(v, f), viewer_text_style(bh / 2.0f, kViewerInk), clip, bx + 1.5f * bw / 5.0f,
                by + std::floor(bh / 2.0f));
}

// Shows the exposure as text in the first four row heights and gives the rest of the row to the
// slider.
void frame_exposure_row(ImageViewer& v, const PanelRect& r3, Canvas& canvas, vimra::text::TextRenderer& text,
                       const PixelRect& clip, vimra::host::HitMask* mask) {
  const float ex = static_cast<float>(r3.x), ey = static_cast<float>(r3.y), ew = static_cast<float>(r3.width);
  const float eh = static_cast<float>(r3.height);
  const float mid = static_cast<float>(r3.y + r3.height / 2);
  text.draw(canvas, viewer_exposure_text(v.exposure), viewer_text_style(0.875f * eh, kViewerInk), clip, ex, mid);
  const float sw = std::max(ew - 4.0f * eh, 0.0f);
  // The slider needs to be wider than it is high, which means a row more than five times as wide
  // as its height. Otherwise only the text is shown.
  if (!(sw > eh)) return;
  (void)ey;
  vimra::widgets::Slider& slider = v.slider;
  slider.centre_x = ex + 4.0f * eh + sw / 2.0f;
  slider.centre_y = mid;
  slider.width = sw;
  slider.height = eh;
  // Maps the sum of bias and exposure from -4..12 to 0..1. A sum of 0 gives 4 / 16 = 0.25, and
  // sums outside the range stop at an end.
  slider.value = std::clamp((v.exposure_bias + v.exposure + 4.0f) / 16.0f, 0.0f, 1.0f);
  slider.paint(canvas, mask, slider.hit_id());
}

// Draws the thumbnail scaled into its place in r0, then inverts the outline of the visible view
// and of the crop on top of it. The outlines must follow the thumbnail, because they work on the
// pixels already there.
void frame_navigator(const ImageViewer& v, const ViewerFrame& f, const PanelRect& r0, Canvas& canvas) {
  const std::uint64_t tw = v.thumbnail.width, th = v.thumbnail.height;
  const auto place = navigator_place(r0, tw, th);
  // Also stops when the thumbnail holds fewer pixels than its size claims, since the loop below
  // reads them by raw pointer.
  if (!place || v.thumbnail.pixels.size() < tw * th) return;
  const std::uint64_t gx = place->x, gy = place->y, nw = place->width, nh = place->height;
  if (gx < canvas.width() && gy < canvas.height()) {
    const std::uint64_t rows = std::min<std::uint64_t>(nh, canvas.height() - gy);
    const std::uint64_t cols = std::min<std::uint64_t>(nw, canvas.width() - gx);
    for (std::uint64_t r = 0; r < rows; ++r) {
      // Picks the nearest source row by integer scaling: with th = 100 and nh = 50, row 10 reads
      // thumbnail row 20. Columns work the same way.
      const std::uint32_t* src = v.thumbnail.pixels.data() + (r * th / nh) * tw;
      std::uint32_t* dst = &canvas.at(gx, gy + r);
      for (std::uint64_t j = 0; j < cols; ++j) dst[j] = vimra::paint::under(dst[j], src[j * tw / nw]);
    }
  }
  const auto I = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
  if (f.s > 0.0f && f.W > 0) {
    // Scale from screen pixels to navigator pixels. With nw = 100, s = 2 and W = 1000, kx is 0.05,
    // so a left edge 1000 screen pixels right of the image origin lands 50 pixels into the
    // thumbnail.
    const float kx = static_cast<float>(nw) / (f.s * static_cast<float>(f.W));
    const float ky = static_cast<float>(nh) / (f.s * static_cast<float>(f.H));
    const std::int64_t a = I(gx) + viewer_to_i64((static_cast<float>(f.left) - f.ox) * kx);
    const std::int64_t b = I(gx) + viewer_to_i64((static_cast<float>(f.xr) - f.ox) * kx);
    const std::int64_t c = I(gy) + viewer_to_i64((static_cast<float>(f.top) - f.oy) * ky);
    const std::int64_t d = I(gy) + viewer_to_i64((static_cast<float>(f.bottom) - f.oy) * ky);
    for (const std::int64_t row : {c, d}) {
      // A side of the view that falls outside the thumbnail is left out rather than moved to its
      // edge, so an image seen whole with space around it gets no outline.
      if (row < I(gy) || row >= I(gy + nh)) continue;
      for (std::int64_t x = std::max(a, I(gx)); x < std::min(I(gx + nw), b); ++x) frame_xor(canvas, x, row);
    }
    for (const std::int64_t col : {a, b}) {
      if (col < I(gx) || col >= I(gx + nw)) continue;
      // Starts one below the top side and stops before the bottom one, so the corners are not
      // inverted back.
      for (std::int64_t y = std::max(c + 1, I(gy)); y < std::min(I(gy + nh), d); ++y) frame_xor(canvas, col, y);
    }
  }
  if (v.crop) {
    // An image size of 0 would otherwise divide by zero below.
    const std::uint64_t W = std::max<std::uint64_t>(f.W, 1), H = std::max<std::uint64_t>(f.H, 1);
    const ViewerCrop& c = *v.crop;
    // The far edges are held to the last thumbnail pixel: with nw = 100 and x1 equal to W, the
    // scaled edge is gx + 100 and is pulled back to gx + 99.
    const std::int64_t l = I(gx + nw * c.x0 / W), r = std::min(I(gx + nw * c.x1 / W), I(gx + nw) - 1);
    const std::int64_t t = I(gy + nh * c.y0 / H), b = std::min(I(gy + nh * c.y1 / H), I(gy + nh) - 1);
    for (const std::int64_t row : {t, b}) {
      for (std::int64_t x = l; x <= r; ++x) frame_xor(canvas, x, row);
    }
    for (const std::int64_t col : {l, r}) {
      for (std::int64_t y = t + 1; y < b; ++y) frame_xor(canvas, col, y);
    }
  }
}

void frame_busy_and_toast(ImageViewer& v, const ViewerFrame& f, Canvas& canvas, vimra::text::TextRenderer& text,
                         const PixelRect& clip) {
  const float U = static_cast<float>(f.u);
  const float mx = static_cast<float>((f.left + f.xr) / 2);
  if (v.busy_text) {
    // The bar takes 40% of the image area's width but at least six units, centred on that area.
    const float bw = std::max(0.4f * static_cast<float>(f.xr - f.left), 6.0f * U), bh = U / 2.0f;
    const float bt = static_cast<float>((f.top + f.bottom) / 2) - bh / 2.0f, bl = mx - bw / 2.0f;
    const float p = std::clamp(v.busy_progress, 0.0f, 1.0f);
    // The filled part goes first and the full-width track second. As later fills go under earlier
    // ones, the track shows only to the right of the progress.
    frame_fill(canvas, viewer_to_i64(bl), viewer_to_i64(bt), viewer_to_i64(p * bw), viewer_to_i64(bh), kFrameBusyFill, clip);
    frame_fill(canvas, viewer_to_i64(bl), viewer_to_i64(bt), viewer_to_i64(bw), viewer_to_i64(bh), kFrameBusyTrack, clip);
    const std::string line = base::format("{}  {}%", *v.busy_text, base::Fixed{v.busy_progress * 100.0, 0});
    text.draw_run(canvas, line, viewer_text_style(0.9f * U, kViewerInk), clip, mx, bt - 0.6f * U);
  }
  if (!v.toast) return;
  // A toast ends here and not by a timer: the first frame painted three seconds or more after
  // toast_since clears it.
  if (viewer_clock(v).monotonic_now() - v.toast_since >= std::chrono::seconds(3)) {
    v.toast.reset();
    return;
  }
  const vimra::text::TextStyle style = viewer_text_style(0.9f * U, kViewerInk);
  const float y = static_cast<float>(f.bottom) - 3.0f * U;
  const float tw = text.measure(*v.toast, style) + 2.0f * U;
  // The text has to come before its veil, which is filled under it. The veil is one unit wider
  // than the text on either side.
  text.draw_run(canvas, *v.toast, style, clip, mx, y);
  frame_fill(canvas, viewer_to_i64(mx - tw / 2.0f), viewer_to_i64(y - 0.8f * U), viewer_to_i64(tw), viewer_to_i64(1.6f * U), kViewerVeil, clip);
}

// Needs v.crop to be set, which render_viewer checks. Draws the crop's border and veils the image
// area outside it, before the image itself is painted beneath.
void frame_crop_overlay(const ImageViewer& v, const ViewerFrame& f, Canvas& canvas, const PixelRect& clip) {
  const ViewerCrop& c = *v.crop;
  const auto I = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
  const std::int64_t sx0 = frame_rounded(static_cast<float>(c.x0) * f.s + f.ox), sy0 = frame_rounded(static_cast<float>(c.y0) * f.s + f.oy);
  const std::int64_t sx1 = frame_rounded(static_cast<float>(c.x1) * f.s + f.ox), sy1 = frame_rounded(static_cast<float>(c.y1) * f.s + f.oy);
  const std::int64_t left = I(f.left), xr = I(f.xr), top = I(f.top), bottom = I(f.bottom);
  const auto inside = [&](std::int64_t x, std::int64_t y) { return x >= left && x < xr && y >= top && y < bottom; };
  // Lengths are measured from the crop's first corner and cut at the right and bottom edges of the
  // image area. An edge is drawn only if its starting pixel lies inside that area.
  const std::int64_t across = std::min(xr - sx0, sx1 - sx0), down = std::min(bottom - sy0, sy1 - sy0);
  if (across > 0) {
    if (inside(sx0, sy0)) frame_fill(canvas, sx0, sy0, across, 1, kViewerInk, clip);
    if (inside(sx0, sy1 - 1)) frame_fill(canvas, sx0, sy1 - 1, across, 1, kViewerInk, clip);
  }
  if (down > 0) {
    if (inside(sx0, sy0)) frame_fill(canvas, sx0, sy0, 1, down, kViewerInk, clip);
    if (inside(sx1 - 1, sy0)) frame_fill(canvas, sx1 - 1, sy0, 1, down, kViewerInk, clip);
  }
  // Skips empty and inverted bands, which arise when the crop reaches or passes an edge of the
  // image area.
  const auto band = [&](std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    if (x1 > x0 && y1 > y0) frame_fill(canvas, x0, y0, x1 - x0, y1 - y0, kViewerVeil, clip);
  };
  // The bands above and below take the full width, the two at the sides only the rows between, so
  // no pixel is veiled twice. For an area of 1000 x 600 and a crop of x 200..700, y 100..400 they
  // are 1000 x 100, 1000 x 200, 200 x 300 and 300 x 300.
  band(left, top, xr, std::min(bottom, sy0));
  band(left, std::max(sy1, top), xr, bottom);
  const std::int64_t mid0 = std::max(sy0, top), mid1 = std::min(bottom, sy1);
  band(left, mid0, std::min(xr, sx0), mid1);
  band(std::max(sx1, left), mid0, xr, mid1);
}

// Paints the scaled image by nearest pixel into the part of the image area it covers. It returns
// early if display_pixels is shorter than W * H, because the rows are read through a raw pointer.
void frame_image(const ImageViewer& v, const ViewerFrame& f, Canvas& canvas) {
  if (!(f.s > 0.0f) || f.W == 0 || f.H == 0 || v.display_pixels.size() < f.W * f.H) return;
  const std::uint64_t j0 = std::max(viewer_to_u64(f.oy), f.top);
  const std::uint64_t j1 = std::min(f.bottom, viewer_to_u64(f.oy + static_cast<float>(f.H) * f.s));
  const std::uint64_t k0 = std::max(viewer_to_u64(f.ox), f.left);
  const std::uint64_t k1 = std::min(f.xr, viewer_to_u64(f.ox + static_cast<float>(f.W) * f.s));
  if (j0 >= j1 || k0 >= k1 || j1 > canvas.height() || k1 > canvas.width()) return;
  // The image column under each screen column is the same for all rows, so it is worked out once
  // and only read by the row bands.
  std::vector<std::uint64_t> columns(k1 - k0);
  for (std::uint64_t k = k0; k < k1; ++k) columns[k - k0] = viewer_to_u64((static_cast<float>(k) - f.ox) / f.s);
  const std::uint32_t* image = v.display_pixels.data();
  vimra::par::paint_row_bands(canvas.pixels(), canvas.width(), j0, j1, [&](std::size_t j, std::span<std::uint32_t> row) {
    const std::uint64_t iy = viewer_to_u64((static_cast<float>(j) - f.oy) / f.s);
    // Float rounding can put the last screen row or column one past the image, so both indexes are
    // tested before reading.
    if (iy >= f.H) return;
    const std::uint32_t* line = image + iy * f.W;
    for (std::uint64_t k = k0; k < k1; ++k) {
      const std::uint64_t ix = columns[k - k0];
      if (ix < f.W) row[k] = vimra::paint::under(row[k], line[ix]);
    }
  });
  // The bands write straight into the pixel array, so the changed area is reported to the canvas
  // by hand.
  canvas.grow_damage(PixelRect{k0, j0, k1, j1});
}

// Fills whatever is still uncovered from f.left to f.right, and so has to run last: an earlier
// call would hide everything painted after it.
void frame_background(const ViewerFrame& f, Canvas& canvas) {
  const std::uint64_t right = std::min<std::uint64_t>(f.right, canvas.width());
  const std::uint64_t bottom = std::min<std::uint64_t>(f.bottom, canvas.height());
  if (f.top >= bottom || f.left >= right) return;
  vimra::par::paint_row_bands(canvas.pixels(), canvas.width(), f.top, bottom, [&](std::size_t, std::span<std::uint32_t> row) {
    for (std::uint64_t x = f.left; x < right; ++x) row[x] = vimra::paint::under(row[x], kFrameBackground);
  });
  canvas.grow_damage(PixelRect{f.left, f.top, right, bottom});
}

}  // namespace

// Turns the viewer's float layout into the whole-pixel edges that the drawing functions index
// with. The edges are cut to the canvas first. The scale and origin come from view_geometry, so a
// pending fit has to be applied before this runs.
ViewerFrame viewer_frame_quantities(const ImageViewer& v, const Canvas& canvas, float harmonic, float display_zoom) noexcept {
  ViewerFrame f;
  const std::uint64_t cw = canvas.width(), ch = canvas.height();
  f.left = std::min(viewer_to_u64(v.left), cw);
  f.top = std::min(viewer_to_u64(v.top), ch);
  f.right = std::min(viewer_to_u64(v.left + v.width), cw);
  f.bottom = std::min(viewer_to_u64(v.top + v.height), ch);
  const ViewGeometry g = view_geometry(v);
  f.aw = g.aw;
  f.ah = g.ah;
  f.s = g.s;
  f.ox = g.L;
  f.oy = g.T;
  f.W = v.image_width;
  f.H = v.image_height;
  // With the panel shown, xr stays at least one column left of f.right to leave room for the rule.
  // For left 0 and right 1200, an image area of 900 gives 900 and one of 1500 gives 1199. The
  // inner max keeps the upper bound from falling below the lower, which std::clamp does not allow,
  // and the test on f.right keeps it from wrapping at 0.
  f.xr = v.image_only ? f.right : std::clamp(viewer_to_u64(v.left + g.aw), f.left, std::max(f.left, f.right > 0 ? f.right - 1 : 0));
  // The layout unit in whole pixels, rounded up: a harmonic of 1000 at display zoom 1 gives
  // 15.625, so 16.
  f.u = viewer_to_u64(std::ceil(harmonic * display_zoom / 64.0f));
  return f;
}

// Finds the image pixel under a screen position, or none beside the image. With ox = 100 and s =
// 2, x = 105 gives 2.5 and so pixel 2. Whether x and y lie within the image area on screen is not
// tested here.
std::optional<std::pair<std::uint64_t, std::uint64_t>> visible_image_pixel(const ViewerFrame& f, std::uint64_t x,
                                                                           std::uint64_t y) noexcept {
  const float iy = (static_cast<float>(y) - f.oy) / f.s, ix = (static_cast<float>(x) - f.ox) / f.s;
  // Written as negated comparisons so that NaN, as from 0 / 0 with a zero scale, is refused too.
  if (!(ix >= 0.0f) || !(iy >= 0.0f)) return std::nullopt;
  const std::uint64_t px = viewer_to_u64(ix), py = viewer_to_u64(iy);
  if (px >= f.W || py >= f.H) return std::nullopt;
  return std::pair{px, py};
}

// Finds the sensor cell behind an image pixel in two steps: scale from the view size to the
// rendered size, then undo the rotation. Gives none if a rendered size needed for scaling is 0 or
// a mirrored coordinate falls outside the cells.
std::optional<std::pair<std::uint64_t, std::uint64_t>> sensor_cell(const ImageViewer& v, std::uint64_t ix,
                                                                   std::uint64_t iy) noexcept {
  std::uint64_t gx = ix, gy = iy;
  if (v.rendered_width != v.view_width) {
    if (v.rendered_width == 0) return std::nullopt;
    // With 2000 rendered and 1000 viewed columns, ix = 10 gives 20. The min holds the result to
    // the last column.
    gx = std::min(ix * v.rendered_width / std::max<std::uint64_t>(v.view_width, 1), v.rendered_width - 1);
  }
  if (v.rendered_height != v.view_height) {
    if (v.rendered_height == 0) return std::nullopt;
    gy = std::min(iy * v.rendered_height / std::max<std::uint64_t>(v.view_height, 1), v.rendered_height - 1);
  }
  const std::uint64_t C = v.cell_columns, R = v.cell_rows;
  // n − 1 − value, or none when the value is not below n.
  const auto flip = [](std::uint64_t n, std::uint64_t value) -> std::optional<std::uint64_t> {
    // Without this test the unsigned subtraction would wrap to a huge index.
    if (value >= n) return std::nullopt;
    return n - 1 - value;
  };
  std::optional<std::uint64_t> nx = gx, ny = gy;
  // Cases 2 to 4 only mirror; 5 to 8 also swap the axes, so gx is then mirrored against the rows
  // and gy against the columns. In case 6 with 4000 rows, pixel (0, 10) becomes cell (10, 3999). A
  // coordinate that is not mirrored passes without a test against C or R.
  switch (v.rotation) {
    case 2: nx = flip(C, gx); break;
    case 3: nx = flip(C, gx), ny = flip(R, gy); break;
    case 4: ny = flip(R, gy); break;
    case 5: nx = gy, ny = gx; break;
    case 6: nx = gy, ny = flip(R, gx); break;
    case 7: nx = flip(C, gy), ny = flip(R, gx); break;
    case 8: nx = flip(C, gy), ny = gx; break;
    default: break;
  }
  if (!nx || !ny) return std::nullopt;
  return std::pair{*nx, *ny};
}

vimra::text::TextStyle viewer_text_style(float size, std::uint32_t colour) noexcept {
  vimra::text::TextStyle style;
  style.family = "Open Sans";
  style.size = size;
  style.colour = colour;
  style.slant = 0.0f;
  style.stretch = 1.0f;
  style.angle = 0.0f;
  style.weight = 400;
  return style;
}

void place_and_paint_button(vimra::widgets::Button& b, float cx, float cy, float w, float h, float label_size,
                            Canvas& canvas, vimra::text::TextRenderer& text, const PixelRect& clip,
                            vimra::host::HitMask* mask) {
  // The face and label are marked stale only when place or size changed, so a button at rest keeps
  // its marks as they are. The test has to come before the new values are stored.
  if (b.centre_x != cx || b.centre_y != cy || b.width != w || b.height != h || b.label_size != label_size) {
    b.face_stale = true;
    b.label_stale = true;
  }
  b.centre_x = cx;
  b.centre_y = cy;
  b.width = w;
  b.height = h;
  b.label_size = label_size;
  vimra::paint::paint_squircle_button(b, text, canvas, clip, mask, b.hit_id());
}

std::string viewer_zoom_text(const ImageViewer& v, const ViewerFrame& f) {
  // Exact float equality: "1x" appears only when zoom is the reciprocal of the harmonic mean of aw
  // and ah as computed here, for example 0.001 for a 1000 x 1000 area. Otherwise the scale is
  // shown, 0.5 as "0.50x".
  if (v.zoom == 1.0f / (2.0f * f.aw * f.ah / std::max(f.aw + f.ah, 1.0f))) return "1x";
  const std::uint64_t n = viewer_to_u64(f.s * 100.0f);
  return base::format("{}.{}{}x", n / 100, (n % 100) / 10, n % 10);
}

// Formats with a sign and two decimals, cut toward zero: -1.5 gives "-1.50", while -0.004 becomes
// n = 0 and so "+0.00". NaN also prints "+0.00".
std::string viewer_exposure_text(float exposure) {
  const float scaled = exposure * 100.0f;
  std::int32_t n = 0;
  if (!std::isnan(scaled)) {
    // Converting a float outside the int32 range is undefined, so both ends are caught before the
    // cast.
    n = scaled >= 2147483647.0f    ? std::numeric_limits<std::int32_t>::max()
        : scaled <= -2147483648.0f ? std::numeric_limits<std::int32_t>::min()
                                   : static_cast<std::int32_t>(scaled);
  }
  // Widened before abs, since the smallest int32 has no positive counterpart in 32 bits.
  const std::uint64_t a = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(n)));
  return base::format("{}{}.{}{}", n >= 0 ? '+' : '-', a / 100, (a % 100) / 10, a % 10);
}

void render_viewer(ImageViewer& v, Canvas& canvas, vimra::text::TextRenderer& text, const PixelRect& clip,
                   vimra::host::HitMask* mask, float harmonic, float display_zoom, float pointer_x, float pointer_y) {
  // Done before the frame quantities are read, so this very frame already shows the fitted view.
  if (v.fit_pending) {
    v.fit_pending = false;
    fit_view(v);
  }
  const ViewerFrame f = viewer_frame_quantities(v, canvas, harmonic, display_zoom);
  frame_button_looks(v);
  if (!v.image_only) {
    const std::array<PanelRect, 6> r = layout_viewer_panel(v, harmonic, display_zoom);
    frame_rules(f, r, canvas, clip);
    if (r[1].width >= 3 && r[1].height > 0 && f.W > 0) frame_button_rows(v, f, r[1], canvas, text, clip, mask);
    if (r[3].width > 0 && r[3].height > 0 && !v.linear_rgb.empty()) frame_exposure_row(v, r[3], canvas, text, clip, mask);
    draw_viewer_histogram(v, f, r[2], canvas, text, clip, mask);
    // The key and the chromaticity plot both take part 5 of this second layout, so the plot size a
    // worker counts for is the size drawn here.
    const std::array<PanelRect, 6> again = layout_viewer_panel(v, harmonic, display_zoom);
    // The plots draw from counts a worker makes once per view of the samples.
    v.counts_wanted = viewer_counts_key(v, f, again[5]);
    frame_navigator(v, f, again[0], canvas);
    if (again[5].width > 0 && again[5].height > 0) draw_viewer_chromaticity(v, f, again[5], canvas);
    const auto I = [](std::uint64_t n) { return static_cast<std::int64_t>(n); };
    // Comes after all panel content, because it fills the space under it.
    frame_fill(canvas, I(f.xr) + 1, I(f.top), std::max<std::int64_t>(I(f.right) - I(f.xr) - 1, 0), I(f.bottom) - I(f.top),
         kFramePanel, clip);
  }
  // From here on the order is the stacking order: busy bar and toast on top, then the info box,
  // the crop overlay, the image and the background.
  frame_busy_and_toast(v, f, canvas, text, clip);
  if (v.info_shown && f.W > 0 && !v.image_only) draw_viewer_info(v, f, canvas, text, clip, pointer_x, pointer_y);
  if (v.crop) frame_crop_overlay(v, f, canvas, clip);
  frame_image(v, f, canvas);
  if (f.top < f.bottom) frame_background(f, canvas);
}

}  // namespace qorvat::ui
