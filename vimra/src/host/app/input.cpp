// The host's input routing: keys and their zoom chords, pointer motion with
// moving and hovering, the wheel, the left button's clicks and drags, resize
// drags, zooming, and the events forwarded to the application.

#include <algorithm>
#include <cmath>

#include "host/app/host_log.hpp"
#include "vimra/host/app.hpp"
#include "vimra/paint/numeric.hpp"

namespace vimra::host {
namespace {

// Whether `text` is exactly one UTF-8 encoded character.
bool one_character(const std::optional<std::string>& text) {
  if (!text || text->empty()) return false;
  const auto lead = static_cast<unsigned char>((*text)[0]);
  // The lead byte tells how long the character must be. "ab" starts with an ASCII byte, so length
  // is 1 while the size is 2, and it is refused.
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return text->size() == length;
}

std::uint32_t size_from(float v) noexcept {
  // Written as a negated test so that NaN also gives 0.
  if (!(v > 0)) return 0;
  // The limit is the largest float below 2^32; converting anything greater to 32 bits would be
  // undefined, so it saturates.
  return v > 4294967040.0f ? 4294967295u : static_cast<std::uint32_t>(v);
}

}  // namespace

// An event the application does not convert counts as handled. The request that comes back may
// start a drag, change the window or quit, so callers must expect host state to differ afterwards.
void Host::forward_chrome_event(const WindowEvent& event) {
  if (!can_call_app()) return;
  HostCtx ctx = make_ctx();
  std::optional<ChromeEvent> converted = app_.convert_window_event(event, ctx);
  apply_request(converted ? app_.on_chrome_event(*converted, ctx) : request::kHandled);
}

HitId Host::hit_at_pointer() const {
  const std::int32_t x = paint::trunc_i32(pointer_x_ - static_cast<float>(window_.x));
  const std::int32_t y = paint::trunc_i32(pointer_y_ - static_cast<float>(window_.y));
  // Only the left and top sides are tested here; positions past the right or bottom go to the
  // chrome's own lookup.
  if (x < 0 || y < 0 || !app_.chrome) return kNoHit;
  return app_.chrome->hit_at(static_cast<float>(x), static_cast<float>(y));
}

void Host::dispatch_click(HitId id) {
  if (!can_call_app()) return;
  HostCtx ctx = make_ctx();
  apply_request(app_.dispatch_action(id, ctx.modifiers(), ctx));
}

void Host::keyboard_input(const WindowEvent& event, const KeyEvent& key) {
  const bool command = (modifiers_ & (kShellControl | kShellSuper)) != 0;
  // Zoom chords act on the press and are not forwarded; the matching release still reaches the
  // application.
  if (command && !key.released && one_character(key.text)) {
    const std::string& c = *key.text;
    // The equals sign counts as plus, so the chord works without Shift where both share a key.
    if (c == "+" || c == "=") return zoom_by(1, 1.0f);
    if (c == "-") return zoom_by(1, -1.0f);
    if (c == "0") return zoom_by(0);
  }
  forward_chrome_event(event);
}

void Host::cursor_moved(std::size_t i, const WindowEvent& event, double px, double py) {
  const SurfaceEntry& s = surfaces_[i];
  // Surface pixels to desktop position: origin 100, pixel 50 and ratio 2 give 125.
  pointer_x_ = static_cast<float>(s.origin_x + px / s.ratio);
  pointer_y_ = static_cast<float>(s.origin_y + py / s.ratio);
  // Only the pointer position is recorded; redraw_requested works out the new rectangle.
  if (resizing_) {
    request_home_redraw();
    return;
  }
  if (move_armed_) {
    const std::int32_t dx = paint::trunc_i32(pointer_x_) - move_pointer_x_;
    const std::int32_t dy = paint::trunc_i32(pointer_y_) - move_pointer_y_;
    // Until the pointer has gone a whole pixel from where the move was armed, the press can still
    // become a click. Once moving_ is set, coming back to the start does not end the drag.
    if (!moving_ && dx == 0 && dy == 0) {
      const HitId hit = hit_at_pointer();
      if (pressed_id_ != kNoHit && pressed_id_ != hit) {
        pressed_id_ = kNoHit;
        request_home_redraw();
      }
      return;
    }
    moving_ = true;
    // Forgetting the pressed element keeps the release after a drag from counting as a click.
    pressed_id_ = kNoHit;
    // Computed from the saved start, not added up per event, so no error builds up: armed at
    // pointer 300 with the window at 100, a pointer at 340 puts the window at 140.
    window_.x = move_window_x_ + dx;
    window_.y = move_window_y_ + dy;
    choose_home_surface();
    request_home_redraw();
    return;
  }
  const HitId hit = hit_at_pointer();
  // Leaving the pressed element cancels the click for good; returning to it does not bring it
  // back.
  if (pressed_id_ != kNoHit && pressed_id_ != hit) {
    pressed_id_ = kNoHit;
    request_home_redraw();
  }
  if (!can_call_app()) return;
  HostCtx ctx = make_ctx();
  const std::optional<ChromeEvent> converted = app_.convert_window_event(event, ctx);
  const HostRequest r = converted ? app_.on_chrome_event(*converted, ctx) : request::kHandled;
  const CursorCode cursor = app_.cursor_at(ctx, ctx.pointer_x, ctx.pointer_y);
  Window& home = *surfaces_[home_].window;
  if (cursor == kCursorHidden) {
    home.set_cursor_visible(false);
  } else {
    home.set_cursor_visible(true);
    // Codes above 6 are treated as 6 before the cast.
    home.set_cursor(static_cast<CursorIcon>(std::min<CursorCode>(cursor, 6)));
  }
  apply_request(r);
}

void Host::mouse_wheel(const WindowEvent& event, const window_event::MouseWheel& wheel) {
  if ((modifiers_ & (kShellControl | kShellSuper)) == 0) {
    forward_chrome_event(event);
    full_redraw_ = true;
    request_home_redraw();
    return;
  }
  const float dy = static_cast<float>(wheel.dy);
  // Pixel deltas are turned into steps by the viewport's harmonic: 20 pixels at a harmonic of 128
  // make 20 / 2 = 10 steps.
  const float step = wheel.pixel_delta ? dy / (viewport_.harmonic * (1.0f / 64.0f)) : dy;
  // With no vertical movement there is nothing to zoom, so the event goes to the application.
  if (step != 0.0f) {
    zoom_by(1, step);
  } else {
    forward_chrome_event(event);
  }
}

void Host::mouse_input(const WindowEvent& event, const window_event::MouseInput& input) {
  if (input.button != MouseButton::left) return forward_chrome_event(event);
  if (input.pressed) {
    // Recorded before forwarding, so the application sees the pressed element in its context.
    pressed_id_ = hit_at_pointer();
    forward_chrome_event(event);
    request_home_redraw();
    return;
  }
  const HitId hit = hit_at_pointer();
  const bool click = pressed_id_ != kNoHit && pressed_id_ == hit;
  pressed_id_ = kNoHit;
  // Kept aside because the flags are cleared before the geometry report needs them.
  const bool was_resizing = resizing_;
  const bool was_moving = moving_;
  if (resizing_) {
    resizing_ = false;
    resize_edge_ = ResizeZone::none;
    // During the drag the home surface may have changed while the old scale stayed in force; the
    // new scale is taken over only now.
    choose_home_surface();
    adopt_home_scale();
  }
  if (move_armed_) {
    move_armed_ = false;
    if (moving_) {
      moving_ = false;
      full_redraw_ = true;
      choose_home_surface();
      adopt_home_scale();
      // The region that takes input follows the window to where it was dropped.
      if (home_exists()) update_input_region(home_);
    }
    request_home_redraw();
  }
  // The saved size is what resized() returns to, so a maximised size must not replace it. The
  // report follows the scale change and thus gives the final rectangle.
  if (!maximised_ && (was_moving || was_resizing)) {
    saved_w_ = window_.width;
    saved_h_ = window_.height;
    app_.on_window_geometry(window_.x, window_.y, window_.width, window_.height);
  }
  if (click) dispatch_click(hit);
  // The click may have closed the application.
  if (exited_) return;
  forward_chrome_event(event);
  request_home_redraw();
}

// Mode 0 resets the zoom to 1; any other mode multiplies it by a factor derived from the step.
void Host::zoom_by(int mode, float step) {
  const float old_zoom = viewport_.zoom;
  const float factor = mode == 0 ? 1.0f : wheel_zoom_factor(step);
  const float w = static_cast<float>(viewport_.width);
  const float h = static_cast<float>(viewport_.height);
  float ax = pointer_x_ - static_cast<float>(window_.x);
  float ay = pointer_y_ - static_cast<float>(window_.y);
  // The zoom is anchored at the pointer, or at the centre when the pointer is outside: (400, 300)
  // for an 800x600 viewport. The negation also catches NaN.
  if (!(ax >= 0 && ax < w && ay >= 0 && ay < h)) {
    ax = w * 0.5f;
    ay = h * 0.5f;
  }
  // With the image viewer open the factor goes to the application and the window's own zoom stays
  // as it is. A reset is not diverted.
  if (mode != 0 && app_.image_viewer_open) {
    if (factor != 1.0f && can_call_app()) {
      HostCtx ctx = make_ctx();
      app_.rescale_for_zoom(ctx, factor, ax, ay);
    }
    request_home_redraw();
    return;
  }
  const float new_zoom = mode == 0 ? 1.0f : paint::clamp_f32(old_zoom * factor, kMinZoom, kMaxZoom);
  viewport_.zoom = new_zoom;
  full_redraw_ = true;
  if (can_call_app()) {
    HostCtx ctx = make_ctx();
    // Uses the ratio really reached, not the requested factor. At the zoom limit it is 1 and
    // nothing is rescaled, yet on_viewport_changed still runs.
    if (new_zoom / old_zoom != 1.0f) app_.rescale_for_zoom(ctx, new_zoom / old_zoom, ax, ay);
    app_.on_viewport_changed(ctx);
  }
  request_home_redraw();
}

void Host::apply_resize_drag() {
  const float dx = static_cast<float>(paint::trunc_i32(pointer_x_) - resize_pointer_x_);
  const float dy = static_cast<float>(paint::trunc_i32(pointer_y_) - resize_pointer_y_);
  const DesktopRect s = resize_start_;
  const float w0 = static_cast<float>(s.width);
  const float h0 = static_cast<float>(s.height);
  // Codes 1 to 4 are top, bottom, left and right; 5 to 8 are the corners top left, top right,
  // bottom left and bottom right. Anything else leaves the window alone.
  const auto edge = static_cast<std::uint8_t>(resize_edge_);
  // Which sides move: the left or the right, the top or the bottom.
  const bool left = edge == 3 || edge == 5 || edge == 7;
  const bool right = edge == 4 || edge == 6 || edge == 8;
  const bool top = edge == 1 || edge == 5 || edge == 6;
  const bool bottom = edge == 2 || edge == 7 || edge == 8;
  if (edge == 0 || edge > 8) return;
  DesktopRect r = s;
  // Measured from the rectangle at the start of the drag, with a floor of 128 each way.
  if (left) r.width = size_from(std::max(128.0f, w0 - dx));
  if (right) r.width = size_from(std::max(128.0f, w0 + dx));
  if (top) r.height = size_from(std::max(128.0f, h0 - dy));
  if (bottom) r.height = size_from(std::max(128.0f, h0 + dy));
  // Uses the width after the floor, so the right edge stays put. From x 50 and width 400, dragging
  // the left edge by 350 gives width 128 and x 322, and the right edge is still 450.
  if (left) r.x = static_cast<std::int32_t>(s.x + static_cast<std::int64_t>(s.width) - r.width);
  if (top) r.y = static_cast<std::int32_t>(s.y + static_cast<std::int64_t>(s.height) - r.height);
  if (r == window_) return;
  // With the size unchanged, the viewport and buffers remain valid.
  if (r.width == window_.width && r.height == window_.height) {
    window_.x = r.x;
    window_.y = r.y;
    choose_home_surface();
    return;
  }
  // A real change of size ends the maximised state.
  maximised_ = false;
  window_ = r;
  choose_home_surface();
  recompute_viewport();
  reallocate_frame();
  full_redraw_ = true;
  viewport_changed();
  if (home_exists()) update_input_region(home_);
}

}  // namespace vimra::host
