// The image viewer's state operations: the shared view geometry and panel
// layout, creation from a rendered image, fitting, re-mapping, the quarter
// turn and the toast.

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "base/thread.hpp"
#include "farnu/render_rgb.hpp"
#include "farnu/imported_view.hpp"
#include "qorvat/ui/qorvat_app/image_viewer.hpp"

namespace qorvat::ui {
namespace {

// f32 to u64: truncated, 0 for negative or NaN, saturating.
std::uint64_t viewer_sat_u64(float v) noexcept {
  // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
  if (!(v > 0.0f)) return 0;
  // The literal rounds to 2^64 as a float, so this catches each value the cast below could not
  // represent.
  if (v >= 18446744073709551615.0f) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

std::uint64_t viewer_sat_sub(std::uint64_t a, std::uint64_t b) noexcept { return a > b ? a - b : 0; }

// Orientation codes 1..8 as 2 × 2 matrices.
constexpr std::array<std::array<int, 4>, 8> kViewerOrientation = {{
    {1, 0, 0, 1},
    {-1, 0, 0, 1},
    {-1, 0, 0, -1},
    {1, 0, 0, -1},
    {0, 1, 1, 0},
    {0, -1, 1, 0},
    {0, -1, -1, 0},
    {0, 1, -1, 0},
}};

// Keeps a buffer the picture no longer uses for a worker to free.
template <class T>
void viewer_spend(ImageViewer& v, std::vector<T> buffer) {
  // Tests capacity, not size: an emptied vector may still own memory worth handing over, while one
  // without an allocation has nothing to free.
  if (buffer.capacity() == 0) return;
  v.spent.push_back(std::make_shared<const std::vector<T>>(std::move(buffer)));
}

void viewer_spend_handle(ImageViewer& v, std::shared_ptr<const void> handle) {
  if (handle) v.spent.push_back(std::move(handle));
}

}  // namespace

// Maps the image onto the screen. hs is the harmonic mean of the picture area's sides, 960 for
// 1200 by 800, and zoom is relative to it, so s comes out as screen pixels per image pixel. The
// floor of 1 under the division keeps an empty area from dividing by zero.
ViewGeometry view_geometry(const ImageViewer& v) noexcept {
  ViewGeometry g;
  g.aw = v.image_only ? v.width : v.width * (1.0f - v.split);
  g.ah = v.height;
  g.hs = 2.0f * g.aw * g.ah / std::max(g.aw + g.ah, 1.0f);
  g.s = v.zoom * g.hs;
  // The pan is the fraction of the image that sits at the centre of the picture area, so 0.5
  // centres it. L and T are where the image's top-left corner lands, and may be off screen.
  g.L = v.left + g.aw / 2.0f - v.pan_x * static_cast<float>(v.image_width) * g.s;
  g.T = v.top + g.ah / 2.0f - v.pan_y * static_cast<float>(v.image_height) * g.s;
  return g;
}

// Stacks six rectangles down the side panel, all with the same x and width. p is the gap and u the
// row height, both growing with k: at k = 1000 they are 8 and 16, which makes the second rectangle
// 4 + 32 = 36 high.
std::array<PanelRect, 6> layout_viewer_panel(const ImageViewer& v, float harmonic, float display_zoom) noexcept {
  const float k = harmonic * display_zoom;
  const std::uint64_t p = viewer_sat_u64(std::ceil(k / 128.0f)), u = viewer_sat_u64(std::ceil(k / 64.0f));
  const ViewGeometry g = view_geometry(v);
  const std::uint64_t R = viewer_sat_u64(v.left + v.width), B = viewer_sat_u64(v.top + v.height), E = viewer_sat_u64(v.left + g.aw);
  const std::uint64_t A = viewer_sat_u64(v.height);
  const std::uint64_t W = v.image_width, H = v.image_height;
  // The column starts one pixel beyond the gap to the right of the picture area, but not past the
  // viewer's right edge. In image-only mode the picture takes the full width, so left equals R and
  // the width becomes 0.
  const std::uint64_t left = std::min(R, E + p + 1);
  const std::uint64_t w = viewer_sat_sub(R, left + p);
  std::array<PanelRect, 6> r;
  for (PanelRect& each : r) {
    each.x = left;
    each.width = w;
  }
  std::uint64_t running = viewer_sat_u64(v.top) + p;
  r[0].y = std::min(B, running);
  // Keeps the image's proportions at the panel's width, up to a third of the viewer's height: a
  // 6000 by 4000 image in a 300 wide column asks for 200. Without an image the height is 0, which
  // also avoids dividing by W.
  r[0].height = W > 0 ? std::min(H * w / W, A / 3) : 0;
  running += r[0].height + p;
  r[1].y = std::min(B, running);
  r[1].height = W > 0 ? p / 2 + 2 * u : 0;
  running += r[1].height + p;
  r[2].y = std::min(B, running);
  r[2].height = std::min(w / 2, A / 4);
  running += r[2].height + p;
  r[3].y = std::min(B, running);
  r[3].height = u;
  running += r[3].height + p;
  r[4].y = std::min(B, running);
  // The fifth rectangle has no height and shares its y with the sixth, which takes what is left
  // above a bottom gap, up to a square.
  r[4].height = 0;
  r[5].y = r[4].y;
  r[5].height = std::min(w, viewer_sat_sub(B, running + p));
  return r;
}

// Fits a tw by th thumbnail into r0 with its proportions kept, and centres it. A 512 by 512
// thumbnail in a 300 by 200 rectangle becomes 200 by 200, moved 50 to the right. Any zero side
// gives no place, since the divisions need all of them.
std::optional<NavigatorPlace> navigator_place(const PanelRect& r0, std::uint64_t tw, std::uint64_t th) noexcept {
  if (r0.width == 0 || r0.height == 0 || tw == 0 || th == 0) return std::nullopt;
  NavigatorPlace n;
  n.width = std::max<std::uint64_t>(std::min(r0.height * tw / th, r0.width), 1);
  // For a very wide thumbnail the integer division would give 0, so the height is held at 1: th =
  // 1, tw = 512 and width 300 take this branch.
  n.height = th * n.width < tw ? 1 : std::min(th * n.width / tw, r0.height);
  n.x = r0.x + (r0.width - n.width) / 2;
  n.y = r0.y + (r0.height - n.height) / 2;
  return n;
}

ImageViewer viewer_from_rendered(farnu::RenderedImage r) {
  ImageViewer v;
  v.image_width = static_cast<std::uint32_t>(r.display_width);
  v.image_height = static_cast<std::uint32_t>(r.display_height);
  v.has_image = true;
  v.display_pixels = std::move(r.display_pixels);
  v.linear_rgb = std::move(r.linear_rgb);
  v.raw_samples = std::move(r.raw_samples);
  v.cfa_pattern = std::move(r.cfa_pattern);
  v.source_width = r.source_width;
  v.tile_columns = r.tile_columns;
  v.tile_rows = r.tile_rows;
  v.plane_stride = r.plane_stride;
  v.display_bits = r.display_bits;
  v.cell_columns = r.cell_columns;
  v.cell_rows = r.cell_rows;
  v.rendered_width = r.rendered_width;
  v.rendered_height = r.rendered_height;
  v.view_width = r.view_width;
  v.view_height = r.view_height;
  v.black = r.black;
  v.white = r.white;
  v.gains = r.gains;
  v.cfa_counts = r.cfa_counts;
  v.rotation = r.orientation;
  v.title = std::move(r.title);
  v.caption = std::move(r.name);
  v.info_lines = std::move(r.info_lines);
  v.channel_names = std::move(r.channel_names);
  v.document = std::move(r.document);
  v.baseline = r.baseline;
  // Must come after the moves and the sizes above, as it reads the pixels from v; those in r have
  // been moved away.
  v.thumbnail = downscale_to_512(v.display_pixels, v.image_width, v.image_height);
  return v;
}

// Sets zoom and pan so that the crop, or the whole image without one, fits the picture area
// centred. It overwrites whatever zoom and pan the user had.
void fit_view(ImageViewer& v) noexcept {
  const std::uint64_t W = v.image_width, H = v.image_height;
  if (W == 0 || H == 0) return;
  const ViewerCrop c = v.crop.value_or(ViewerCrop{0, 0, W, H});
  // An empty or inverted crop counts as one pixel, so the divisions below never meet a zero size.
  const std::uint64_t cw = std::max<std::uint64_t>(viewer_sat_sub(c.x1, c.x0), 1);
  const std::uint64_t ch = std::max<std::uint64_t>(viewer_sat_sub(c.y1, c.y0), 1);
  const ViewGeometry g = view_geometry(v);
  const float kx = g.aw / static_cast<float>(cw), ky = g.ah / static_cast<float>(ch);
  const float k = std::isnan(ky) ? kx : std::min(kx, ky);
  // Dividing by hs turns the scale into the unit view_geometry expects, which then yields s = k *
  // 63/64, a small margin around the fit.
  v.zoom = k * 0.984375f / g.hs;
  // The crop's centre as a fraction of the image: x from 1000 to 2000 in a 4000 wide image gives
  // 1500 / 4000 = 0.375.
  v.pan_x = (static_cast<float>(c.x0) + static_cast<float>(cw) / 2.0f) / static_cast<float>(W);
  v.pan_y = (static_cast<float>(c.y0) + static_cast<float>(ch) / 2.0f) / static_cast<float>(H);
}

// Captures all that a re-map needs, so the work can run without the viewer. The samples are
// shared, not copied, and their id goes along so that take_remapped_view can tell whether they are
// still the ones shown.
RemapRequest remap_request(const ImageViewer& v) {
  RemapRequest r;
  r.from = v.linear_rgb.id();
  r.linear_rgb = v.linear_rgb.share();
  r.width = v.image_width;
  r.height = v.image_height;
  r.exposure = v.exposure;
  r.clip = v.clip;
  r.hdr = v.hdr;
  r.overlay = v.overlay;
  r.thumb_width = v.thumbnail.width;
  r.thumb_height = v.thumbnail.height;
  return r;
}

// Works from the request alone. The settings are echoed into the result because take_remapped_view
// compares them with the viewer's current ones.
RemappedView remap_view_image(const RemapRequest& r) {
  RemappedView m;
  m.from = r.from;
  m.exposure = r.exposure;
  m.clip = r.clip;
  m.hdr = r.hdr;
  m.overlay = r.overlay;
  if (!r.linear_rgb || r.linear_rgb->empty()) return m;
  std::optional<farnu::PixelOverlay> overlay;
  if (r.overlay) overlay = *r.overlay;
  m.display_pixels = farnu::render_display_pixels(*r.linear_rgb, r.exposure, r.clip, r.hdr, overlay);
  const std::uint64_t W = r.width, H = r.height, tw = r.thumb_width, th = r.thumb_height;
  // Too few pixels would make the sampling below read past the end, so the result then goes out
  // without a thumbnail and the viewer keeps its old one.
  if (tw == 0 || th == 0 || W == 0 || H == 0 || m.display_pixels.size() < W * H) return m;
  m.thumbnail.width = r.thumb_width;
  m.thumbnail.height = r.thumb_height;
  m.thumbnail.pixels.resize(tw * th);
  for (std::uint64_t y = 0; y < th; ++y) {
    // Scaling the row before dividing keeps sy below H: with H = 4000 and th = 341, row 1 reads
    // source row 11 and the last row 3988.
    const std::uint64_t sy = y * H / th;
    for (std::uint64_t x = 0; x < tw; ++x) m.thumbnail.pixels[y * tw + x] = m.display_pixels[sy * W + x * W / tw];
  }
  return m;
}

bool take_remapped_view(ImageViewer& v, RemappedView m) {
  // The exposure compared bit for bit, so that a NaN one still lands.
  if (m.from != v.linear_rgb.id() || v.linear_rgb.empty() ||
      std::bit_cast<std::uint32_t>(m.exposure) != std::bit_cast<std::uint32_t>(v.exposure) || m.clip != v.clip ||
      m.hdr != v.hdr || m.overlay != v.overlay) {
    // The picture or a setting has changed since the request, so the result is stale and the
    // viewer is left untouched.
    return false;
  }
  viewer_spend(v, std::exchange(v.display_pixels, std::move(m.display_pixels)));
  // Only the pixels are exchanged, not the sizes, so a thumbnail of another size can't be taken.
  if (!m.thumbnail.pixels.empty() && m.thumbnail.width == v.thumbnail.width &&
      m.thumbnail.height == v.thumbnail.height) {
    viewer_spend(v, std::exchange(v.thumbnail.pixels, std::move(m.thumbnail.pixels)));
  }
  return true;
}

// Does the whole request, map and take round at once in the calling thread. The buffers it
// retires, and any retired earlier, are freed here rather than left for a worker.
void rebuild_view_image(ImageViewer& v) {
  if (v.linear_rgb.empty()) return;
  (void)take_remapped_view(v, remap_view_image(remap_request(v)));
  v.spent.clear();
}

// Only raises a flag, so several asks before it is read amount to one re-map.
void ask_view_remap(ImageViewer& v) {
  if (!v.linear_rgb.empty()) v.remap_wanted = true;
}

// Multiplies the quarter turn onto the matrix of the current code and looks the product up. Code 1
// turned clockwise gives {0, -1, 1, 0}, which is code 6, and another turn gives code 3. Code 0 is
// read as 1, and codes above 8 as 8.
std::uint16_t turned_orientation(std::uint16_t code, bool clockwise) noexcept {
  const std::size_t o = std::clamp<std::uint16_t>(code == 0 ? 1 : code, 1, 8) - 1;
  const std::array<int, 4>& m = kViewerOrientation[o];
  const std::array<int, 4> t = clockwise ? std::array<int, 4>{0, -1, 1, 0} : std::array<int, 4>{0, 1, -1, 0};
  const std::array<int, 4> n = {t[0] * m[0] + t[1] * m[2], t[0] * m[1] + t[1] * m[3], t[2] * m[0] + t[3] * m[2],
                                t[2] * m[1] + t[3] * m[3]};
  for (std::size_t i = 0; i < kViewerOrientation.size(); ++i) {
    if (kViewerOrientation[i] == n) return static_cast<std::uint16_t>(i + 1);
  }
  // The eight matrices are closed under quarter turns, so the search above finds a match and this
  // line only completes the function.
  return 1;
}

TurnRequest turn_request(const ImageViewer& v, bool clockwise) {
  TurnRequest r;
  r.from = v.linear_rgb.id();
  r.linear_rgb = v.linear_rgb.share();
  r.width = v.image_width;
  r.height = v.image_height;
  r.clockwise = clockwise;
  r.orientation = v.rotation;
  r.exposure = v.exposure;
  r.clip = v.clip;
  r.hdr = v.hdr;
  r.document = v.document;
  return r;
}

// Turns the samples and renders the display pixels and thumbnail anew from them. It reads only the
// request, so the viewer can go on changing meanwhile; take_turned_view sorts out the differences.
TurnedView turn_view_image(const TurnRequest& r) {
  TurnedView t;
  t.from = r.from;
  t.clockwise = r.clockwise;
  t.width = r.height;
  t.height = r.width;
  t.exposure = r.exposure;
  t.clip = r.clip;
  t.hdr = r.hdr;
  if (r.document) {
    // An export may hold the same document: change a copy.
    auto own = std::make_shared<qxd::VisualDocument>(*r.document);
    farnu::set_view_orientation(*own, turned_orientation(r.orientation, r.clockwise));
    t.document = std::move(own);
  }
  const std::uint64_t W = r.width, H = r.height;
  if (r.linear_rgb && r.linear_rgb->size() / 3 >= W * H) {
    // A quarter turn is Exif orientation 6 clockwise, 8 the other way.
    std::vector<std::int32_t> samples(r.linear_rgb->begin(), r.linear_rgb->begin() + static_cast<std::ptrdiff_t>(W * H * 3));
    farnu::RenderedRgb turned =
        farnu::apply_orientation(farnu::RenderedRgb{r.width, r.height, std::move(samples)}, r.clockwise ? 6 : 8);
    t.linear_rgb = std::move(turned.samples);
  } else if (r.linear_rgb) {
    t.linear_rgb = *r.linear_rgb;
  }
  t.display_pixels = farnu::render_display_pixels(t.linear_rgb, t.exposure, t.clip, t.hdr, std::nullopt);
  t.thumbnail = downscale_to_512(t.display_pixels, t.width, t.height);
  return t;
}

bool take_turned_view(ImageViewer& v, TurnedView t) {
  const std::uint64_t W = v.image_width, H = v.image_height;
  // Refuses a turn made from samples no longer held, or one whose size is not the current size
  // with its sides swapped. Nothing has been changed at this point.
  if (W == 0 || H == 0 || t.from != v.linear_rgb.id() || t.width != H || t.height != W) return false;
  // The full-size buffers replaced here are a worker's to free.
  if (v.document) viewer_spend_handle(v, std::exchange(v.document, std::move(t.document)));
  // Takes a handle on the old samples before they are replaced, so the assignment below doesn't
  // have to free them.
  viewer_spend_handle(v, v.linear_rgb.share());
  v.linear_rgb = std::move(t.linear_rgb);
  // Turns the crop with the picture, using W and H from before the swap. In a 400 by 300 image,
  // (10, 20) to (110, 70) turned clockwise becomes (230, 10) to (280, 110): 100 by 50 turns into
  // 50 by 100.
  if (v.crop) {
    const ViewerCrop c = *v.crop;
    v.crop = t.clockwise ? ViewerCrop{viewer_sat_sub(H, c.y1), c.x0, viewer_sat_sub(H, c.y0), c.x1}
                         : ViewerCrop{c.y0, viewer_sat_sub(W, c.x1), c.y1, viewer_sat_sub(W, c.x0)};
  }
  std::swap(v.image_width, v.image_height);
  // The turned pixels were rendered without an overlay, so dropping it keeps the state in step
  // with them.
  v.overlay.reset();
  v.rotation = turned_orientation(v.rotation, t.clockwise);
  std::swap(v.rendered_width, v.rendered_height);
  std::swap(v.view_width, v.view_height);
  viewer_spend(v, std::exchange(v.display_pixels, std::move(t.display_pixels)));
  viewer_spend(v, std::exchange(v.thumbnail.pixels, std::move(t.thumbnail.pixels)));
  v.thumbnail.width = t.thumbnail.width;
  v.thumbnail.height = t.thumbnail.height;
  // The user may have moved the exposure or a mode while the turn ran.
  if (t.exposure != v.exposure || t.clip != v.clip || t.hdr != v.hdr) ask_view_remap(v);
  // Comes last because it reads the new image size and the turned crop.
  fit_view(v);
  return true;
}

void rotate_view(ImageViewer& v, bool clockwise) {
  if (v.image_width == 0 || v.image_height == 0) return;
  (void)take_turned_view(v, turn_view_image(turn_request(v, clockwise)));
  v.spent.clear();
}

// Unlike the re-map flag, each ask is queued, so two presses before any work is done still make a
// half turn.
void ask_quarter_turn(ImageViewer& v, bool clockwise) {
  if (v.image_width == 0 || v.image_height == 0) return;
  v.turns_queued.push_back(clockwise);
}

base::Clock& viewer_clock(const ImageViewer& v) noexcept { return v.clock != nullptr ? *v.clock : base::system_clock(); }

// Shows the text and, given a wake handle, starts a timer thread that posts the expiry. A new
// toast doesn't stop the timer of an earlier one, whose event still arrives. The thread keeps a
// bare pointer to the clock, so a clock set on the viewer must outlive the sleep.
void show_viewer_toast(ImageViewer& v, std::string text) {
  base::Clock& clock = viewer_clock(v);
  v.toast = std::move(text);
  v.toast_since = clock.monotonic_now();
  if (!v.wake) return;
  // 3.1 s as a single-precision value, so that the frame it brings comes after
  // the toast's three seconds.
  constexpr std::chrono::nanoseconds kAfter{3'099'999'905};
  std::function<void()> body = [wake = v.wake, clock = &clock] {
    clock->sleep_for(kAfter);
    (*wake)(ViewerEvent{ViewerToastExpired{}});
  };
  // A host may start the viewer's threads itself. Without its thread the
  // toast still goes with the first frame drawn after its three seconds.
  if (v.start_thread) {
    (void)v.start_thread("farnu-toast", std::move(body));
    return;
  }
  try {
    base::spawn_named("farnu-toast", std::move(body)).detach();
  } catch (const std::system_error&) {
  }
}

// Gives all the buttons or none: until every slot has its control the list is empty. The
// references point into v.controls and hold only while its elements stay in place.
std::vector<std::reference_wrapper<vimra::widgets::Button>> viewer_widget_refs(ImageViewer& v) {
  std::vector<std::reference_wrapper<vimra::widgets::Button>> refs;
  if (v.controls.size() < viewer_slot::kCount) return refs;
  refs.reserve(viewer_slot::kCount);
  for (std::size_t i = 0; i < viewer_slot::kCount; ++i) refs.emplace_back(v.controls[i]);
  return refs;
}

}  // namespace qorvat::ui
