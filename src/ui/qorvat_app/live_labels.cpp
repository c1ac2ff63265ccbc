// The live label and the call pulses of the tick.

#include "qorvat/ui/qorvat_app/live_labels.hpp"

#include <algorithm>
#include <chrono>
#include <limits>

#include "qorvat/platform/presence.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/time_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/conversations/read_position.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {

std::optional<text::LocalDateTime> local_now(AppState& app) {
  const auto since = app.clock().wall_now().time_since_epoch();
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  std::int64_t seconds = ns / 1'000'000'000;
  std::int64_t rest = ns % 1'000'000'000;
  // Division truncates towards zero, so a time before the epoch leaves a negative rest. Half a
  // second before it gives 0 and -500,000,000, corrected to -1 and 500,000,000.
  if (rest < 0) {
    rest += 1'000'000'000;
    seconds -= 1;
  }
  const text::Calendar& calendar = app.calendar != nullptr ? *app.calendar : text::system_calendar();
  return calendar.local_time(seconds, static_cast<std::uint32_t>(rest));
}

// Never negative: a start in the future counts as 0, and a difference too large for 64 bits
// becomes the maximum.
std::int64_t ticks_since(std::int64_t now, std::int64_t then) noexcept {
  if (then >= now) return 0;
  std::int64_t d = 0;
  if (__builtin_sub_overflow(now, then, &d)) return std::numeric_limits<std::int64_t>::max();
  return d;
}

// An empty result means there is nothing to show now, and the caller then keeps the old label. The
// dozenal page shows the time of day and the time since it was opened, a conversation the age of
// its newest read position.
std::optional<std::string> live_label_text(QorvatApp& app) {
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  if (app.screen.is(ScreenTag::settings) && app.screen.value == kDozenalPage) {
    const std::optional<text::LocalDateTime> local = local_now(app);
    if (!local) return std::nullopt;
    std::string out = text::format_time_of_day(*local);
    if (app.dozenal_opened_at) out += text::format_seconds_in_base(ticks_since(now, *app.dozenal_opened_at));
    return out;
  }
  if (!app.screen.is(ScreenTag::conversation)) return std::nullopt;
  const std::optional<ReadPosition> newest = current_read_position(app);
  if (!newest) return std::nullopt;
  const std::int64_t age = ticks_since(now, newest->time);
  if (text::display_base() == 10) return std::to_string(age / qxd::OrvenTime::ticks_per_second);
  return text::format_age(static_cast<std::uint64_t>(age));
}

bool call_animates(const AppState& app) {
  if (!app.call) return false;
  return app.call->phase == wave::WavePhase::Ringing || (!app.call_answered && platform::window_visible && platform::window_focused);
}

namespace {

// Redraws on every tick while a call rings, or while it is unanswered in a visible, focused
// window. Any other call pulses once a second.
void call_pulses(QorvatApp& app, TickPass& pass) {
  const auto redraw = [&] {
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kCallPulse);
  };
  const bool connecting = app.call && app.call->phase == wave::WavePhase::Ringing;
  if (connecting) redraw();
  if (!app.call_answered && platform::window_visible && platform::window_focused) {
    if (!app.call) {
      app.call_pulse_last.reset();
      return;
    }
    // A ringing call has already asked for its redraw in this tick.
    if (!connecting) redraw();
  }
  if (app.call && !connecting) {
    // A reading before the last pulse counts as less than a second after it.
    const bool waiting = app.call_pulse_last && (pass.tick_start < *app.call_pulse_last ||
                                                 pass.tick_start - *app.call_pulse_last < std::chrono::seconds(1));
    if (!waiting) {
      app.call_pulse_last = pass.tick_start;
      redraw();
    }
    return;
  }
  // Reached without a call or while one rings. Forgetting the last pulse lets the first tick after
  // the ringing pulse at once.
  app.call_pulse_last.reset();
}

}  // namespace

void live_labels_step(QorvatApp& app, TickPass& pass) {
  // Asks for a redraw only when the text differs, so an unchanged label costs none.
  if (std::optional<std::string> text = live_label_text(app); text && *text != app.live_label) {
    app.live_label = std::move(*text);
    ask_redraw(app, pass, redraw_code::kLiveLabel);
  }
  call_pulses(app, pass);
}

}  // namespace qorvat::ui
