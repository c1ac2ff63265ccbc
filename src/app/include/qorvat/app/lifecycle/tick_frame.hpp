#pragma once
// The frame of the tick: the redraw asks and step times it collects, the
// profile window that turns them into "PERF:" lines, and the steps of the tick
// that this module runs itself.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"
#include "qorvat/app/state/tick_fields.hpp"

namespace qorvat::app {

struct AppState;

// What one tick has found so far.
struct TickPass {
  base::Clock::Monotonic tick_start;
  bool dirty = false;    // a redraw was asked for
  bool blinked = false;  // only a caret toggled: redrawn, but not a redraw ask
};

// The codes of the places that ask for a redraw, as the storm line lists them.
namespace redraw_code {
inline constexpr std::uint32_t kStatusDrain = 212;
inline constexpr std::uint32_t kStorageDegraded = 103212;
inline constexpr std::uint32_t kStorageRecovered = 103220;
inline constexpr std::uint32_t kStorageLostData = 103226;
inline constexpr std::uint32_t kDeleteForEveryone = 103333;
inline constexpr std::uint32_t kNoticeGone = 104001;
inline constexpr std::uint32_t kScreenChanged = 104002;
inline constexpr std::uint32_t kSpinner = 104003;
inline constexpr std::uint32_t kHueDrift = 104004;
inline constexpr std::uint32_t kSpringBack = 104005;
inline constexpr std::uint32_t kComposeMomentum = 104006;
inline constexpr std::uint32_t kWheelSteps = 104007;
inline constexpr std::uint32_t kTextSettle = 104008;
inline constexpr std::uint32_t kComposeLines = 104009;
inline constexpr std::uint32_t kConnectivity = 104010;
inline constexpr std::uint32_t kRecordingKept = 104012;
inline constexpr std::uint32_t kOwnAvatar = 104013;
inline constexpr std::uint32_t kPairingTap = 104020;
inline constexpr std::uint32_t kLogLoaded = 104021;
inline constexpr std::uint32_t kLogCut = 104022;
inline constexpr std::uint32_t kLogAppended = 104023;
inline constexpr std::uint32_t kFileResults = 104024;
inline constexpr std::uint32_t kSaveResult = 104025;
inline constexpr std::uint32_t kUnattendedSwitch = 104026;
}  // namespace redraw_code

// Records a redraw ask: appended unless already held or 32 are held.
void note_redraw_request(TickFields& fields, std::uint32_t code);
// note_redraw_request, and the pass is dirty.
inline void ask_redraw(TickFields& fields, TickPass& pass, std::uint32_t code) {
  note_redraw_request(fields, code);
  pass.dirty = true;
}

// Adds `ms` to the entry labelled `label` (a static text), appending one when
// there is none; entries keep their order of first appearance.
void add_step_time(TickFields& fields, std::string_view label, float ms);

// One displayed frame at 60 Hz.
inline constexpr std::chrono::nanoseconds kFrameInterval{16'666'667};

// Whether a tick that `wanted` a redraw asks for one now: at most one a
// displayed frame, however many ticks ask. Within a frame of the last one drawn
// the redraw is held, and a later tick asks for it once the frame is over.
bool pace_redraw(TickFields& fields, base::Clock::Monotonic now, bool wanted);
// When a held redraw may go out; none when none is held.
std::optional<base::Clock::Monotonic> held_redraw_due(const TickFields& fields);
// A frame was drawn at `at`: it shows whatever a tick held.
void note_frame_drawn(TickFields& fields, base::Clock::Monotonic at);

// Offers a step of the running tick as its longest; add_step_time offers every
// label but those that only sum other steps (the wholes, the pump's timed
// groups, the drain's pass and its parts).
void note_tick_step(TickFields& fields, StepName step, float ms);

// Counts a finished tick into the tick profile. The time outside the pump
// (whole minus `pump`) is offered as the step "tick steps outside the pump".
// Once the minute's window is 60 s old it writes the summary line when a tick
// in it took over 16 ms, and restarts the window.
void count_tick_profile(TickFields& fields, base::Clock::Monotonic tick_start, base::Clock::Monotonic tick_end,
                        std::chrono::nanoseconds pump);

// The profile's figures: p50, p99 (bin lower edges) and max, and the slowest
// step's name ("" when none was seen).
struct TickFigures {
  std::chrono::microseconds p50{0}, p99{0}, max{0};
  std::string slowest_step;
};
TickFigures tick_figures(const base::DurationHistogram& ticks, StepName slowest);
// "{prefix}{name}".
std::string step_name_text(StepName step);

// Milliseconds from `from` to `to` in f32; 0 when `to` is before `from`.
float span_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept;
// The same in seconds.
float span_secs(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept;

// Counts the tick into the measurement window and, once the window is 5 s
// long, writes the storm line (more than 30 dirty ticks a second) or, at 30 s,
// the profile line, restarting the window after either.
void count_into_window(TickFields& fields, base::Clock::Monotonic tick_start, bool dirty);


}  // namespace qorvat::app
