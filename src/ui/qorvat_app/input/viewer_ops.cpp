// The shown image viewer's operations that its input calls: exposure steps
// and the slider, the HDR and crop toggles, panning, the mapping between
// screen and image points, the crop corners, the navigator and the buttons'
// looks. They take the viewer alone; re-mapping the picture is the caller's.

#include <algorithm>
#include <cmath>

#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qxd/visual/document.hpp"

namespace qorvat::ui {
namespace {

// The negated test sends NaN as well as zero and negatives to 0. The upper test comes before the
// cast because converting a float beyond the 64-bit range is undefined; the literal rounds to 2^64
// as a float, so whatever passes it fits.
std::uint64_t ops_sat_u64(float v) noexcept {
  if (!(v > 0.0f)) return 0;
  if (v >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Adding the remainder test instead of b - 1 to a avoids overflow near the top of the range. 7 by
// 2 gives 3 + 1 = 4, 6 by 2 gives 3. b must not be 0.
std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) noexcept { return a / b + (a % b != 0 ? 1 : 0); }

// The corner's image point.
std::pair<float, float> corner_point(const ViewerCrop& c, std::uint64_t corner) noexcept {
  // Corners count 0 (x0, y0), 1 (x1, y0), 2 (x0, y1), 3 (x1, y1): odd ones take x1, those from 2
  // up take y1. on_crop_drag picks the edges it writes by the same rule, so both must change
  // together.
  const float x = static_cast<float>(corner == 1 || corner == 3 ? c.x1 : c.x0);
  const float y = static_cast<float>(corner >= 2 ? c.y1 : c.y0);
  return {x, y};
}

// Both edges of one direction ordered and kept inside 0..n, at least 1 apart.
std::pair<std::uint64_t, std::uint64_t> ordered_edges(std::uint64_t a, std::uint64_t b, std::uint64_t n) noexcept {
  // Equal edges 5 and 5 with n = 10 become 5..6. At the far end 10 and 10 first give 10..11, hi is
  // cut to 10 and lo steps back to 9. With n = 0 the result is 0..0, the one case without a gap.
  std::uint64_t lo = std::min(a, b);
  std::uint64_t hi = std::max(std::max(a, b), lo + 1);
  hi = std::min(hi, n);
  lo = std::min(lo, hi > 0 ? hi - 1 : 0);
  return {lo, hi};
}

}  // namespace

void highlight_button(vimra::widgets::Button& b, bool on, std::uint32_t colour) {
  // The colour is set only when it differs from the present one, and removed only when there is
  // one, so repeated calls with the same state leave the button untouched.
  if (on) {
    if (b.custom_colour != colour) b.set_custom_colour(colour);
  } else if (b.custom_colour) {
    b.set_custom_colour(std::nullopt);
  }
}

void label_button(vimra::widgets::Button& b, std::string_view label) {
  if (b.label != label) b.set_label(std::string(label));
}

bool exposure_to(ImageViewer& v, float exposure) noexcept {
  // True means the exposure really changed, which is the caller's cue to re-map. A change under
  // 0.0001, or a viewer without linear pixels, keeps the old value.
  if (std::abs(exposure - v.exposure) < 0.0001f || v.linear_rgb.empty()) return false;
  v.exposure = exposure;
  return true;
}

bool step_exposure(ImageViewer& v, int mode, float delta) noexcept {
  // Mode 1 steps from the present exposure; other modes go back to 0. The limits apply to the sum
  // with the bias, not to the exposure alone.
  const float x = mode == 1 ? v.exposure + delta : 0.0f;
  const float t = std::clamp(x + v.exposure_bias, kExposureMin, kExposureMax);
  // The slider's 0..1 covers -4..12 in steps of 1/16 per unit: a total of 1 gives (1 + 4) / 16 =
  // 0.3125, and 0.3125 * 16 - 4 leads back to 1. on_exposure_slider uses the same inverse, so the
  // two must stay in step.
  const float p = std::clamp((t + 4.0f) * 0.0625f, 0.0f, 1.0f);
  if (p != v.slider.value) {
    v.slider.value = p;
    ++v.slider.change_count;
  }
  return exposure_to(v, p * 16.0f - 4.0f - v.exposure_bias);
}

bool on_exposure_slider(ImageViewer& v, float position) noexcept {
  return exposure_to(v, position * 16.0f - 4.0f - v.exposure_bias);
}

void toggle_hdr(ImageViewer& v) {
  v.hdr = !v.hdr;
  // The mode flips even when the control row is too short to hold the button; the size test only
  // guards the index.
  if (v.controls.size() > viewer_slot::kHdr) highlight_button(v.controls[viewer_slot::kHdr], v.hdr, kViewerModeOn);
}

std::optional<ViewerCrop> viewer_default_crop(const ImageViewer& v) noexcept {
  if (!v.document) return std::nullopt;
  // The sensor plane's crop (x, y, width, height) in sensor samples.
  const qxd::VisualPlane* plane = nullptr;
  // The first plane with the sensor role wins; without one the document's first plane stands in.
  for (const qxd::VisualPlane& p : v.document->planes) {
    if (p.role == qxd::PlaneRole::sensor) {
      plane = &p;
      break;
    }
  }
  if (plane == nullptr && !v.document->planes.empty()) plane = &v.document->planes.front();
  if (plane == nullptr || !plane->maker_crop) return std::nullopt;
  const auto& m = *plane->maker_crop;
  // The origin is widened to 64 bits before the size is added, so the sum is not made in a
  // narrower type.
  const std::uint64_t x0 = m[0], y0 = m[1], x1 = std::uint64_t{m[0]} + m[2], y1 = std::uint64_t{m[1]} + m[3];
  const std::uint64_t tc = std::max<std::uint64_t>(v.tile_columns, 1), tr = std::max<std::uint64_t>(v.tile_rows, 1);
  // Starts round up and ends round down, so only cells wholly inside the crop count. Samples 3..13
  // with 2 to a cell give cells 2..6, end excluded, which cover samples 4..12.
  const std::uint64_t cx0 = ceil_div(x0, tc), cy0 = ceil_div(y0, tr);
  const std::uint64_t cx1 = std::min(v.cell_columns, x1 / tc), cy1 = std::min(v.cell_rows, y1 / tr);
  if (!(cx0 < cx1 && cy0 < cy1)) return std::nullopt;
  const std::uint64_t C = v.cell_columns, R = v.cell_rows;
  // The corner cells through the orientation, in the C × R frame.
  const auto map = [&](std::uint64_t x, std::uint64_t y) -> std::pair<std::uint64_t, std::uint64_t> {
    // Values 5 to 8 swap the axes, so x then runs over R and y over C. With C = 6, R = 4 and
    // rotation 6, cell (1, 0) lands on (3, 1).
    switch (v.rotation) {
      case 2: return {C - 1 - x, y};
      case 3: return {C - 1 - x, R - 1 - y};
      case 4: return {x, R - 1 - y};
      case 5: return {y, x};
      case 6: return {R - 1 - y, x};
      case 7: return {R - 1 - y, C - 1 - x};
      case 8: return {y, C - 1 - x};
      default: return {x, y};
    }
  };
  // The last cell is mapped as cx1 - 1 because the mirroring cases need a real cell, not an end
  // edge. Mirroring can reverse the two corners, hence the min and max that follow.
  const auto a = map(cx0, cy0), b = map(cx1 - 1, cy1 - 1);
  const std::uint64_t mx0 = std::min(a.first, b.first), mx1 = std::max(a.first, b.first);
  const std::uint64_t my0 = std::min(a.second, b.second), my1 = std::max(a.second, b.second);
  const std::uint64_t rw = std::max<std::uint64_t>(v.rendered_width, 1), rh = std::max<std::uint64_t>(v.rendered_height, 1);
  ViewerCrop c;
  // From rendered cells to view pixels, again rounding inwards; the + 1 turns the last cell back
  // into an end edge. Cells 3..6 of 40 in a view 100 wide give 300 / 40 up to 8 and 700 / 40 down
  // to 17.
  c.x0 = ceil_div(mx0 * v.view_width, rw);
  c.x1 = (mx1 + 1) * v.view_width / rw;
  c.y0 = ceil_div(my0 * v.view_height, rh);
  c.y1 = (my1 + 1) * v.view_height / rh;
  const std::uint64_t W = v.image_width, H = v.image_height;
  // The starts are checked against the image before the ends are cut to it; that way the cut
  // cannot leave an empty crop.
  if (!(c.x0 < c.x1 && c.y0 < c.y1 && c.x0 < W && c.y0 < H)) return std::nullopt;
  c.x1 = std::min(c.x1, W);
  c.y1 = std::min(c.y1, H);
  return c;
}

bool toggle_crop(ImageViewer& v) {
  const std::uint64_t W = v.image_width, H = v.image_height;
  if (W == 0) return false;
  const bool had = v.crop.has_value();
  if (had) {
    v.crop.reset();
  } else {
    // Without a usable crop from the document the whole image becomes the crop, so switching on
    // always yields one to drag.
    v.crop = viewer_default_crop(v).value_or(ViewerCrop{0, 0, W, H});
  }
  v.crop_drag = false;
  // Only a corner drag is ended, since its crop has just been replaced or removed; other kinds of
  // drag go on.
  if (v.drag == ImageViewer::Drag::crop_corner) v.drag = ImageViewer::Drag::none;
  if (v.controls.size() > viewer_slot::kCrop) highlight_button(v.controls[viewer_slot::kCrop], !had, kViewerModeOn);
  fit_view(v);
  return true;
}

void pan_view_by(ImageViewer& v, float dx, float dy) noexcept {
  const ViewGeometry g = view_geometry(v);
  if (v.image_width == 0 || v.image_height == 0 || !(g.s > 0.0f)) return;
  // The pan is a fraction of the image, so screen distance is divided by the image's size on
  // screen: 50 pixels at scale 2 on a 1000 wide image is 0.025. The minus makes the picture follow
  // the pointer.
  v.pan_x -= dx / (g.s * static_cast<float>(v.image_width));
  v.pan_y -= dy / (g.s * static_cast<float>(v.image_height));
}

std::pair<float, float> screen_to_image_point(const ImageViewer& v, float x, float y) noexcept {
  const ViewGeometry g = view_geometry(v);
  // Undoes screen = L + image * s. Nothing is clamped, so points off the picture come out negative
  // or past its size; on_crop_drag does its own clamping.
  return {(x - g.L) / g.s, (y - g.T) / g.s};
}

bool hit_image_area(const ImageViewer& v, float x, float y) noexcept {
  const ViewGeometry g = view_geometry(v);
  const float W = static_cast<float>(v.image_width), H = static_cast<float>(v.image_height);
  // Left and top edges count as inside, right and bottom as outside. The last test drops the part
  // of a zoomed picture that reaches beyond the width set aside for it.
  return x >= g.L && y >= g.T && x < g.L + W * g.s && y < g.T + H * g.s && x < v.left + g.aw;
}

std::optional<std::pair<std::uint64_t, std::uint64_t>> pixel_under_point(const ImageViewer& v, float x,
                                                                         float y) noexcept {
  // The hit test comes first so that both differences are at least 0; the cast then cuts to a
  // whole pixel, 7 screen pixels at scale 2 being pixel 3.
  if (!hit_image_area(v, x, y)) return std::nullopt;
  const ViewGeometry g = view_geometry(v);
  return std::pair{ops_sat_u64((x - g.L) / g.s), ops_sat_u64((y - g.T) / g.s)};
}

std::uint64_t nearest_crop_corner(const ImageViewer& v, float x, float y) noexcept {
  // The answer 0 is also a valid corner, so it does not tell whether there is a crop.
  if (!v.crop) return 0;
  std::uint64_t best = 0;
  float nearest = 0.0f;
  for (std::uint64_t corner = 0; corner < 4; ++corner) {
    const auto [cx, cy] = corner_point(*v.crop, corner);
    const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
    // Squared distances order the same as real ones, so no root is needed. On a tie the lower
    // corner number stays.
    if (corner == 0 || d < nearest) {
      best = corner;
      nearest = d;
    }
  }
  return best;
}

void on_crop_drag(ImageViewer& v, std::uint64_t corner, float x, float y) noexcept {
  if (!v.crop) return;
  const std::uint64_t W = v.image_width, H = v.image_height;
  const std::uint64_t gx = ops_sat_u64(std::min(std::max(x, 0.0f), static_cast<float>(W)));
  const std::uint64_t gy = ops_sat_u64(std::min(std::max(y, 0.0f), static_cast<float>(H)));
  ViewerCrop c = *v.crop;
  (corner == 1 || corner == 3 ? c.x1 : c.x0) = gx;
  (corner >= 2 ? c.y1 : c.y0) = gy;
  // A corner pulled past its opposite edge leaves the edges reversed, and they are sorted here:
  // left edge 10 dragged to 60 in a crop 10..50 gives 50..60.
  std::tie(c.x0, c.x1) = ordered_edges(c.x0, c.x1, W);
  std::tie(c.y0, c.y1) = ordered_edges(c.y0, c.y1, H);
  v.crop = c;
}

std::optional<std::pair<float, float>> navigator_point_at(const ImageViewer& v, float harmonic, float zoom, float x,
                                                          float y) noexcept {
  const std::array<PanelRect, 6> r = layout_viewer_panel(v, harmonic, zoom);
  const std::optional<NavigatorPlace> place = navigator_place(r[0], v.thumbnail.width, v.thumbnail.height);
  if (!place) return std::nullopt;
  const float fx = (x - static_cast<float>(place->x)) / static_cast<float>(place->width);
  const float fy = (y - static_cast<float>(place->y)) / static_cast<float>(place->height);
  // A point outside the thumbnail gives nothing, and the negated form turns NaN away too. Inside,
  // the fraction is scaled to the image: a quarter across a 4000 wide image is 1000.
  if (!(fx >= 0.0f && fx < 1.0f && fy >= 0.0f && fy < 1.0f)) return std::nullopt;
  return std::pair{fx * static_cast<float>(v.image_width), fy * static_cast<float>(v.image_height)};
}

void jump_to_navigator_point(ImageViewer& v, float harmonic, float zoom, float x, float y) noexcept {
  if (!(v.zoom > 0.0f) || v.image_width == 0 || v.image_height == 0) return;
  const std::array<PanelRect, 6> r = layout_viewer_panel(v, harmonic, zoom);
  const std::optional<NavigatorPlace> place = navigator_place(r[0], v.thumbnail.width, v.thumbnail.height);
  if (!place) return;
  // Here the fraction is clamped instead of refused, so a pointer beyond the thumbnail pans to the
  // image's edge. The fraction itself is the new pan, with no scaling by image size.
  v.pan_x = std::clamp((x - static_cast<float>(place->x)) / static_cast<float>(place->width), 0.0f, 1.0f);
  v.pan_y = std::clamp((y - static_cast<float>(place->y)) / static_cast<float>(place->height), 0.0f, 1.0f);
}

void zoom_view_at(ImageViewer& v, float c, float x, float y) noexcept {
  if (v.image_width == 0 || v.image_height == 0 || !(c > 0.0f)) return;
  const ViewGeometry g = view_geometry(v);
  const float W = static_cast<float>(v.image_width), H = static_cast<float>(v.image_height);
  const float cx0 = v.left + g.aw / 2.0f, cy0 = v.top + g.ah / 2.0f;
  // The image point under (x, y) stays put: its distance from the picture's origin grows by c just
  // as the scale does. With x = 300, L = 100 and c = 2 the origin moves to -100, and 400 at double
  // scale is the same point as 200 before.
  const float s2 = g.s * c, L2 = x - (x - g.L) * c, T2 = y - (y - g.T) * c;
  v.zoom = s2 / g.hs;
  // The pan is the fraction of the image lying at the centre of the view, so it is worked out
  // again from the moved origin and the new scale.
  v.pan_x = (cx0 - L2) / (W * s2);
  v.pan_y = (cy0 - T2) / (H * s2);
}

}  // namespace qorvat::ui
