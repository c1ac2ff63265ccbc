// The wheel branch, the scroll step it shares with the tick's fling, the fling
// tracker, the re-anchoring on a zoom and the zoom's commit.

#include "qorvat/ui/qorvat_app/driver/wheel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "logging/log.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/ui/qorvat_app/input/viewer_input.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/numeric.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using vimra::paint::round_sat;
using vimra::paint::trunc_sat;

constexpr std::int32_t kLinePixels = 8;

// Nearest integer, halves away from zero, saturating.
std::int64_t nearest(double v) noexcept {
  // NaN would pass both range tests below and reach a cast that is undefined for it.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  // The bound is the largest double below 2^63, so whatever passes both tests fits the cast.
  if (r >= 9.2233720368547748e18) return std::numeric_limits<std::int64_t>::max();
  if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(r);
}

// Distance outside [0, max], zero inside it: with max 500, an offset of -20 gives 20 and 530 gives
// 30.
double overscroll(double p, double max) noexcept {
  if (p < 0.0) return -p;
  if (p > max) return p - max;
  return 0.0;
}

// The compose box takes the wheel while the pointer is over it or a drag on it runs.
bool compose_takes(const QorvatApp& app) {
  if (!app.screen.is(ScreenTag::conversation) || !app.compose_box) return false;
  const host::HitId id = app.compose_box->hit_id();
  // Without this test a box that has no hit id would match a pointer that is over nothing.
  if (id == host::kNoHit) return false;
  return app.hovered_hit == id || (app.dragging_widget && app.pressed_hit == id);
}

// A positive amount lowers the offset, towards the start of the text. A box whose text fits is
// left alone.
void scroll_compose(QorvatApp& app, std::int64_t amount, bool pixels) {
  vimra::widgets::MultiTextBox& box = *app.compose_box;
  const float max = box.max_scroll();
  if (!(max > 0.0f)) return;
  const double d = pixels ? -static_cast<double>(amount) : -static_cast<double>(kLinePixels) * static_cast<double>(amount);
  const float before = box.scroll;
  box.scroll = static_cast<float>(std::clamp(static_cast<double>(before) + d, 0.0, static_cast<double>(max)));
  // Moves of 0.01 or less, such as a push against either end, do not mark the text stale.
  if (std::abs(box.scroll - before) > 0.01f) box.text_stale = true;
  const bool dragging = app.dragging_widget && app.pressed_hit == box.hit_id();
  app.compose_drag_scroll = dragging ? static_cast<std::int32_t>(std::clamp<std::int64_t>(nearest(d), INT32_MIN, INT32_MAX)) : 0;
  app.needs_redraw = true;
}

// The pointer picks the pane: the left third scrolls settings_scroll_a, the rest
// settings_scroll_b. The offset is not clamped; past either end the rubber factor merely shortens
// the step.
void scroll_panes(QorvatApp& app, const host::HostCtx& ctx, double amount, double unit) {
  const bool right = ctx.pointer_x >= static_cast<float>(ctx.viewport.width) / 3.0f;
  float& offset = right ? app.settings_scroll_b : app.settings_scroll_a;
  const float max = right ? app.settings_scroll_b_max : app.settings_scroll_a_max;
  offset -= static_cast<float>(rubber_factor(overscroll(offset, max), unit) * amount);
}

// The collapsing header's three hide amounts follow a vertical move of d.
void move_header(QorvatApp& app, const host::HostCtx& ctx, double d) {
  // The limits are rebuilt from the current viewport on each call, so they follow a resize or
  // zoom. base is the harmonic mean of width and height over 32, times zoom, and k the harmonic
  // mean of base and h / 11; the tests on the sums avoid dividing by zero.
  const double w = ctx.viewport.width, h = ctx.viewport.height, zoom = ctx.viewport.zoom;
  const double base = w + h > 0 ? (2.0 * w * h / (w + h)) / 32.0 * zoom : 0.0;
  const double k = h / 11.0 + base > 0 ? 2.0 * (h / 11.0) * base / (h / 11.0 + base) : 0.0;
  const double u = host::layout_unit_px(ctx.viewport.harmonic, ctx.viewport.zoom);
  const double t = std::max(0.06 * h + k, 2.5 * k + u);
  const double c = t + 0.5 * k, b = t - k;
  double r = 0;
  if (app.chrome) {
    const double strip = host::title_strip_bottom(*app.chrome);
    r = std::max(strip + std::max(0.1 * strip, 2.0) + 1.0, 0.0);
  }
  auto& hide = app.header_hide;
  const std::array<double, 3> limit = {r, b, c};
  // Hiding: each amount grows by d up to its own limit, and the smallest distance left to a limit
  // becomes header_reveal. With limits 40, 60, 90 and amounts 0, 10, 40, a d of 20 gives 20, 30,
  // 60 and a reveal of 20.
  if (d > 0) {
    double reveal = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < 3; ++i) {
      hide[i] = static_cast<float>(std::min(static_cast<double>(hide[i]) + d, limit[i]));
      reveal = std::min(reveal, limit[i] - hide[i]);
    }
    app.header_reveal = static_cast<float>(std::max(reveal, 0.0));
  } else if (d < 0) {
    // Revealing: one shared reveal grows by -d, at most to c, and each amount drops to its limit
    // less that reveal. From 40, 60, 90 fully hidden, a d of -50 gives 0, 10, 40. The inner min
    // keeps an amount from rising on this path.
    const double reveal = std::min(std::min(static_cast<double>(app.header_reveal), c) - d, c);
    app.header_reveal = static_cast<float>(reveal);
    for (std::size_t i = 0; i < 3; ++i) {
      hide[i] = static_cast<float>(std::min(static_cast<double>(hide[i]), std::max(limit[i] - reveal, 0.0)));
    }
  }
}

// The open conversation's rows and header; true when a blit ended the work.
bool scroll_conversation(QorvatApp& app, const host::HostCtx& ctx, std::int64_t amount, bool pixels, double unit) {
  // The caller has checked that open_view is not null. This offset counts from the bottom of the
  // conversation, so a positive amount raises it, the reverse of the Ready list.
  ConversationView& view = *open_view(app);
  const double old = view.scroll;
  const double a = pixels ? static_cast<double>(amount) : static_cast<double>(kLinePixels) * static_cast<double>(amount);
  const double next = old + rubber_factor(std::max(-old, 0.0), unit) * a;
  view.scroll = static_cast<float>(next);
  const double max = app.conversation_scroll_max;
  // With no known scroll range the new offset stays stored, but neither the header nor a blit
  // follows.
  if (!(max > 0)) return false;
  // The blit distance is the difference of rounded positions, not the rounded step, so fractions
  // do not drift: 10.4 to 10.8 moves one pixel, and 10.8 to 11.2 then moves none.
  const std::int64_t n_old = nearest(old), n_new = nearest(next);
  const auto inside = [max](std::int64_t v) { return v >= 0 && static_cast<double>(v) <= max; };
  const bool blit = inside(n_old) && inside(n_new);
  const double d = pixels ? -static_cast<double>(amount) : -static_cast<double>(kLinePixels) * static_cast<double>(amount);
  move_header(app, ctx, d);
  const float v = app.header_hide[2];
  // Copying rows is enough only while the header stands where it was last applied; a header that
  // moved needs a repaint. Both ends of the move must also lie within the range, since overscroll
  // is not blitted.
  if (blit && std::abs(v - app.header_hide_applied) <= 0.01f) {
    app.pending_scroll = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(app.pending_scroll) + (n_new - n_old), INT32_MIN, INT32_MAX));
    if (d != 0) app.header_hide_applied = v;
    return true;
  }
  // Taking over the header amount here lets the next step blit again once the header has come to
  // rest at a limit.
  if (d != 0 || std::abs(v - app.header_hide_applied) > 0.01f) {
    app.header_hide_applied = v;
    app.needs_redraw = true;
  }
  return false;
}

// The Ready list; true when a blit ended the work.
bool scroll_ready(QorvatApp& app, std::int64_t amount, double unit) {
  // This offset counts from the top, so the pixel move is old - next. At 100 an amount of 24 gives
  // 76 and adds 24 to pending_scroll, which shifts the rows down.
  const std::int64_t old = app.ready_scroll;
  const auto max = static_cast<double>(std::max<std::int64_t>(app.ready_scroll_max, 0));
  const double r = rubber_factor(overscroll(static_cast<double>(old), max), unit);
  const std::int64_t next = nearest(static_cast<double>(old) - r * static_cast<double>(amount));
  app.ready_scroll = next;
  const auto inside = [max](std::int64_t v) { return v >= 0 && static_cast<double>(v) <= max; };
  // The offset is already stored, so an overscrolled step still counts; it just has to be painted
  // in full.
  if (!inside(old) || !inside(next)) return false;
  app.pending_scroll = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(static_cast<std::int64_t>(app.pending_scroll) + (old - next), INT32_MIN, INT32_MAX));
  return true;
}

// Pixel deltas that come while the pointer is held or a widget is dragged are gathered as fling
// input. Other wheel input drops the running fling and its history, but leaves wheel_frames and
// wheel_magnitude for fling_on_press to clear.
void feed_fling(QorvatApp& app, std::int64_t amount, bool pixels) {
  if (pixels && (app.pointer_held || app.dragging_widget)) {
    const auto a = static_cast<std::int32_t>(std::clamp<std::int64_t>(amount, INT32_MIN / 2, INT32_MAX / 2));
    app.wheel_feed = true;
    app.wheel_accumulated = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(app.wheel_accumulated) + a, INT32_MIN, INT32_MAX));
    app.wheel_frames = app.wheel_frames == INT32_MAX ? INT32_MAX : app.wheel_frames + 1;
    // The magnitude sums absolute values, so a move of 30 and back leaves wheel_accumulated at 0
    // but adds 60 here.
    app.wheel_magnitude = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(app.wheel_magnitude) + std::abs(static_cast<std::int64_t>(a)), INT32_MAX));
    return;
  }
  app.wheel_feed = false;
  app.wheel_steps = 0;
  app.wheel_history = {};
  app.wheel_accumulated = 0;
}

// Widening first keeps INT32_MIN from overflowing in abs.
std::int64_t magnitude(std::int32_t v) { return std::abs(static_cast<std::int64_t>(v)); }

}  // namespace

// The screens that scroll by the two pane offsets; scroll_by and rescale_for_zoom both rely on
// this one list.
bool on_panes(const Screen& s) noexcept {
  return s.is(ScreenTag::settings) || s.is(ScreenTag::contact_panel) || s.is(ScreenTag::molecule_panel);
}

// Resistance past an end: 1 with no overscroll, falling with the square as it grows. With unit
// 100, an overscroll of 100 gives 0.25, so 40 pixels of wheel move the content 10. A unit that is
// zero, negative or NaN turns the resistance off.
double rubber_factor(double over, double unit) noexcept {
  if (!(unit > 0.0)) return 1.0;
  const double r = unit / (over + unit);
  return r * r;
}

// One scroll step, from the wheel or from the tick. kTaken means that the compose box or a drag
// kept it; a step that reached the screen's own content returns kNotTaken.
host::HostRequest scroll_by(QorvatApp& app, host::HostCtx& ctx, std::int64_t amount, bool pixels, bool from_tick) {
  // This comes before the drag test, which would otherwise swallow the wheel during a drag on the
  // compose box itself.
  if (compose_takes(app)) {
    scroll_compose(app, amount, pixels);
    ask_redraw(ctx);
    return kTaken;
  }
  if (app.dragging_widget && app.pressed_hit != host::kNoHit) return kTaken;
  const double unit = static_cast<double>(ctx.viewport.height) * 0.125;
  bool blitted = false;
  if (on_panes(app.screen)) {
    scroll_panes(app, ctx, static_cast<double>(amount), unit);
  } else if (app.screen.is(ScreenTag::conversation) && open_view(app) != nullptr) {
    blitted = scroll_conversation(app, ctx, amount, pixels, unit);
  } else if (app.screen.is(ScreenTag::ready)) {
    blitted = scroll_ready(app, amount, unit);
  } else {
    app.generic_scroll += amount;
  }
  // A blitted step must leave the planes unmarked: frame_damage gives up the blit for a whole
  // repaint once one is dirty.
  if (!blitted) mark_app_planes_dirty(app);
  // The tick's own steps stay out of the tracker, or a running fling would reset itself through
  // feed_fling.
  if (!from_tick) feed_fling(app, amount, pixels);
  ask_redraw(ctx);
  return kNotTaken;
}

// Overlays are asked from the top down: a call not set aside, the text viewer, then the image
// viewer. Each keeps the event, so the screen beneath does not scroll.
host::HostRequest on_wheel(QorvatApp& app, const host::chrome_event::Wheel& wheel, host::HostCtx& ctx) {
  if (app.call && !app.call_overlay_set_aside) return kTaken;
  if (std::optional<TextViewer>& text = app.conversation_screen.text_viewer) {
    const float k = wheel.pixel_delta ? 1.0f : 24.0f;
    text->scroll_y = std::max(text->scroll_y - k * wheel.dy, 0.0f);
    text->scroll_x = std::max(text->scroll_x - k * wheel.dx, 0.0f);
    // std::max passes a NaN first argument through, and an infinite delta survives it too, so both
    // are reset here.
    if (!std::isfinite(text->scroll_y)) text->scroll_y = 0;
    if (!std::isfinite(text->scroll_x)) text->scroll_x = 0;
    app.needs_redraw = true;
    ask_redraw(ctx);
    return kTaken;
  }
  if (app.image_viewer_open) {
    app.needs_redraw = true;
    ask_redraw(ctx);
    return kTaken;
  }
  // Deltas are cut towards zero, so a dy of 0.6 becomes 0 and the event ends below as not taken.
  const std::int64_t steps = trunc_sat<std::int64_t>(wheel.dy);
  // The range is tested before the multiplication, since signed overflow would be undefined;
  // outside it the amount saturates with the sign of steps.
  const std::int64_t amount = wheel.pixel_delta ? steps : (steps > INT64_MAX / kLinePixels || steps < INT64_MIN / kLinePixels)
                                                              ? (steps < 0 ? INT64_MIN : INT64_MAX)
                                                              : steps * kLinePixels;
  if (amount == 0) return kNotTaken;
  return scroll_by(app, ctx, amount, wheel.pixel_delta, false);
}

// A press stops a running fling and starts the tracker from nothing. The redraw test has to read
// wheel_steps before it is cleared.
void fling_on_press(QorvatApp& app) {
  if (app.wheel_steps != 0) app.needs_redraw = true;
  app.wheel_feed = false;
  app.wheel_steps = 0;
  app.wheel_history = {};
  app.wheel_accumulated = 0;
  app.wheel_frames = 0;
  app.wheel_magnitude = 0;
}

// Chooses the fling speed when the pointer is let go. Without pixel movement since the press there
// is no fling to start.
void fling_on_release(QorvatApp& app) {
  app.wheel_feed = false;
  if (app.wheel_magnitude <= 0) return;
  const auto& h = app.wheel_history;
  // With an empty first slot, the speed is the strongest of the first non-zero entry and the two
  // after it, a tie going to the later one. A history starting 0, 5, -9, 9 gives 9. With a filled
  // first slot wheel_steps stays as it is.
  if (h[0] == 0) {
    std::size_t first = 1;
    while (first < h.size() && h[first] == 0) ++first;
    if (first < h.size()) {
      std::int32_t v = h[first];
      for (std::size_t i = first + 1; i < std::min(first + 3, h.size()); ++i) {
        if (magnitude(h[i]) >= magnitude(v)) v = h[i];
      }
      app.wheel_steps = v;
    }
  }
  if (app.wheel_steps == 0) app.needs_redraw = true;
}

// Moves the offsets so that the content under the anchor stays there when the zoom changes by
// ratio.
void QorvatApp::rescale_for_zoom(host::HostCtx& ctx, float ratio, float anchor_x, float anchor_y) {
  needs_redraw = true;
  ask_redraw(ctx);
  if (image_viewer_open) {
    // The viewer's zoom follows the window's, about the same anchor.
    std::optional<ImageViewer>& viewer = conversation_screen.image_viewer;
    if (viewer && !viewer->loading && viewer->has_image && ratio > 0 && std::isfinite(ratio)) {
      zoom_view_at(*viewer, ratio, anchor_x, anchor_y);
    }
    return;
  }
  // The anchor's place in the content is offset + y; it scales by t, and y is taken off again. An
  // offset of 200 with y 100 and ratio 1.5 gives 1.5 * 300 - 100 = 350.
  const double t = ratio, y = anchor_y;
  if (on_panes(screen)) {
    for (float* offset : {&settings_scroll_a, &settings_scroll_b}) {
      *offset = static_cast<float>(std::max(t * (static_cast<double>(*offset) + y) - y, 0.0));
    }
  } else if (screen.is(ScreenTag::ready)) {
    ready_scroll = nearest(std::max(t * (static_cast<double>(ready_scroll) + y) - y, 0.0));
  } else if (screen.is(ScreenTag::conversation)) {
    if (ConversationView* view = open_view(*this)) {
      // The conversation scrolls from the bottom, so its anchor is measured from the lower edge
      // instead.
      const double below = static_cast<double>(ctx.viewport.height) - y;
      view->scroll = static_cast<float>(std::max(t * (static_cast<double>(view->scroll) + below) - below, 0.0));
    }
  }
}

host::HostRequest commit_zoom(QorvatApp& app, host::HostCtx& ctx) {
  // The write waits until control and super are both up, so a run of zoom steps with the key held
  // is stored once, at its last value.
  if (ctx.control || ctx.super_key || !app.zoom_dirty) return kNotTaken;
  app.zoom_dirty = false;
  const float z = ctx.viewport.zoom;
  // A failed write counts as false and is neither logged nor persisted; the flag is already
  // cleared, so it is not tried again until zoom_dirty is set anew.
  if (write_device_setting(app, settings_key::display_zoom, qxd::QxdType::f5(z)).value_or(false)) {
    logging::info("SETTINGS: display.zoom = {} (device-local)", {logging::LogValue::of_float(z)});
    persist_settings(app);
  }
  if (app.chrome && app.app_plane_a < app.chrome->planes.size()) app.chrome->planes[app.app_plane_a].dirty = true;
  ask_redraw(ctx);
  return kNotTaken;
}

}  // namespace qorvat::ui
