#pragma once
// Texts that change with the clock alone, and the call screen kept moving: the
// tick recomputes the live label (the Dozenal page's time of day, the age of
// the open conversation's newest row) and redraws only when it changed; a call
// is redrawn every tick while it connects or rings unanswered in front of the
// user, else once a second.

#include <cstdint>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "qorvat/text/calendar.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// The settings page that shows the time of day in the display base.
inline constexpr std::uint8_t kDozenalPage = 12;

namespace redraw_code {
inline constexpr std::uint32_t kLiveLabel = 104014;
inline constexpr std::uint32_t kCallPulse = 104015;
}  // namespace redraw_code

struct LiveLabelFields {
  std::string live_label;
  // When the once-a-second call redraw last fired.
  std::optional<base::Clock::Monotonic> call_pulse_last;
};

// The live label of the screen shown now; none on other screens or without a row.
std::optional<std::string> live_label_text(QorvatApp& app);

// The tick's step: the live label, then the call pulses.
void live_labels_step(QorvatApp& app, TickPass& pass);

// Whether the call screen animates every tick: a call connecting (phase 1), or
// an unanswered call in a surfaced, focused window.
bool call_animates(const AppState& app);

// Orven ticks from `then` to `now`: 0 when `then` is not earlier, the largest
// value when the distance does not fit (a stamp a peer set at the start of time).
std::int64_t ticks_since(std::int64_t now, std::int64_t then) noexcept;

// The local date and time now, through the application's calendar.
std::optional<text::LocalDateTime> local_now(AppState& app);

}  // namespace qorvat::ui
