// One frame: the application repaints the part of the framebuffer that
// changed (or all of it when the frame is forced), once more per foreign scale
// factor, and every surface the window overlaps gets that part composed into
// its backing at the window's place, the shadow around it on full
// recompositions, and is presented.

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "host_log.hpp"
#include "vimra/host/app.hpp"
#include "vimra/host/debug_switches.hpp"
#include "vimra/host/frame_overlays.hpp"
#include "vimra/host/highlights.hpp"
#include "vimra/paint/finalize.hpp"
#include "vimra/paint/paint_stats.hpp"
#include "vimra/paint/shadow.hpp"

namespace vimra::host {
namespace {

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3, and pins results outside the
// 32-bit range to its ends. NaN has to be caught first, because it would pass through the clamp
// and its cast to an integer is undefined.
std::int32_t nearest_i32(double v) noexcept {
  if (!(v == v)) return 0;
  const double r = std::round(v);
  return static_cast<std::int32_t>(std::clamp(r, -2147483648.0, 2147483647.0));
}

// A region edge scaled into a backing and moved by its blit origin.
std::size_t scaled_edge(std::size_t e, double ratio, std::int32_t origin) noexcept {
  // The sum is taken in 64 bits so that a large edge plus the origin cannot overflow. An edge that
  // lands left of or above the backing becomes 0: edge 100 at ratio 1.5 with origin -200 gives 150
  // - 200 = -50, hence 0.
  const std::int64_t v = std::int64_t{nearest_i32(static_cast<double>(e) * ratio)} + origin;
  return static_cast<std::size_t>(std::max<std::int64_t>(0, v));
}

bool same_scale(double a, double b) noexcept { return std::fabs(a - b) < 0.000001; }

float seconds_between(base::Clock::Monotonic a, base::Clock::Monotonic b) noexcept {
  // A clock that has not advanced gives 0 rather than a negative duration.
  if (b <= a) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count();
  return static_cast<float>(ns / 1'000'000'000) + static_cast<float>(ns % 1'000'000'000) / 1e9f;
}

float damage_fraction(const paint::PixelRect& r, std::size_t pixels) noexcept {
  // An empty framebuffer would divide by zero, so it counts as no damage.
  if (pixels == 0 || r.empty()) return 0;
  return static_cast<float>(static_cast<double>(r.width()) * static_cast<double>(r.height()) /
                            static_cast<double>(pixels));
}

// Clears a backing of width bw except the rectangle [x0, x1) × [y0, y1) (clamped
// to it), which the caller overwrites whole.
void clear_around(std::span<std::uint32_t> pixels, std::size_t bw, std::int64_t x0, std::int64_t y0,
                  std::int64_t x1, std::int64_t y1) {
  // The height is derived from the buffer, so bw must not be zero and the buffer must hold whole
  // rows. The caller floors both backing sizes at 1.
  const std::int64_t W = static_cast<std::int64_t>(bw), H = static_cast<std::int64_t>(pixels.size() / bw);
  // Each far edge is clamped with its near edge as the lower bound, so a rectangle lying off the
  // backing collapses to nothing instead of yielding a negative run. With W = 100, columns -50 to
  // -10 become 0 to 0.
  x0 = std::clamp<std::int64_t>(x0, 0, W), x1 = std::clamp<std::int64_t>(x1, x0, W);
  y0 = std::clamp<std::int64_t>(y0, 0, H), y1 = std::clamp<std::int64_t>(y1, y0, H);
  // With no column to keep, moving both row edges to H makes the first clear cover the whole
  // backing, and the loop and the last clear then do nothing.
  if (x0 == x1) y0 = y1 = H;
  auto clear = [&](std::int64_t from, std::int64_t to) {
    std::fill(pixels.begin() + from, pixels.begin() + to, 0u);
  };
  clear(0, y0 * W);
  for (std::int64_t y = y0; y < y1; ++y) {
    clear(y * W, y * W + x0);
    clear(y * W + x1, (y + 1) * W);
  }
  clear(y1 * W, H * W);
}

// Capping the edge at INT32_MAX lets callers add a 32-bit origin in 64-bit arithmetic without
// overflow.
std::int64_t edge_of(std::size_t e) noexcept { return static_cast<std::int64_t>(std::min<std::size_t>(e, INT32_MAX)); }

// The rectangles a partial frame changed in a backing, clamped to it.
struct ChangedRects {
  // The four slots match what a partial frame can add: the composed rectangle, the scrolled
  // region, the highlights and the strip. A fifth source would need a larger array, since add
  // drops whatever does not fit.
  std::int64_t width, height;
  std::array<FrameRect, 4> rects{};
  std::size_t count = 0;

  void add(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    x0 = std::clamp<std::int64_t>(x0, 0, width), x1 = std::clamp<std::int64_t>(x1, x0, width);
    y0 = std::clamp<std::int64_t>(y0, 0, height), y1 = std::clamp<std::int64_t>(y1, y0, height);
    // Rectangles that clamp to nothing take no slot, so parts of the window hanging off this
    // surface are not reported.
    if (x0 == x1 || y0 == y1 || count == rects.size()) return;
    rects[count++] = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
                      static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
  }
  std::span<const FrameRect> span() const { return {rects.data(), count}; }
};

}  // namespace

// Returns false only when the window refuses the pixels. A backing whose pixel count differs from
// the presenter's is skipped and still returns true, with shows_backing cleared so that the next
// successful present sends the whole backing.
bool Host::present(SurfaceEntry& s, std::optional<std::span<const FrameRect>> damage) {
  const std::uint64_t n = static_cast<std::uint64_t>(s.presenter.width) * s.presenter.height;
  if (n != s.pixels.size()) {
    s.shows_backing = false;
    return true;  // the presenter catches up with a resize later
  }
  s.presenter.sized = true;
  const WindowSize size{static_cast<int>(s.presenter.width), static_cast<int>(s.presenter.height)};
  // Sending damage alone is right only while the window still shows the previous state of this
  // backing. After a refusal, a resize, an outlined frame or a shifted frame it does not, so the
  // full pixels go out even when the caller supplied rectangles.
  const auto shown = damage && s.shows_backing ? s.window->present_damage(s.pixels, size, *damage)
                                               : s.window->present(s.pixels, size);
  s.shows_backing = shown.has_value();
  if (shown) {
    present_refused_ = false;
    return true;
  }
  frame_refused(shown.error());
  return false;
}

// The damage outline lives only in the presented pixels: a copy of the backing
// carries it, and the window no longer shows the backing as it stands.
void Host::present_outlined(SurfaceEntry& s, const BackingView& view, const paint::PixelRect& rect) {
  if (std::uint64_t{s.presenter.width} * s.presenter.height != s.pixels.size()) {
    s.shows_backing = false;
    return;
  }
  s.presenter.sized = true;
  // The copy keeps the outline out of s.pixels, which later partial frames scroll and compose
  // onto. Drawn into the backing itself, old outlines would pile up there.
  outlined_.assign(s.pixels.begin(), s.pixels.end());
  outline_rect({outlined_, view.width, view.ox, view.oy}, rect);
  const auto shown = s.window->present(
      outlined_, {static_cast<int>(s.presenter.width), static_cast<int>(s.presenter.height)});
  s.shows_backing = false;
  if (shown)
    present_refused_ = false;
  else
    frame_refused(shown.error());
}

// A surface refused for a frame (a resize in flight, a hidden window): the
// frame is dropped and the next one recomposes everything.
void Host::frame_refused(const std::string& why) {
  // Only the first refusal in a row is logged. A successful present clears present_refused_ and so
  // arms the warning again.
  if (!present_refused_) host_log_warn(base::format("frame dropped: the surface refused it ({})", why));
  present_refused_ = true;
  full_redraw_ = true;
}

bool Host::forced_by_switches() {
  // These values are compared with those of the previous call, and a change is stored at once, so
  // each change forces exactly one frame.
  const std::array<std::uint8_t, 4> now{
      static_cast<std::uint8_t>(debug_on(DebugSwitch::hitmask)), debug_switch(DebugSwitch::show_alpha),
      static_cast<std::uint8_t>(debug_on(DebugSwitch::fps_strip)),
      static_cast<std::uint8_t>(debug_on(DebugSwitch::opaque_tint))};
  if (now == switch_memory_) return false;
  switch_memory_ = now;
  return true;
}

void Host::redraw() {
  if (!home_exists() || !surfaces_[home_].ready) return;
  // Holding a shared pointer keeps the home window alive until the frame ends, even if its surface
  // entry lets go of it meanwhile.
  const std::shared_ptr<Window> home_window = surfaces_[home_].window;
  update_surface_wake();
  const std::size_t w = viewport_.width;
  const std::size_t h = viewport_.height;
  if (framebuffer_.size() != w * h) framebuffer_.assign(w * h, 0);
  if (mask_plane_.size() != w * h) mask_plane_.assign(w * h, 255);
  damage_ = {};

  // Forced frames repaint and recompose everything; others take the damage the
  // application reports, after its scroll blit.
  const bool switches_changed = forced_by_switches();
  // forced_by_switches has already run into its own variable. Called here behind the ||, it could
  // be skipped while full_redraw_ is set, and the switch change would then force a second frame
  // later.
  const bool forced = switches_changed || full_redraw_;
  paint::PixelRect frame;
  std::optional<ScrollRequest> scroll;
  if (forced) {
    // Cleared before anything is presented, because a refusal further down sets it again through
    // frame_refused. Clearing it at the end would lose that request.
    full_redraw_ = false;
    std::fill(highlight_memory_.begin(), highlight_memory_.end(), 0);
    frame = {0, 0, w, h};
  } else {
    frame = app_.frame_damage(viewport_.width, viewport_.height);
    if (app_.scroll_request) {
      scroll = *app_.scroll_request;
      // The old pixels move before the damaged rectangle is cleared and repainted. In the opposite
      // order the blit would drag freshly cleared or painted pixels along.
      paint::scroll_pixels(framebuffer_, w, h, scroll->region.min_x, scroll->region.min_y,
                           scroll->region.max_x, scroll->region.max_y, scroll->dy);
    }
  }

  // Dividing by at least 1 keeps a zero-width viewport from dividing by zero.
  const std::size_t rows = framebuffer_.size() / std::max<std::size_t>(w, 1);
  // The reported damage may reach past the framebuffer, so both ends are limited here. The part
  // inside is zeroed so that the application paints onto transparent pixels instead of blending
  // over the previous frame.
  if (!frame.empty() && frame.min_x < w && frame.min_y < rows) {
    const std::size_t x1 = std::min(frame.max_x, w), y1 = std::min(frame.max_y, rows);
    for (std::size_t y = frame.min_y; y < y1; ++y)
      std::fill(framebuffer_.begin() + static_cast<std::ptrdiff_t>(y * w + frame.min_x),
                framebuffer_.begin() + static_cast<std::ptrdiff_t>(y * w + x1), 0u);
  }

  float app_secs = 0;
  HostCtx home_ctx = make_ctx();
  home_ctx.clip = frame;
  // Without a text renderer the application is not run, and the cleared pixels are composed as
  // they are.
  if (text_) {
    const auto start = clock_.monotonic_now();
    app_.render(framebuffer_, home_ctx);
    app_secs = seconds_between(start, clock_.monotonic_now());
  }

  // The application once more for every other scale factor among the surfaces.
  const std::vector<std::size_t> overlapped = surfaces_overlapping_window();
  const double home_scale = surfaces_[home_].scale_factor;
  std::vector<double> foreign;
  // Collects each differing scale once. With the home surface at 1 and others at 2, 2 and 1.5,
  // foreign becomes {2, 1.5}, which means two extra renders.
  for (std::size_t i : overlapped) {
    const double s = surfaces_[i].scale_factor;
    if (same_scale(s, home_scale)) continue;
    if (std::none_of(foreign.begin(), foreign.end(), [&](double f) { return same_scale(f, s); }))
      foreign.push_back(s);
  }
  // Drops the buffers of scales the window no longer touches. The others stay, so their pixel
  // storage is reused from frame to frame.
  std::erase_if(scale_renders_, [&](const ScaleRender& r) {
    return std::none_of(foreign.begin(), foreign.end(), [&](double f) { return same_scale(f, r.scale); });
  });
  for (double s : foreign) {
    auto it = std::find_if(scale_renders_.begin(), scale_renders_.end(),
                           [&](const ScaleRender& r) { return same_scale(r.scale, s); });
    if (it == scale_renders_.end()) {
      scale_renders_.push_back({});
      scale_renders_.back().scale = s;
      it = scale_renders_.end() - 1;
    }
    // The zoom grows by the ratio of the two scales: home 1, foreign 2 and zoom 1.5 give a zoom of
    // 3 for this render.
    it->viewport = Viewport::of(window_.width, window_.height, static_cast<float>(s / home_scale) * viewport_.zoom);
    const std::uint32_t sw = it->viewport.width, sh = it->viewport.height;
    const std::size_t n = std::size_t{sw} * sh;
    if (it->pixels.size() == n)
      std::fill(it->pixels.begin(), it->pixels.end(), 0u);
    else
      it->pixels.assign(n, 0);
    // The mask is handed to the application through the context, so it starts every frame at full
    // coverage rather than with the last frame's cuts.
    it->mask.assign(n, 255);
    if (!text_) continue;
    HostCtx ctx = make_ctx();
    ctx.viewport = it->viewport;
    // Foreign renders are painted whole, because the frame's damage is measured in home pixels and
    // does not apply to this viewport.
    ctx.clip = {0, 0, sw, sh};
    ctx.mask_plane = it->mask;
    ctx.offset_x = window_.x;
    ctx.offset_y = window_.y;
    // The application is told of the foreign viewport before it renders for it. The call after the
    // loop hands it the home context again, without which it would go on working with the last
    // foreign viewport.
    app_.on_viewport_changed(ctx);
    app_.render(it->pixels, ctx);
  }
  if (!foreign.empty() && text_) app_.on_viewport_changed(home_ctx);

  const paint::CompositeModes base_modes{
      .hitmask = debug_on(DebugSwitch::hitmask),
      .show_alpha = debug_switch(DebugSwitch::show_alpha),
      .skip_premult = debug_on(DebugSwitch::skip_premult),
      .maximised = maximised_,
      .opaque_tint = debug_on(DebugSwitch::opaque_tint),
  };
  float fill_secs = 0, finalize_secs = 0, shadow_secs = 0;
  for (std::size_t i : overlapped) {
    SurfaceEntry& s = surfaces_[i];
    paint::CompositeSource source{framebuffer_, mask_plane_, w, h, frame};
    const Viewport* vp = &viewport_;
    // The home render is composed from the damaged rectangle unless the frame is forced. A surface
    // of another scale switches below to its own render, which was painted whole and so needs a
    // full composition.
    bool full = forced;
    if (!same_scale(s.scale_factor, home_scale)) {
      auto it = std::find_if(scale_renders_.begin(), scale_renders_.end(),
                             [&](const ScaleRender& r) { return same_scale(r.scale, s.scale_factor); });
      if (it != scale_renders_.end()) {
        source = {it->pixels, it->mask, it->viewport.width, it->viewport.height,
                  {0, 0, it->viewport.width, it->viewport.height}};
        vp = &it->viewport;
        full = true;
      }
    }
    const double ratio = s.ratio;
    // At least one pixel each way, even for a tiny surface, which keeps bw usable as a divisor.
    const std::uint32_t bw = static_cast<std::uint32_t>(std::max(1, nearest_i32(s.width * ratio)));
    const std::uint32_t bh = static_cast<std::uint32_t>(std::max(1, nearest_i32(s.height * ratio)));
    // Where the window's corner falls in this backing, negative when the window starts on a
    // neighbour. A window at x 1900 over a surface starting at 1920 with ratio 2 gives (1900 -
    // 1920) * 2 = -40.
    const std::int32_t ox = nearest_i32((window_.x - s.origin_x) * ratio);
    const std::int32_t oy = nearest_i32((window_.y - s.origin_y) * ratio);
    const std::int32_t pw = nearest_i32(window_.width * ratio);
    const std::int32_t ph = nearest_i32(window_.height * ratio);
    // The flag is consumed here, so only the first composition after a wake is treated as whole.
    const bool woke = std::exchange(s.woke, false);
    if (woke) {
      host_log_info(base::format(
          "VIMRA-MON: surface {} first composite after wake: blit_origin=({},{}) win_px={}x{} backing={}x{} ratio={}",
          i, ox, oy, pw, ph, bw, bh, ratio));
    }
    const bool whole = full || woke;

    auto t0 = clock_.monotonic_now();
    // With an unchanged size this keeps the previous composition, which a partial frame builds on.
    s.pixels.resize(std::size_t{bw} * bh, 0);
    // A full composite of the whole source overwrites every pixel it places.
    const paint::PixelRect& sr = source.rect;
    if (full && sr.min_x == 0 && sr.min_y == 0 && sr.max_x >= source.width && sr.max_y >= source.height)
      clear_around(s.pixels, bw, ox, oy, std::int64_t{ox} + static_cast<std::int64_t>(source.width),
                   std::int64_t{oy} + static_cast<std::int64_t>(source.height));
    else if (whole)
      std::fill(s.pixels.begin(), s.pixels.end(), 0u);
    auto t1 = clock_.monotonic_now();
    fill_secs += seconds_between(t0, t1);

    // Repeats the framebuffer's scroll inside the backing. Whole frames skip it because they have
    // just been cleared and are composed afresh.
    if (scroll && !whole) {
      paint::scroll_pixels(s.pixels, bw, bh, scaled_edge(scroll->region.min_x, ratio, ox),
                           scaled_edge(scroll->region.min_y, ratio, oy),
                           scaled_edge(scroll->region.max_x, ratio, ox),
                           scaled_edge(scroll->region.max_y, ratio, oy), nearest_i32(scroll->dy * ratio));
    }

    // What this frame does not recompose fades a step.
    if (debug_on(DebugSwitch::screen_decay) && !whole) decay_pixels(s.pixels);

    t0 = clock_.monotonic_now();
    paint::composite(source, ox, oy, s.pixels, bw, whole, base_modes);
    t1 = clock_.monotonic_now();
    finalize_secs += seconds_between(t0, t1);

    // The shadow is drawn only after the surroundings have been cleared. A partial frame leaves
    // the earlier shadow standing, and drawing it again would blend it over itself.
    if (!base_modes.hitmask && whole && !maximised_) {
      paint::draw_window_shadow(s.pixels, bw, {ox, oy, pw, ph}, vp->harmonic, vp->zoom, any_focused_);
      shadow_secs += seconds_between(t1, clock_.monotonic_now());
    }

    // Highlights and the strip belong to the home scale's canvas.
    const BackingView view{s.pixels, bw, ox, oy};
    // Both stay empty on surfaces of another scale, so they add no changed rectangle there.
    paint::PixelRect highlighted, strip;
    if (same_scale(s.scale_factor, home_scale)) {
      app_.highlight_tables(viewport_.width, viewport_.height, highlight_tables_);
      highlighted = apply_highlights(framebuffer_, app_.chrome ? &*app_.chrome : nullptr, view, highlight_tables_,
                                     highlight_memory_);
      if (debug_on(DebugSwitch::fps_strip)) {
        draw_stats_strip(strip_, text_.get(), stats_, w, h, view);
        const std::size_t top = stats_strip_top(h);
        strip = {0, top, w, top + kStripHeight};
      }
    }

    // A new backing size resets the presenter entry and clears shows_backing, so the next present
    // cannot send only rectangles of a buffer the window has not seen.
    if (s.presenter.width != bw || s.presenter.height != bh) {
      s.presenter = {bw, bh, false};
      s.shows_backing = false;
    }
    if (debug_on(DebugSwitch::damage_outline)) {
      present_outlined(s, view, sr);
      continue;
    }
    // Decay alters pixels all over the backing, so the changed rectangles would understate the
    // frame.
    if (whole || debug_on(DebugSwitch::screen_decay)) {
      present(s);
      continue;
    }
    // A partial frame changed the composed frame rectangle and the scrolled region.
    ChangedRects changed{bw, bh};
    if (!sr.empty())
      changed.add(edge_of(sr.min_x) + ox, edge_of(sr.min_y) + oy, edge_of(sr.max_x) + ox, edge_of(sr.max_y) + oy);
    if (scroll) {
      const paint::PixelRect& g = scroll->region;
      changed.add(edge_of(scaled_edge(g.min_x, ratio, ox)), edge_of(scaled_edge(g.min_y, ratio, oy)),
                  edge_of(scaled_edge(g.max_x, ratio, ox)), edge_of(scaled_edge(g.max_y, ratio, oy)));
    }
    for (const paint::PixelRect& r : {highlighted, strip}) {
      if (!r.empty())
        changed.add(edge_of(r.min_x) + ox, edge_of(r.min_y) + oy, edge_of(r.max_x) + ox, edge_of(r.max_y) + oy);
    }
    present(s, changed.span());
  }
  // The backings are now composed at this position. shift_window measures its movement from here
  // and starts with no rotation.
  last_redrawn_ = window_;
  shift_px_ = shift_py_ = 0;

  const float fraction = damage_fraction(frame, framebuffer_.size());
  ++stats_.frames;
  stats_.damage = fraction;
  // Timings are taken only from frames that painted something, so idle frames do not overwrite the
  // last useful figures.
  if (paint::take_paint_count() != 0) {
    ++stats_.painted_frames;
    stats_.app_secs = app_secs;
    stats_.fill_secs = fill_secs;
    stats_.finalize_secs = finalize_secs;
    stats_.shadow_secs = shadow_secs;
    stats_.painted_damage = fraction;
  }
}

// Returns the first surface that holds the rectangle entirely, or nothing when it straddles an
// edge. The sums are 64-bit so that positions near the 32-bit limit do not wrap. On a surface from
// 0 to 1920, x 1900 with width 20 fits and width 21 does not.
std::optional<std::size_t> Host::rect_on_one_surface(DesktopRect r) const {
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    const SurfaceEntry& s = surfaces_[i];
    const std::int64_t x0 = s.origin_x, y0 = s.origin_y;
    if (r.x >= x0 && r.y >= y0 && std::int64_t{r.x} + r.width <= x0 + s.width &&
        std::int64_t{r.y} + r.height <= y0 + s.height)
      return i;
  }
  return std::nullopt;
}

// Follows a window move without running the application: a copy of the home backing is rotated and
// presented. It does nothing when the position equals the one last handled.
void Host::shift_window() {
  if ((window_.x == last_redrawn_.x && window_.y == last_redrawn_.y) || !home_exists()) return;
  SurfaceEntry& s = surfaces_[home_];
  const double ratio = s.ratio;
  // Must stay the same formula as in redraw, since the backing's size is checked against it below.
  const std::uint32_t bw = static_cast<std::uint32_t>(std::max(1, nearest_i32(s.width * ratio)));
  const std::uint32_t bh = static_cast<std::uint32_t>(std::max(1, nearest_i32(s.height * ratio)));
  const double dx = static_cast<double>(window_.x) - last_redrawn_.x;
  const double dy = static_cast<double>(window_.y) - last_redrawn_.y;
  shift_px_ = (shift_px_ + nearest_i32(dx * ratio)) % bw;
  shift_py_ = (shift_py_ + nearest_i32(dy * ratio)) % bh;
  last_redrawn_ = window_;
  // The presenter shows the last composition rotated by every shift since.
  if (s.pixels.size() != std::size_t{bw} * bh) {
    // The backing does not match the surface's present size, so there is nothing usable to rotate
    // and the next redraw composes everything.
    full_redraw_ = true;
    return;
  }
  // The rotation works on a copy and starts from the unrotated backing each time. That is why it
  // takes the accumulated shift: moves of 10 and then 5 pixels rotate by 15 the second time.
  shifted_.assign(s.pixels.begin(), s.pixels.end());
  paint::rotate_pixels(shifted_, bw, bh, shift_px_, shift_py_);
  const std::uint64_t n = static_cast<std::uint64_t>(s.presenter.width) * s.presenter.height;
  // The window shows the rotated frame, not the backing, from here on.
  s.shows_backing = false;
  if (n == shifted_.size()) {
    const auto shown = s.window->present(shifted_, {static_cast<int>(bw), static_cast<int>(bh)});
    if (shown)
      present_refused_ = false;
    else
      frame_refused(shown.error());
  }
  update_input_region(home_);
}

}  // namespace vimra::host
