// Where the window rectangle lies: sizing and placing it on the surfaces and
// monitors, the home surface, the input regions, waking and evacuating
// surfaces, the scale, and the window requests of the application.

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/app/host_log.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::host {
namespace {

// Keeps one window rectangle, in desktop coordinates, consistent with the surfaces that show it
// and the monitors it is placed on. Shell resizes, application requests and scale changes each
// compute a new rectangle and store it in window_, and the home surface, viewport, buffers and
// input region are then derived from it in that order. The home surface is the one the window
// overlaps most, and its scale sets the window's size when a drag ends. Sums of positions and
// sizes are done in 64 bits and clamped back, so rectangles near the ends of the 32-bit range do
// not wrap.
std::int64_t right(const DesktopRect& r) { return static_cast<std::int64_t>(r.x) + r.width; }
std::int64_t bottom(const DesktopRect& r) { return static_cast<std::int64_t>(r.y) + r.height; }

// The overlap of two rectangles as (x0, y0, x1, y1); empty when x0 >= x1 or y0 >= y1.
struct Span {
  std::int64_t x0, y0, x1, y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  std::uint64_t area() const {
    // The empty test comes first because two negative sides would multiply to a positive area.
    return empty() ? 0 : static_cast<std::uint64_t>(x1 - x0) * static_cast<std::uint64_t>(y1 - y0);
  }
};

// Rectangles that do not meet give a span with crossed ends, so callers go through empty() or
// area().
Span overlap(const DesktopRect& a, const DesktopRect& b) {
  return {std::max<std::int64_t>(a.x, b.x), std::max<std::int64_t>(a.y, b.y),
          std::min(right(a), right(b)), std::min(bottom(a), bottom(b))};
}

bool contains(const DesktopRect& r, std::int32_t x, std::int32_t y) {
  // Right and bottom edges are excluded, so a point on the border of two adjacent monitors belongs
  // to one: with x 0 and width 1920, 1919 is inside and 1920 is not.
  return x >= r.x && x < right(r) && y >= r.y && y < bottom(r);
}

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t ceil_u32(double v) {
  const double c = std::ceil(v);
  // NaN and negative values give 0; too large ones saturate below.
  if (!(c > 0)) return 0;
  return c >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(c);
}

// Moves `r` inside `area` (its size already fits).
DesktopRect move_inside(DesktopRect r, const DesktopRect& area) {
  // For example x 1800 and width 300 in an area from 0 to 1920 is pulled back to 1620.
  r.x = clamp_i32(std::min<std::int64_t>(std::max<std::int64_t>(r.x, area.x), right(area) - r.width));
  r.y = clamp_i32(std::min<std::int64_t>(std::max<std::int64_t>(r.y, area.y), bottom(area) - r.height));
  return r;
}

// Returns the centre as a rectangle of size zero, of which callers use just x and y. Halves round
// down: x 10 and width 5 give 12.
DesktopRect centre_point(const DesktopRect& r) {
  return {clamp_i32(r.x + static_cast<std::int64_t>(r.width / 2)),
          clamp_i32(r.y + static_cast<std::int64_t>(r.height / 2)), 0, 0};
}

}  // namespace

void Host::resized(std::size_t i, std::uint32_t w, std::uint32_t h) {
  SurfaceEntry& s = surfaces_[i];
  // A zero size is ignored and the last real one stays in force.
  if (w == 0 || h == 0) return;
  // The first event must pass even if the size matches, since it is what makes the surface ready
  // and places the window.
  if (s.ready && s.width == w && s.height == h) return;
  const bool was_ready = s.ready;
  s.width = w;
  s.height = h;
  if (s.presenter.width != w || s.presenter.height != h) {
    s.presenter = {w, h, false};
  }
  // The buffer is sized in scaled pixels, rounded up so the edge is covered: 801 at a ratio of 1.5
  // needs 1202.
  const std::uint32_t pw = std::max<std::uint32_t>(1, ceil_u32(w * s.ratio));
  const std::uint32_t ph = std::max<std::uint32_t>(1, ceil_u32(h * s.ratio));
  s.pixels.resize(static_cast<std::size_t>(pw) * ph, 0);
  s.work_area = s.rect();
  // A surface the window has left is just cleared and shown; it must not cause a placement.
  if (s.blank) {
    s.ready = true;
    std::fill(s.pixels.begin(), s.pixels.end(), 0);
    present(s);
    return;
  }

  const bool meets = window_.x < right(s.rect()) && s.origin_x < right(window_) &&
                     window_.y < bottom(s.rect());
  const bool surface_below = s.origin_y >= bottom(window_);
  // Only the home surface places the window, and not during a drag, which would fight the pointer.
  // The first sizing always places it; later ones do so only if the window really overlaps the
  // surface, with surface_below covering the side that meets leaves out.
  const bool place = !resizing_ && !moving_ && i == home_ &&
                     ((meets && !(was_ready && surface_below)) || (!meets && !was_ready));
  if (place) {
    DesktopRect r = window_;
    if (was_ready) {
      const DesktopRect c = centre_point(window_);
      const MonitorEntry m = monitor_at_point(c.x, c.y);
      // Zero means no size has been saved yet, and the current one is kept.
      const bool saved = saved_w_ != 0 && saved_h_ != 0;
      const std::uint32_t want_w = saved ? saved_w_ : window_.width;
      const std::uint32_t want_h = saved ? saved_h_ : window_.height;
      r.width = std::min(std::max<std::uint32_t>(want_w, 1), m.rect.width);
      r.height = std::min(std::max<std::uint32_t>(want_h, 1), m.rect.height);
      // The new size shifts the centre, possibly onto another monitor, so the monitor is looked up
      // again before the final cut and move.
      const DesktopRect rc = centre_point(r);
      const DesktopRect area = monitor_at_point(rc.x, rc.y).placement_target();
      r.width = std::min(r.width, std::max<std::uint32_t>(area.width, 1));
      r.height = std::min(r.height, std::max<std::uint32_t>(area.height, 1));
      r = move_inside(r, area);
    } else {
      const DesktopRect target = monitors_.empty() ? s.rect() : monitors_.front().rect;
      // On a 2560x1440 monitor the side is 1440, which gives a 360x720 window at (1100, 360).
      const std::uint32_t side = std::min(target.width, target.height);
      r.width = std::min(std::max<std::uint32_t>(side / 4, 1), target.width);
      r.height = std::min(std::max<std::uint32_t>(side / 2, 1), target.height);
      saved_w_ = r.width;
      saved_h_ = r.height;
      r.x = clamp_i32(target.x + (static_cast<std::int64_t>(target.width) - r.width) / 2);
      r.y = clamp_i32(target.y + (static_cast<std::int64_t>(target.height) - r.height) / 2);
    }
    bool changed = true;
    if (r.x != window_.x || r.width != window_.width || r.height != window_.height) {
      window_ = r;
    } else if (r.y != window_.y) {
      window_.y = r.y;
      window_.height = r.height;
    } else {
      changed = false;
    }
    // An unchanged rectangle skips the reallocation and the call to the application.
    if (changed) {
      choose_home_surface();
      recompute_viewport();
      reallocate_frame();
      full_redraw_ = true;
      viewport_changed();
      update_input_region(i);
    }
  }
  surfaces_[i].ready = true;
  update_input_region(i);
  redraw();
}

// Resizes the window by the ratio of the new home scale to the old one, keeping its centre, then
// moves it into the monitor's work area.
void Host::adopt_home_scale() {
  if (!home_exists()) return;
  const double next = surfaces_[home_].scale_factor;
  // Tiny differences count as equal, so repeated calls do not resize the window again.
  if (std::abs(next - scale_) < 1e-6) return;
  const double k = next / scale_;
  const std::uint32_t w = std::max<std::uint32_t>(1, ceil_u32(window_.width * k));
  const std::uint32_t h = std::max<std::uint32_t>(1, ceil_u32(window_.height * k));
  DesktopRect r = window_;
  // Half the growth goes to each side: 400 wide going from scale 1 to 1.5 becomes 600 and x moves
  // left by 100.
  r.x = clamp_i32(r.x + (static_cast<std::int64_t>(window_.width) - w) / 2);
  r.y = clamp_i32(r.y + (static_cast<std::int64_t>(window_.height) - h) / 2);
  r.width = w;
  r.height = h;
  const DesktopRect c = centre_point(r);
  const DesktopRect area = monitor_at_point(c.x, c.y).work_area;
  if (area.width >= 2 && area.height >= 2) {
    // The lower bound is applied last, so a window larger than the area lines up with its left and
    // top edges.
    r.x = clamp_i32(std::max<std::int64_t>(std::min<std::int64_t>(r.x, right(area) - w), area.x));
    r.y = clamp_i32(std::max<std::int64_t>(std::min<std::int64_t>(r.y, bottom(area) - h), area.y));
  }
  window_ = r;
  // Stored along with the resized rectangle; otherwise the next call would scale the window a
  // second time.
  scale_ = next;
  recompute_viewport();
  reallocate_frame();
  viewport_changed();
  update_input_region(home_);
}

void Host::apply_app_requests() {
  if (app_.pending_zoom) {
    const float z = *app_.pending_zoom;
    // Cleared before acting, because the calls below reach the application, which may leave a new
    // request.
    app_.pending_zoom.reset();
    app_.zoom_setting = z;
    viewport_.zoom = std::clamp(z, kMinZoom, kMaxZoom);
    // NaN passes through clamp unchanged and differs from itself; it becomes 1 here.
    if (!(viewport_.zoom == viewport_.zoom)) viewport_.zoom = 1.0f;
    zoom_by(1, 0.0f);
  }
  // Until the home surface has a real size, the geometry request stays pending and is tried again
  // on a later pass.
  if (home_exists() && surfaces_[home_].width >= 2 && surfaces_[home_].height >= 2 &&
      app_.pending_geometry) {
    const GeometryRequest g = *app_.pending_geometry;
    app_.pending_geometry.reset();
    // A request with a zero side is used up without effect.
    if (g.width != 0 && g.height != 0) set_window_rect(fit_rect_to_surfaces({g.x, g.y, g.width, g.height}));
  }
}

DesktopRect Host::fit_rect_to_surfaces(DesktopRect r) const {
  if (surfaces_.empty()) return r;
  // The surface the rectangle overlaps most (first on ties).
  std::size_t best = surfaces_.size();
  std::uint64_t best_area = 0;
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    const std::uint64_t a = overlap(r, surfaces_[i].rect()).area();
    // Strictly greater, so the first surface wins a tie and one that merely touches the rectangle,
    // with area 0, is not chosen.
    if (a > best_area) {
      best = i;
      best_area = a;
    }
  }
  if (best < surfaces_.size()) {
    // On a surface: kept where it is, unless it is larger than the work area
    // (a size stored on a bigger screen); then it is cut to the area and moved in.
    const DesktopRect area = surfaces_[best].work_area;
    // A rectangle that fits by size is returned untouched even when part of it hangs off the
    // surface.
    if (r.width <= std::max<std::uint32_t>(area.width, 1) &&
        r.height <= std::max<std::uint32_t>(area.height, 1)) {
      return r;
    }
  } else {
    // Centres are doubled to stay in whole numbers: x 0 and width 5 give 5 instead of 2.5.
    // Doubling every centre leaves the order of distances the same.
    const auto centre2 = [](const DesktopRect& q) {
      return std::pair<std::int64_t, std::int64_t>{2 * static_cast<std::int64_t>(q.x) + q.width,
                                                   2 * static_cast<std::int64_t>(q.y) + q.height};
    };
    const auto [rx, ry] = centre2(r);
    std::uint64_t best_d = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < surfaces_.size(); ++i) {
      const auto [sx, sy] = centre2(surfaces_[i].rect());
      const auto dx = static_cast<std::uint64_t>(std::abs(sx - rx));
      const auto dy = static_cast<std::uint64_t>(std::abs(sy - ry));
      const std::uint64_t d = dx * dx + dy * dy;
      if (d < best_d) {
        best_d = d;
        best = i;
      }
    }
  }
  // A rectangle that overlapped no surface gets here even if it would fit, and so is brought into
  // view: 800 wide at x 3000 with an area from 0 to 1920 moves to x 1120.
  const DesktopRect area = surfaces_[best].work_area;
  r.width = std::min(r.width, std::max<std::uint32_t>(area.width, 1));
  r.height = std::min(r.height, std::max<std::uint32_t>(area.height, 1));
  return move_inside(r, area);
}

void Host::set_window_rect(DesktopRect r) {
  if (r == window_) return;
  const bool size_changed = r.width != window_.width || r.height != window_.height;
  // Must come before the two calls below, which compare the surfaces with window_.
  window_ = r;
  // Runs before update_surface_wake, which spares the home surface from being blanked and so needs
  // the new one.
  choose_home_surface();
  update_surface_wake();
  bool scale_changed = false;
  if (home_exists() && std::abs(surfaces_[home_].scale_factor - scale_) > 1e-6) {
    // Unlike adopt_home_scale, this takes the scale without resizing, so the size the caller gave
    // stands.
    scale_ = surfaces_[home_].scale_factor;
    scale_changed = true;
  }
  // A plain move keeps viewport and buffers; neither is rebuilt and the application is not told.
  if (!size_changed && !scale_changed) {
    full_redraw_ = true;
    // The window moved: the region that takes input moves with it.
    if (home_exists()) update_input_region(home_);
    return;
  }
  recompute_viewport();
  reallocate_frame();
  full_redraw_ = true;
  viewport_changed();
  if (home_exists()) update_input_region(home_);
}

void Host::update_surface_wake() {
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    SurfaceEntry& s = surfaces_[i];
    // Compares each surface with the window and switches it between blank and in use; sharing just
    // an edge does not count as meeting.
    const bool meets = !overlap(window_, s.rect()).empty();
    if (meets && s.blank) {
      host_log_info(base::format("VIMRA-MON: surface {} WAKES (window=({},{}) {}x{} \u2229 surface={})", i,
                                 window_.x, window_.y, window_.width, window_.height, s.rect()));
      s.blank = false;
      s.woke = true;
      // Asks for at least 8 further home redraws, which redraw_requested counts down one per
      // frame.
      extra_redraws_ = std::max<std::uint8_t>(extra_redraws_, 8);
      update_input_region(i);
    } else if (!meets && !s.blank && i != home_) {
      host_log_info(base::format("VIMRA-MON: surface {} EVACUATES (window left it)", i));
      // The cleared pixels are presented before the surface is marked blank, so the window's last
      // image does not remain there.
      std::fill(s.pixels.begin(), s.pixels.end(), 0);
      present(s);
      s.blank = true;
      update_input_region(i);
    }
  }
}

// Picks the surface with the largest overlap, starting from the current home. A window split 200
// to 200 stays where it is, and 199 to 201 moves it over. If it overlaps none, home is unchanged.
// The scale is left to the callers.
void Host::choose_home_surface() {
  std::size_t best = home_;
  std::uint64_t best_area = home_exists() ? overlap(window_, surfaces_[home_].rect()).area() : 0;
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    const std::uint64_t a = overlap(window_, surfaces_[i].rect()).area();
    if (a > best_area) {
      best = i;
      best_area = a;
    }
  }
  if (best != home_ && best < surfaces_.size()) {
    host_log_info(base::format("VIMRA-MON: home {} \u2192 {} (window=({},{}) {}x{})", home_, best, window_.x,
                               window_.y, window_.width, window_.height));
    home_ = best;
    full_redraw_ = true;
  }
}

void Host::update_input_region(std::size_t i) {
  SurfaceEntry& s = surfaces_[i];
  // The region reaches past the window by a margin that grows with the zoom. With a harmonic of
  // 100 and zoom 1, 100 / 32 rounds up to 4, half of that is a margin of 2, and a 300 wide window
  // takes input over 304.
  const float unit = std::ceil(viewport_.harmonic * viewport_.zoom / 32.0f);
  const std::int64_t m = static_cast<std::int64_t>(std::ceil(unit / 2.0f));
  const DesktopRect grown{clamp_i32(window_.x - m), clamp_i32(window_.y - m),
                          static_cast<std::uint32_t>(std::min<std::int64_t>(window_.width + 2 * m, UINT32_MAX)),
                          static_cast<std::uint32_t>(std::min<std::int64_t>(window_.height + 2 * m, UINT32_MAX))};
  const Span o = overlap(grown, s.rect());
  InputRegion region;
  if (o.empty()) {
    region = {0, clamp_i32(std::max<std::int64_t>(window_.y - m, s.origin_y) - s.origin_y), 0, 0};
  } else {
    // The shell gets the region relative to the surface's own origin, cut to what lies on the
    // surface.
    region = {clamp_i32(o.x0 - s.origin_x), clamp_i32(o.y0 - s.origin_y), clamp_i32(o.x1 - o.x0),
              clamp_i32(o.y1 - o.y0)};
  }
  // An unchanged region is not sent again, which makes this cheap to call after any step that
  // might have moved something.
  if (region == s.input_region) return;
  if (o.empty() && i == home_ && !s.blank) {
    host_log_warn(base::format(
        "VIMRA-MON: EMPTY input region on live home surface {} \u2014 window={} surface origin=({},{}) "
        "size={}x{}; clicks will pass thru",
        i, window_, s.origin_x, s.origin_y, s.width, s.height));
  }
  s.input_region = region;
  s.window->set_input_region(region.x, region.y, region.width, region.height);
}

std::vector<std::size_t> Host::surfaces_overlapping_window() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    if (!overlap(window_, surfaces_[i].rect()).empty()) out.push_back(i);
  }
  return out;
}

// Returns the first monitor holding the point, or else the one whose centre is nearest, which
// helps when a window's centre falls in a gap. With no monitors the result equals
// monitors_.size(), so callers must check it.
std::size_t Host::monitor_index_at(std::int32_t x, std::int32_t y) const {
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    if (contains(monitors_[i].rect, x, y)) return i;
  }
  std::size_t best = monitors_.size();
  std::uint64_t best_d = std::numeric_limits<std::uint64_t>::max();
  for (std::size_t i = 0; i < monitors_.size(); ++i) {
    const DesktopRect& r = monitors_[i].rect;
    const auto dx = static_cast<std::uint64_t>(std::abs(r.x + static_cast<std::int64_t>(r.width / 2) - x));
    const auto dy = static_cast<std::uint64_t>(std::abs(r.y + static_cast<std::int64_t>(r.height / 2) - y));
    const std::uint64_t d = dx * dx + dy * dy;
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

MonitorEntry Host::monitor_at_point(std::int32_t x, std::int32_t y) const {
  const std::size_t i = monitor_index_at(x, y);
  if (i < monitors_.size()) return monitors_[i];
  return {{0, 0, 1, 1}, {0, 0, 1, 1}, "default"};
}

// Carries out what the application answered to an event. The value holds a code and, for some
// codes, an edge or a monitor offset. Codes without a case, as well as a missing home surface, do
// nothing.
void Host::apply_request(HostRequest r) {
  if (!home_exists()) return;
  SurfaceEntry& home = surfaces_[home_];
  switch (request_code(r)) {
    case request::kBeginMove:
      if (maximised_) break;
      // This only arms the move; cursor_moved starts it after a whole pixel of motion, measured
      // from the positions saved here.
      move_armed_ = true;
      move_pointer_x_ = paint::trunc_i32(pointer_x_);
      move_pointer_y_ = paint::trunc_i32(pointer_y_);
      move_window_x_ = window_.x;
      move_window_y_ = window_.y;
      break;
    case request::kBeginResize:
      resizing_ = true;
      resize_edge_ = request_edge(r);
      // apply_resize_drag computes every step from this rectangle, so it must be the one in force
      // as the drag begins.
      resize_start_ = window_;
      resize_pointer_x_ = paint::trunc_i32(pointer_x_);
      resize_pointer_y_ = paint::trunc_i32(pointer_y_);
      break;
    case request::kClose:
      if (app_.on_close()) {
        home.window->set_visible(false);
      } else {
        quit();
      }
      break;
    case request::kMaximise: {
      const DesktopRect c = centre_point(window_);
      const MonitorEntry m = monitor_at_point(c.x, c.y);
      if (m.rect.width < 2 || m.rect.height < 2) break;
      if (maximised_) {
        maximised_ = false;
        // The old rectangle goes through the fit again, because surfaces may have changed while
        // the window was maximised.
        set_window_rect(fit_rect_to_surfaces(restore_));
      } else {
        maximised_ = true;
        // Saved before set_window_rect overwrites window_.
        restore_ = window_;
        set_window_rect(m.placement_target());
      }
      break;
    }
    case request::kMinimise:
      host_log_info("VIMRA: minimize requested");
      home.window->minimize();
      break;
    case request::kShowLogged:
      host_log_info(base::format("VIMRA: ShowWindow \u2014 surfacing (home ready={})", home.ready));
      full_redraw_ = true;
      [[fallthrough]];
    case request::kShow:
      for (SurfaceEntry& s : surfaces_) s.window->set_visible(true);
      // Turning topmost on and off again raises the window without keeping it above the others.
      home.window->set_topmost(true);
      home.window->set_topmost(false);
      home.window->request_redraw();
      break;
    case request::kMoveToMonitor: {
      if (monitors_.size() < 2) break;
      const DesktopRect c = centre_point(window_);
      const std::int64_t n = static_cast<std::int64_t>(monitors_.size());
      const std::int64_t from = static_cast<std::int64_t>(monitor_index_at(c.x, c.y));
      // Wraps both ways, since the remainder of a negative number is negative: from monitor 0 of 3
      // with offset -1 it is -1, plus 3 gives 2.
      const std::int64_t t = ((from + request_monitor_offset(r)) % n + n) % n;
      const DesktopRect target = monitors_[static_cast<std::size_t>(t)].placement_target();
      host_log_info(base::format("VIMRA-MON: move window to monitor {}/{} rect={}", t, n, target));
      // The window fills the target but does not count as maximised, so it can still be dragged.
      maximised_ = false;
      set_window_rect(target);
      break;
    }
    default:
      break;
  }
}

}  // namespace vimra::host
