// When the event loop wakes next: the earliest of the application's timers.

#include "qorvat/ui/qorvat_app/wake.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/live_labels.hpp"
#include "qorvat/app/protocol/deferred_sends.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/conversations/read_position.hpp"
#include "qorvat/app/state/window_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using Monotonic = base::Clock::Monotonic;

constexpr double kTicksPerSecond = static_cast<double>(qxd::OrvenTime::ticks_per_second);
// One step of a six-digit dozenal day clock, in days.
constexpr double kDozenalDayStep = 3.3489797668038406e-07;

// Decimal and hexadecimal displays count in whole seconds; other bases take the finer dozenal
// steps.
bool plain_base(std::uint8_t base) { return base == 10 || base == 16; }

// Stops the program on overflow, since a wrapped sum would be a nonsensical instant that could win
// as the earliest.
Monotonic later(Monotonic t, std::chrono::nanoseconds d) {
  Monotonic::rep out = 0;
  if (__builtin_add_overflow(t.time_since_epoch().count(), std::chrono::duration_cast<Monotonic::duration>(d).count(),
                             &out)) {
    base::fatal("wake-up instant overflows");
  }
  return Monotonic(Monotonic::duration(out));
}

// The earliest of the candidates offered; a tie keeps the earlier one.
struct Earliest {
  std::optional<Monotonic> at;
  void offer(Monotonic t) {
    if (!at || t < *at) at = t;
  }
};

bool spinner_shown(const Screen& s) { return s.is(ScreenTag::searching) || s.is_launch(LaunchStatus::Attesting); }

// When the presence work is due next: at once if it has never run, else one jittered interval
// after its last run. The result may already be past, which simply means due now.
Monotonic idle_cadence(AppState& app, Monotonic now) {
  if (!app.presence_ran_at) return now;
  std::optional<std::int64_t> idle;
  if (app.last_activity) {
    // Activity stamped after now counts as no idle time rather than a negative one.
    idle = *app.last_activity > now ? 0 : std::chrono::duration_cast<std::chrono::seconds>(now - *app.last_activity).count();
  }
  const bool probing = std::any_of(app.contacts.begin(), app.contacts.end(),
                                   [](const types::Contact& c) { return c.reachability_probe_at.has_value(); });
  return later(*app.presence_ran_at, jittered(idle_interval(idle, probing), app.ui_random()));
}

// The next change of the live label of the screen shown, if it has one.
std::optional<Monotonic> label_change(QorvatApp& app, Monotonic now) {
  const std::uint8_t base = text::display_base();
  if (app.screen.is(ScreenTag::conversation)) {
    const std::optional<ReadPosition> newest = current_read_position(app);
    if (!newest) return std::nullopt;
    const std::int64_t age = ticks_since(qxd::OrvenTime::now(app.clock()), newest->time);
    // One step per doubling: in a dozenal base the label changes when the age reaches the next
    // power of two. The settings page below asks for 144 steps per doubling, so its label changes
    // far more often.
    return later(now, ticks_duration(age_label_wait(age, 1, base)));
  }
  if (!app.screen.is(ScreenTag::settings) || app.screen.value != kDozenalPage) return std::nullopt;
  const std::optional<text::LocalDateTime> local = local_now(app);
  std::optional<Monotonic> at;
  if (local) {
    // The local time as a fraction of the day, so 18:00 gives 0.75.
    const double day = (local->hour * 3600.0 + local->minute * 60.0 + local->second + local->nanosecond * 1e-9) / 86'400.0;
    at = later(now, seconds_duration(day_clock_wait(day, base)));
  }
  if (app.dozenal_opened_at) {
    const std::int64_t age = ticks_since(qxd::OrvenTime::now(app.clock()), *app.dozenal_opened_at);
    const Monotonic ref = later(now, ticks_duration(age_label_wait(age, 144, base)));
    if (!at || ref < *at) at = ref;
  }
  return at;
}

}  // namespace

// Recent or unknown activity wins over probing: 10 idle seconds give 5 s even with a probe
// pending. At 30 seconds it is 20 s with a probe and 60 s without, and from 600 seconds on 900 s
// without one.
std::chrono::seconds idle_interval(std::optional<std::int64_t> idle_seconds, bool probing) {
  if (!idle_seconds || *idle_seconds <= 29) return 5s;
  if (probing) return 20s;
  return *idle_seconds < 600 ? 60s : 900s;
}

// The top 53 bits of the draw fit a double exactly and give u in [0, 1). The wait is thus between
// half the interval and just under all of it: 20 s becomes 10 s for a draw of 0.
std::chrono::nanoseconds jittered(std::chrono::seconds interval, std::uint64_t draw) {
  const double u = static_cast<double>(draw >> 11) * 0x1p-53;
  return seconds_duration(static_cast<double>(interval.count()) * (0.5 + 0.5 * u));
}

// Ticks until an age label changes, with k steps per doubling of the age. For k = 1 and age 5,
// log2 is 2.32, the next step is 2^3 = 8 and the wait is 3.
double age_label_wait(std::int64_t age, unsigned k, std::uint8_t base) {
  if (plain_base(base)) {
    const std::int64_t second = qxd::OrvenTime::ticks_per_second;
    // An age on an exact second waits a full second, so the result is never 0.
    return static_cast<double>(second - (age % second));
  }
  const double a = static_cast<double>(age);
  // The logarithm needs a positive age, so ages below 1, negative ones included, wait until they
  // reach 1.
  if (a < 1) return 1 - a;
  const double steps = std::floor(k * std::log2(a));
  double p = std::exp2((steps + 1) / k);
  // When log2 rounds to just under a whole step, p can land on a itself. Going one step further
  // keeps the wait above zero, so the loop doesn't spin.
  if (a >= p) p = std::exp2((steps + 2) / k);
  return p - a;
}

// Seconds until the day clock's display changes: at a quarter past a second a plain base waits
// 0.75 s. The dozenal step is about 0.029 s.
double day_clock_wait(double day_fraction, std::uint8_t base) {
  const double seconds = day_fraction * 86'400.0;
  if (plain_base(base)) return 1 - (seconds - std::floor(seconds));
  return ((std::floor(day_fraction / kDozenalDayStep) * kDozenalDayStep + kDozenalDayStep) - day_fraction) * 86'400.0;
}

std::chrono::nanoseconds ticks_duration(double ticks) { return seconds_duration(ticks / kTicksPerSecond); }

std::chrono::nanoseconds seconds_duration(double seconds) {
  // The negated test also sends NaN to zero.
  if (!(seconds > 0)) return 0ns;
  // In nanoseconds 9.2e9 s is 9.2e18, just below the signed 64-bit limit, so the cast after this
  // check can't overflow.
  if (seconds >= 9.2e9) base::fatal("wake-up instant overflows");
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// Each active timer offers an instant and the earliest wins; with none active the result is empty.
// Offering now asks for another pass at once, which keeps animations running.
std::optional<Monotonic> QorvatApp::next_wake() {
  const Monotonic now = clock().monotonic_now();
  const bool presence_screen =
      screen.is(ScreenTag::ready) || screen.is(ScreenTag::conversation) || screen.is(ScreenTag::settings);
  Earliest e;
  if (caret_blink.next_toggle) e.offer(*caret_blink.next_toggle);                               // 1
  if (spinner_shown(screen) || add_friend_busy || call_animates(*this)) e.offer(now);          // 2
  if (screen.is(ScreenTag::ready)) e.offer(idle_cadence(*this, now));                           // 3
  // Counted from now, not from the request, so while a reply is awaited this keeps the loop waking
  // at least every half second.
  if (handle_reply_awaited || join_reply_awaited) e.offer(later(now, 500ms));                   // 4
  if (presence_screen) e.offer(presence_refreshed_at ? later(*presence_refreshed_at, 45s) : now);  // 5
  if (call && call->phase == wave::WavePhase::Active) e.offer(later(now, 500ms));                                     // 6
  if (presence_question) e.offer(later(presence_question->asked_at, 1s));                       // 7
  if (drafts_dirty_since) e.offer(later(*drafts_dirty_since, kDraftsWriteDelay));               // 8
  if (auto label = label_change(*this, now)) e.offer(*label);                                   // 9
  // A drafts load the vault refused is tried again.
  if (drafts_load_retry_at) e.offer(*drafts_load_retry_at);
  // Queued chat sends leave within two ticks and never come back.
  if (!queued_sends.empty() && refold_screen(*this)) e.offer(now);
  // A redraw a tick held for the next displayed frame.
  if (auto held = held_redraw_due(*this)) e.offer(*held);
  return e.at;
}

}  // namespace qorvat::ui
