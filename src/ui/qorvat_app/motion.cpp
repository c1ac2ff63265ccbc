// Everything that moves on screen without new input, advanced once a tick.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qorvat/ui/qorvat_app/driver/wheel.hpp"
#include "qorvat/ui/qorvat_app/settings/relabel.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "vimra/paint/numeric.hpp"

namespace qorvat::ui {
namespace {

namespace paint = vimra::paint;

constexpr float kTurn = 6.2831855f;
constexpr float kSnap = 0.3f;
constexpr float kMoved = 0.01f;
constexpr std::int32_t kMaxWheelFrames = 8;

// Eases p toward `home` by the factor k, snapping once the rest is small.
double spring(double p, double home, float k) noexcept {
  // k is the share of the distance that is kept, so 1 leaves p where it is and 0 goes straight
  // home. With home 0 and k = 0.5, p = -10 becomes -5, while p = -0.5 leaves 0.25, which is under
  // kSnap, and lands on 0.
  const double d = static_cast<double>(k) * (p - home);
  return std::abs(d) < kSnap ? home : home + d;
}

// Springs a position back into [0, max]; true when it was outside.
bool spring_into(float& p, float max, float k) noexcept {
  if (p < 0.0f) {
    p = static_cast<float>(spring(p, 0.0, k));
  } else if (p > max) {
    p = static_cast<float>(spring(p, max, k));
  } else {
    return false;
  }
  return true;
}

// Whether the open conversation's view eases and settles: no call, or one answered here.
bool conversation_view_free(const AppState& app) noexcept {
  return app.open_conversation && (!app.call || app.call_answered);
}

// Looks at the scroll positions of the current screen and no others, and returns true when one was
// out of range, which makes scroll_motion redraw.
bool spring_back(QorvatApp& app, float k) {
  bool moved = false;
  if (app.screen.is(ScreenTag::ready)) {
    const std::int64_t p = app.ready_scroll;
    if (p < 0 || p > app.ready_scroll_max) {
      const std::int64_t home = p < 0 ? 0 : app.ready_scroll_max;
      // At k = 0.875 a p of -1 eases to -0.875, which rounds to -1 again; the snap below turns
      // that into 0.
      const std::int64_t next = paint::round_sat<std::int64_t>(static_cast<float>(spring(static_cast<double>(p), static_cast<double>(home), k)));
      // Whole pixels: an easing step that rounds back to where it was would
      // never get home, so it snaps there instead (no time passed: no easing).
      app.ready_scroll = next == p && k < 1.0f ? home : next;
      moved = true;
    }
  } else if (on_panes(app.screen)) {
    moved |= spring_into(app.settings_scroll_a, app.settings_scroll_a_max, k);
    moved |= spring_into(app.settings_scroll_b, app.settings_scroll_b_max, k);
  } else if (app.screen.is(ScreenTag::conversation) && conversation_view_free(app)) {
    if (ConversationView* view = open_view(app)) moved |= spring_into(view->scroll, app.conversation_scroll_max, k);
  }
  return moved;
}

// Applies the pending compose scroll and leaves a smaller rest for the next pass: 20 moves by 20,
// then 9, then 3, and then stops. While wheel_feed is set the pending amount is kept untouched.
void compose_momentum(QorvatApp& app, TickPass& pass) {
  if (app.compose_scroll_pending == 0 || app.wheel_feed) return;
  const std::int32_t pending = app.compose_scroll_pending;
  app.compose_scroll_pending = 0;
  if (auto& box = app.compose_box) {
    const float s = box->scroll;
    const float next = std::min(box->max_scroll(), std::max(0.0f, s + static_cast<float>(pending)));
    box->scroll = next;
    // At either end of the range the clamp leaves the position unchanged, so the rest of the
    // momentum is dropped there instead of pushing on.
    if (std::abs(next - s) > kMoved) {
      box->text_stale = true;
      const std::int32_t half = std::abs(pending) / 2;
      if (half >= 2) app.compose_scroll_pending = (pending < 0 ? -1 : 1) * (half - 1);
    }
  }
  app.needs_redraw = true;
  ask_redraw(app, pass, redraw_code::kComposeMomentum);
}

// Spreads the wheel input gathered since the last tick over frames of 1/60 s and derives
// wheel_steps, the speed that wheel_steps() coasts with once both feed flags are clear. With no
// input zeros are pushed, so three still frames bring the speed down to 0.
void wheel_feed(QorvatApp& app, float dt) {
  if (!app.wheel_feed && !app.wheel_feed_alt) return;
  // The lower bound of 1 keeps the division below valid when dt is 0, as on the first tick.
  const std::int32_t frames = std::clamp(paint::round_sat<std::int32_t>(dt * 60.0f), 1, kMaxWheelFrames);
  const std::int32_t total = app.wheel_accumulated;
  app.wheel_accumulated = 0;
  const std::int32_t share = total / frames;
  auto push = [&h = app.wheel_history](std::int32_t v) {
    // Moves the history one place towards older, newest at index 0. The ranges overlap, so the
    // copy has to run from the back.
    std::copy_backward(h.begin(), h.end() - 1, h.end());
    h[0] = v;
  };
  for (std::int32_t i = 0; i + 1 < frames; ++i) push(share);
  // The last frame takes the remainder, so the pushed values add up to the total: 10 over 3 frames
  // gives 3, 3, 4.
  push(total - share * (frames - 1));
  // Picks the entry of largest magnitude among the newest three; on a tie the older one wins, so
  // {2, -2, 1} gives -2. The magnitudes are taken in 64 bits because the absolute value of the
  // smallest 32-bit integer does not fit in 32.
  std::int32_t steps = app.wheel_history[0];
  for (std::size_t i : {1, 2}) {
    if (std::abs(static_cast<std::int64_t>(app.wheel_history[i])) >= std::abs(static_cast<std::int64_t>(steps))) {
      steps = app.wheel_history[i];
    }
  }
  app.wheel_steps = steps;
  app.wheel_frames += frames;
}

// The scroll positions compared before and after scroll_by to tell whether it moved anything. view
// is empty when no conversation view is open.
struct ScrollMarks {
  std::int64_t ready;
  float a, b;
  std::optional<float> view;
  std::int64_t list;
  friend bool operator==(const ScrollMarks&, const ScrollMarks&) = default;
};

ScrollMarks marks_of(QorvatApp& app) {
  const ConversationView* view = open_view(app);
  return {app.ready_scroll, app.settings_scroll_a, app.settings_scroll_b,
          view ? std::optional<float>(view->scroll) : std::nullopt, app.list_offset};
}

// Allows half a unit beyond either end.
bool within(double p, double max) noexcept { return p >= -0.5 && p <= max + 0.5; }

// Returns false on screens not handled here, so coasting ends there after a single step.
bool screen_position_in_range(QorvatApp& app) {
  if (app.screen.is(ScreenTag::ready)) {
    return within(static_cast<double>(app.ready_scroll), static_cast<double>(app.ready_scroll_max));
  }
  if (on_panes(app.screen)) return within(app.settings_scroll_b, app.settings_scroll_b_max);
  if (app.screen.is(ScreenTag::conversation)) {
    const ConversationView* view = open_view(app);
    return view != nullptr && within(view->scroll, app.conversation_scroll_max);
  }
  return false;
}

// Coasts after the feed ends, one step less per call: a speed of 5 scrolls by 5, 4, 3, 2, 1. It
// stops early when nothing moved or the position left its range, where spring_back takes over.
void wheel_steps(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass) {
  if (app.wheel_feed || app.wheel_feed_alt || app.wheel_steps == 0) return;
  const ScrollMarks before = marks_of(app);
  const std::int32_t steps = app.wheel_steps;
  scroll_by(app, ctx, steps, true, true);
  const bool moved = !(marks_of(app) == before);
  const std::int64_t size = std::abs(static_cast<std::int64_t>(steps));
  if (moved && size >= 2 && screen_position_in_range(app)) {
    app.wheel_steps = static_cast<std::int32_t>((steps < 0 ? -1 : 1) * (size - 1));
  } else {
    app.wheel_steps = 0;
    app.needs_redraw = true;
  }
  if (ctx.window != nullptr) ctx.window->request_redraw();
  ask_redraw(app, pass, redraw_code::kWheelSteps);
}

// Calls `f` for every text box in the walk order: the fixed boxes, the profile
// rows', then each conversation view's.
template <class F>
void for_each_text_box(QorvatApp& app, F&& f) {
  // compose_box is not part of this walk; caret_blink handles it separately.
  for (auto* box : {&app.pair_words_box, &app.search_box, &app.idea_note_box, &app.atoms_box,
                    &app.handle_confirm_box, &app.molecule_name_box, &app.calibration_box, &app.note_box}) {
    if (*box) f(**box);
  }
  for (ProfileRow& row : app.profile_rows) {
    f(row.box);
    if (row.label_box) f(*row.label_box);
  }
  if (app.custom_field_box) f(*app.custom_field_box);
  for (ConversationView& view : app.conversation_views) {
    f(view.box);
    if (view.second_box) f(*view.second_box);
  }
}

// Text scroll is measured from the centre, so overflowing text may shift by half the overflow
// either way and fitting text returns to 0. With 300 of text in 200 of room the limit is 50, and a
// scroll of 70 at k = 0.5 moves to 60.
void settle_text_boxes(QorvatApp& app, TickPass& pass, float k) {
  bool changed = false;
  for_each_text_box(app, [&](vimra::widgets::TextBox& box) {
    // The box being scrolled is left out while the feed is on, or the spring would pull against
    // the input.
    if (app.wheel_feed && box.id == app.pointer_hit_id) return;
    const float content = box.total_advance();
    const float room = box.inner_width();
    const float half = content > room ? (content - room) / 2.0f : 0.0f;
    const float clamped = std::clamp(box.scroll, -half, half);
    if (box.scroll == clamped) return;
    box.scroll = static_cast<float>(spring(box.scroll, clamped, k));
    box.text_stale = true;
    changed = true;
  });
  if (changed) ask_redraw(app, pass, redraw_code::kTextSettle);
}

// Toggles at most once per call and restarts from this tick, so a late tick does not make up for
// missed blinks.
void caret_blink(QorvatApp& app, TickPass& pass) {
  if (!app.caret_blink.due(pass.tick_start)) return;
  app.caret_blink.restart(pass.tick_start);
  if (app.compose_box && app.compose_box->focused) {
    app.compose_box->blink_phase = !app.compose_box->blink_phase;
    app.compose_box->caret_shown = !app.compose_box->caret_shown;
    pass.blinked = true;
  }
  for_each_text_box(app, [&](vimra::widgets::TextBox& box) {
    if (!box.focused) return;
    box.toggle_blink();
    pass.blinked = true;
  });
}

}  // namespace

// Returns null when no conversation is open and also when the open one has no view yet. The
// pointer refers into app.conversation_views, so look it up again after that container changes.
ConversationView* open_view(QorvatApp& app) {
  if (!app.open_conversation) return nullptr;
  for (ConversationView& v : app.conversation_views) {
    if (v.key == *app.open_conversation) return &v;
  }
  return nullptr;
}

// Returns the seconds since the previous tick, which scroll_motion takes as dt. The first tick
// gives 0, and so would a second call within the same tick, since last_tick_start is moved on
// here.
float frame_motion(QorvatApp& app, TickPass& pass) {
  const float dt = app.last_tick_start ? span_secs(*app.last_tick_start, pass.tick_start) : 0.0f;
  app.last_tick_start = pass.tick_start;

  // The hourglass in place of the Ready screen's "+" turns with the same phase.
  const bool hourglass = app.add_friend_busy && app.screen.is(ScreenTag::ready);
  if (app.screen.is(ScreenTag::searching) || app.screen.is_launch(LaunchStatus::Attesting) || hourglass) {
    app.spinner_phase = std::fmod(app.spinner_phase + dt * kTurn, kTurn);
    if (app.chrome && app.app_plane_a < app.chrome->planes.size()) app.chrome->planes[app.app_plane_a].dirty = true;
    ask_redraw(app, pass, redraw_code::kSpinner);
  }

  if (app.add_friend_busy) {
    // An xorshift generator: its state must not be 0, because 0 maps to itself. The remainder 0 to
    // 25 becomes a hue step of -12 to 13 degrees.
    std::uint64_t& x = app.hue_rng;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const float step = static_cast<float>(static_cast<std::int64_t>(x % 26) - 12);
    float hue = std::fmod(app.hue + step, 360.0f);
    // fmod keeps the sign of its argument, so hue 5 with step -12 gives -7, which becomes 353.
    if (hue < 0.0f) hue += 360.0f;
    app.hue = hue;
    ask_redraw(app, pass, redraw_code::kHueDrift);
  }
  return dt;
}

void scroll_motion(QorvatApp& app, vimra::host::HostCtx& ctx, TickPass& pass, float dt) {
  // The exponential makes easing independent of the tick rate: two ticks of half the length keep
  // the same share as one whole tick, apart from snapping and rounding. At 1/60 s k is about
  // 0.875; at dt = 0 it is 1.
  const float k = std::exp(-8.0f * dt);
  if (spring_back(app, k)) {
    app.needs_redraw = true;
    mark_app_planes_dirty(app);
    ask_redraw(app, pass, redraw_code::kSpringBack);
  }
  compose_momentum(app, pass);
  wheel_feed(app, dt);
  wheel_steps(app, ctx, pass);
  settle_text_boxes(app, pass, k);
  caret_blink(app, pass);
}

}  // namespace qorvat::ui
