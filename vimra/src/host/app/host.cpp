// The host's event handling: opening the window, the window events it keeps for
// itself, user events, the pass's end, closing and quitting.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/fatal.hpp"
#include "host/app/host_log.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/numeric.hpp"
#include "vimra/text/renderer.hpp"

namespace vimra::host {

// Takes shell events one at a time through handle_event, which opens the first surface on Resumed,
// routes window events by window id, and ends each pass in about_to_wait. State is shared across
// the handlers: the surfaces with the home index, the window rectangle in desktop coordinates, the
// viewport derived from it, and the drag and modifier flags. Calls into the application get a
// HostCtx freshly built by make_ctx, and the request codes they return go to apply_request. When
// the window's size changes, the rectangle must be set first, then the viewport recomputed, then
// the frame reallocated.
Modifiers HostCtx::modifiers() const noexcept {
  return (shift ? kShift : 0) | (control ? kControl : 0) | (alt ? kAlt : 0) |
         (super_key ? kSuper : 0);
}

// A work area under 2 pixels in either direction counts as unusable, and the monitor's full
// rectangle is used instead.
DesktopRect MonitorEntry::placement_target() const noexcept {
  return work_area.width >= 2 && work_area.height >= 2 ? work_area : rect;
}

Host::Host(Application& app, base::Clock& clock, ExitProcess exit_process)
    : app_(app), clock_(clock), exit_process_(std::move(exit_process)) {}

Host::~Host() = default;

void Host::handle_event(ActiveLoop& loop, const ShellEvent& event) {
  // After a quit the process is gone; a test's exit seam returns, and then
  // nothing more happens.
  if (exited_) return;
  // Stored before any dispatch because quit() can be reached from deep inside a handler and hands
  // *loop_ to the exit function.
  loop_ = &loop;
  if (std::holds_alternative<Resumed>(event)) {
    open(loop);
  } else if (const auto* w = std::get_if<WindowEvent>(&event)) {
    window_event(*w);
  } else if (const auto* u = std::get_if<UserEvent>(&event)) {
    user_event(*u);
  } else if (std::holds_alternative<AboutToWait>(event)) {
    about_to_wait(loop);
  } else if (std::holds_alternative<QuitRequested>(event)) {
    app_.on_terminate();
    quit();
  } else if (std::holds_alternative<DisplaysChanged>(event)) {
    read_monitors(loop);
  }
  // New events, device events, suspend, loop exit and memory warnings: nothing.
}

void Host::quit() {
  // Set before the exit function runs, since that function may return; handle_event, mouse_input
  // and about_to_wait test the flag to stop early.
  exited_ = true;
  exit_process_(*loop_);
}

// Rebuilds the list from scratch in the order the loop reports. That order matters: the front
// entry serves the first placement in resized(), and kMoveToMonitor steps through the indices.
void Host::read_monitors(ActiveLoop& loop) {
  monitors_.clear();
  std::string list;
  for (const DisplayInfo& d : loop.displays()) {
    monitors_.push_back({d.usable, d.bounds, d.name});
    if (!list.empty()) list += ", ";
    list += base::format("{} {} work {}", d.name, d.bounds, d.usable);
  }
  host_log_info(base::format("VIMRA-MON: {} monitor(s): {}", monitors_.size(), list));
}

void Host::open(ActiveLoop& loop) {
  // A repeated Resumed finds a surface already there and must not open a second window or run init
  // again.
  if (!surfaces_.empty()) return;
  read_monitors(loop);

  WindowAttributes attrs;
  attrs.title = "Qorvat";
  attrs.x = 0;
  attrs.y = 0;
  attrs.size = {1, 1};
  attrs.transparent = true;
  attrs.decorations = false;
  attrs.resizable = false;
  attrs.visible = !app_.start_hidden;
  auto made = loop.create_window(attrs);
  if (!made) base::fatal("failed to open window");
  std::shared_ptr<Window> window = std::move(*made);
  window->set_outer_position(0, 0);

  // The shell sizes a surface itself (as a window server does); the surface
  // starts out where the shell put it.
  const DesktopRect raw = window->bounds();
  SurfaceEntry s;
  s.window = window;
  s.origin_x = raw.x;
  s.origin_y = raw.y;
  // At least one pixel each way, so the buffer below is never empty.
  s.width = std::max<std::uint32_t>(raw.width, 1);
  s.height = std::max<std::uint32_t>(raw.height, 1);
  // Needs origin and size in place already, because rect() is built from them.
  s.work_area = s.rect();
  s.pixels.assign(static_cast<std::size_t>(s.width) * s.height, 0);
  s.presenter = {s.width, s.height, false};
  const std::string name = monitors_.empty() ? std::string("none") : monitors_.front().name;
  host_log_info(base::format(
      "VIMRA-MON: surface for {} anchor={} raw_pos=({},{}) raw_size={}x{} scale={} \u2192 origin=({},{}) "
      "size={}x{} ratio={} work_area={}",
      name, true, raw.x, raw.y, raw.width, raw.height, s.scale_factor, s.origin_x, s.origin_y,
      s.width, s.height, s.ratio, s.work_area));
  surfaces_.push_back(std::move(s));
  // Home index and scale are set before make_ctx and update_input_region, which read the home
  // surface. Taking over the scale here also keeps adopt_home_scale from resizing the window at
  // its next call.
  home_ = 0;
  scale_ = surfaces_[0].scale_factor;

  // First placement: a quarter of the work area's smaller side wide and half of
  // it high, centred.
  const DesktopRect area = surfaces_[0].work_area;
  // On a 1920x1080 area at the origin the smaller side is 1080, so the window is 270 wide and 540
  // high and lands at (825, 270).
  const std::uint32_t side = std::min(area.width, area.height);
  const std::uint32_t w = std::min(area.width, std::max<std::uint32_t>(1, side / 4));
  const std::uint32_t h = std::min(area.height, std::max<std::uint32_t>(1, side / 2));
  const std::int64_t x = area.x + (static_cast<std::int64_t>(area.width) - w) / 2;
  const std::int64_t y = area.y + (static_cast<std::int64_t>(area.height) - h) / 2;
  window_ = {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h};
  viewport_ = Viewport::of(w, h, 1.0f);

  if (!text_) text_ = std::make_unique<text::TextRenderer>();
  // Sizes the buffers from viewport_, so it has to come after the viewport is set and before init
  // gets a context holding the mask plane.
  reallocate_frame();

  base::ensure(text_ != nullptr, "text renderer initialized");
  HostCtx ctx = make_ctx();
  app_.init(ctx);

  // Surfaces become ready only once init has run.
  for (std::size_t i = 0; i < surfaces_.size(); ++i) {
    surfaces_[i].ready = true;
    update_input_region(i);
  }
  request_home_redraw();
}

// The entry takes over the window. The surface is not marked ready here.
void Host::add_surface(std::unique_ptr<Window> window, DesktopRect rect, double scale_factor) {
  SurfaceEntry s;
  s.window = std::move(window);
  s.origin_x = rect.x;
  s.origin_y = rect.y;
  s.width = std::max<std::uint32_t>(rect.width, 1);
  s.height = std::max<std::uint32_t>(rect.height, 1);
  s.work_area = s.rect();
  s.scale_factor = scale_factor;
  // A one-pixel placeholder; resized() gives the buffer its real size.
  s.pixels.assign(1, 0);
  s.presenter = {s.width, s.height, false};
  surfaces_.push_back(std::move(s));
}

// Builds a snapshot of the host's state for one call into the application. It goes stale when the
// viewport, window or pointer changes, so callers make a new one after such a change. Without a
// home surface the window pointer and offsets keep their defaults.
HostCtx Host::make_ctx() {
  HostCtx ctx;
  ctx.viewport = viewport_;
  ctx.clip = {0, 0, viewport_.width, viewport_.height};
  ctx.mask_plane = mask_plane_;
  if (home_exists()) {
    ctx.window = surfaces_[home_].window.get();
    ctx.offset_x = window_.x - surfaces_[home_].origin_x;
    ctx.offset_y = window_.y - surfaces_[home_].origin_y;
  }
  ctx.text = text_.get();
  ctx.damage = &damage_;
  // From desktop to window coordinates: a pointer at 500 with the window at 470 gives 30.
  ctx.pointer_x = pointer_x_ - static_cast<float>(window_.x);
  ctx.pointer_y = pointer_y_ - static_cast<float>(window_.y);
  ctx.pressed_id = pressed_id_;
  ctx.shift = (modifiers_ & kShellShift) != 0;
  ctx.control = (modifiers_ & kShellControl) != 0;
  ctx.alt = (modifiers_ & kShellAlt) != 0;
  ctx.super_key = (modifiers_ & kShellSuper) != 0;
  ctx.maximised = maximised_;
  return ctx;
}

void Host::request_home_redraw() {
  if (home_exists()) surfaces_[home_].window->request_redraw();
}

// Takes the size from window_ and carries the current zoom over.
void Host::recompute_viewport() { viewport_ = Viewport::of(window_.width, window_.height, viewport_.zoom); }

void Host::reallocate_frame() {
  auto n = paint::checked_mul(viewport_.width, viewport_.height);
  // The pixel count may fit while its size in bytes does not, so both are checked before
  // allocating.
  if (!n || *n > SIZE_MAX / sizeof(std::uint32_t)) base::fatal("frame allocation: size overflows");
  framebuffer_.assign(static_cast<std::size_t>(*n), 0);
  mask_plane_.assign(static_cast<std::size_t>(*n), 255);
}

void Host::viewport_changed() {
  if (!can_call_app()) return;
  HostCtx ctx = make_ctx();
  app_.on_viewport_changed(ctx);
}

void Host::window_event(const WindowEvent& event) {
  std::size_t i = 0;
  while (i < surfaces_.size() && surfaces_[i].window->id() != event.window) ++i;
  // Events for a window that is not in the list are dropped.
  if (i == surfaces_.size()) return;
  namespace we = window_event;
  // Kinds without a branch of their own go to the application unchanged. Resizes, scale changes,
  // close and redraw requests are handled by the host and not forwarded.
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, we::Resized>) {
          resized(i, e.width, e.height);
        } else if constexpr (std::is_same_v<E, we::Moved>) {
          moved(i, e.x, e.y);
        } else if constexpr (std::is_same_v<E, we::CloseRequested>) {
          close_requested();
        } else if constexpr (std::is_same_v<E, we::Focused>) {
          focused(i, event, e.focused);
        } else if constexpr (std::is_same_v<E, we::KeyboardInput>) {
          keyboard_input(event, e.key);
        } else if constexpr (std::is_same_v<E, we::ModifiersChanged>) {
          // Stored before forwarding, so the context already carries the new modifiers.
          modifiers_ = e.bits;
          forward_chrome_event(event);
        } else if constexpr (std::is_same_v<E, we::CursorMoved>) {
          cursor_moved(i, event, e.x, e.y);
        } else if constexpr (std::is_same_v<E, we::MouseWheel>) {
          mouse_wheel(event, e);
        } else if constexpr (std::is_same_v<E, we::MouseInput>) {
          mouse_input(event, e);
        } else if constexpr (std::is_same_v<E, we::ScaleFactorChanged>) {
          scale_factor_changed(i, e.scale);
        } else if constexpr (std::is_same_v<E, we::RedrawRequested>) {
          redraw_requested(i);
        } else {
          forward_chrome_event(event);
        }
      },
      event.event);
}

void Host::moved(std::size_t i, std::int32_t x, std::int32_t y) {
  // The shell placed the surface: its origin follows, so the pointer and the
  // window rectangle keep meaning desktop positions.
  SurfaceEntry& s = surfaces_[i];
  if (s.origin_x != x || s.origin_y != y) {
    s.origin_x = x;
    s.origin_y = y;
    // Work area and input region both depend on the origin, so they are renewed with it.
    s.work_area = s.rect();
    update_input_region(i);
  }
  forward_chrome_event(WindowEvent{s.window->id(), window_event::Moved{x, y}});
}

void Host::close_requested() {
  // True from on_close means the application lives on hidden; false ends the process.
  if (app_.on_close()) {
    for (SurfaceEntry& s : surfaces_) s.window->set_visible(false);
  } else {
    quit();
  }
}

void Host::focused(std::size_t i, const WindowEvent& event, bool f) {
  surfaces_[i].focused = f;
  const bool any = std::any_of(surfaces_.begin(), surfaces_.end(), [](const auto& s) { return s.focused; });
  // The application hears only changes of the combined state. If surface B gains focus before A
  // reports its loss, the state stays true and on_focus is not called.
  if (any != any_focused_) {
    any_focused_ = any;
    app_.on_focus(any);
  }
  if (!f && resizing_) {
    resizing_ = false;
    resize_edge_ = ResizeZone::none;
  }
  // Cleared on gain and loss alike. A Control key let go while another window had focus would
  // otherwise still turn a plus key into a zoom.
  modifiers_ = 0;
  full_redraw_ = true;
  forward_chrome_event(event);
  request_home_redraw();
}

void Host::redraw_requested(std::size_t i) {
  // Other surfaces just show the pixels they already hold; composing starts from the home surface.
  if (i != home_) {
    present(surfaces_[i]);
    return;
  }
  // Dragged within one surface, the presented frame is only rotated.
  if (moving_) {
    const std::optional<std::size_t> before = rect_on_one_surface(last_redrawn_);
    if (before && before == rect_on_one_surface(window_)) {
      shift_window();
      return;
    }
    full_redraw_ = true;
  }
  // The drag is applied here and not per pointer event, so several motions between two frames cost
  // one reallocation. It and the pending requests precede redraw() so the frame shows the new
  // geometry.
  if (resizing_) apply_resize_drag();
  apply_app_requests();
  redraw();
  if (extra_redraws_ > 0) {
    --extra_redraws_;
    request_home_redraw();
  }
}

void Host::scale_factor_changed(std::size_t i, double scale) {
  surfaces_[i].scale_factor = scale;
  // For another surface the value is only stored; adopt_home_scale reads it once that surface is
  // home.
  if (i == home_) adopt_home_scale();
}

void Host::user_event(UserEvent value) {
  if (!can_call_app()) return;
  // Values from kShowEvent upward bring the window up.
  if (value >= kShowEvent) {
    app_.on_surfaced();
    app_.needs_redraw = true;
    apply_request(request::kShowLogged);
  } else {
    apply_request(request::kHandled);
  }
}

void Host::about_to_wait(ActiveLoop& loop) {
  apply_app_requests();
  if (exited_) return;
  if (can_call_app()) {
    HostCtx ctx = make_ctx();
    if (app_.tick(ctx)) request_home_redraw();
  }
  const std::optional<base::Clock::Monotonic> wake = app_.next_wake();
  if (!wake) return;
  const base::Clock::Monotonic now = clock_.monotonic_now();
  // An overdue wake is pushed 16 ms ahead of now, which keeps the loop from spinning: due at 1000
  // ms and seen at 1005, it waits until 1021.
  loop.wait_until(*wake <= now ? now + std::chrono::milliseconds(16) : *wake);
}

}  // namespace vimra::host
