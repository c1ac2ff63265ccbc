#pragma once
// What the tick keeps between passes for itself: its profile and the places
// that asked for a redraw. Nothing here knows the screens.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "base/duration_histogram.hpp"

namespace qorvat::app {

// Time spent in a labelled step since the last profile line.
struct StepTime {
  std::string_view label;  // static text
  float ms = 0;
};

// At most this many distinct asking places are kept per measurement window.
inline constexpr std::size_t kRedrawAskCap = 32;

// A step's name as the tick profile shows it: "{prefix}{name}", both static texts.
struct StepName {
  std::string_view prefix;
  std::string_view name;
  bool empty() const noexcept { return prefix.empty() && name.empty(); }
};

// Every tick's duration and the name of its longest step: the minute's window
// for the summary line, and all ticks since the application was made for the
// Diagnostics page. Fixed in size: a tick never allocates here.
struct TickProfile {
  base::DurationHistogram minute;
  base::DurationHistogram all;
  std::optional<base::Clock::Monotonic> minute_start;
  // The longest step of the tick that runs now, reset when the tick is counted.
  StepName tick_step;
  float tick_step_ms = -1.0f;
  // The longest step of the slowest tick: in the minute, and since the start.
  StepName minute_slowest_step;
  StepName slowest_step;
};

struct TickFields {
  // The codes of the places that asked for a redraw since the last report.
  std::vector<std::uint32_t> redraw_asks;
  std::vector<StepTime> step_times;
  std::optional<base::Clock::Monotonic> perf_window_start;
  std::uint32_t perf_ticks = 0;
  std::uint32_t perf_dirty_ticks = 0;
  TickProfile tick_profile;
  // When the last frame was drawn, and whether a tick holds its redraw for the
  // next frame.
  std::optional<base::Clock::Monotonic> frame_drawn_at;
  bool redraw_held = false;
  // Ticks run since the application was made; never reset.
  std::uint64_t tick_count = 0;
  // Lines of the compose box at the last tick (1 without a box).
  std::size_t compose_lines_seen = 1;
};

}  // namespace qorvat::app
