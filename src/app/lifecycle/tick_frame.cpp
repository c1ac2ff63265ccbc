/*
 * Measures how long ticks take and how often they redraw, logs both, and paces frames. During a
 * tick add_step_time and note_tick_step collect step times; count_tick_profile then files the tick
 * under its longest step and resets that step, so it has to run after them. count_into_window
 * keeps a separate window for redraw storms and the average cost of each step. State lives in the
 * caller's TickFields, and the times are passed in.
 */
#include "qorvat/app/lifecycle/tick_frame.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

constexpr float kWindowMinSecs = 5.0f;
constexpr float kProfileSecs = 30.0f;
// The rate must exceed this: 150 dirty ticks in 5 s is exactly 30 and no storm, 151 is one.
constexpr float kStormDirtyPerSec = 30.0f;
constexpr float kProfileFloorMs = 0.1f;
constexpr std::size_t kProfileEntries = 10;
constexpr auto kSummaryWindow = std::chrono::seconds(60);
constexpr auto kTickBudget = std::chrono::milliseconds(16);
constexpr std::string_view kOutsidePump = "tick steps outside the pump";

// The labels that only sum other timed steps; the longest step is one of those.
constexpr std::array<std::string_view, 8> kSpanLabels = {
    "tick (whole)",          "advance_protocol (whole)", "proto: status (timed)", "proto: clutch drains (timed)",
    "check_status_updates", "status: contact pass",     "status: pre-loop",      "proto: refold+spine+refetch",
};

// Matches the whole label, so a summing label that is renamed where it is timed must be renamed in
// the list too, or it starts to win as the longest step.
bool spans_other_steps(std::string_view label) noexcept {
  return std::find(kSpanLabels.begin(), kSpanLabels.end(), label) != kSpanLabels.end();
}

// Milliseconds with one decimal, rounded down.
std::string ms_text(std::chrono::nanoseconds d) {
  // Integer division cuts the rest: 26'360 us gives 263 tenths, printed as 26.3.
  const auto tenths = std::chrono::duration_cast<std::chrono::microseconds>(d).count() / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

void write_summary(const TickProfile& p) {
  const TickFigures f = tick_figures(p.minute, p.minute_slowest_step);
  logging::log_record(
      logging::Level::info, "PERF: ticks in the last minute — {} ticks, p50 {}ms, p99 {}ms, max {}ms, slowest step {}",
      {logging::LogValue::of_unsigned(p.minute.count()), logging::LogValue::of_text(ms_text(f.p50)),
       logging::LogValue::of_text(ms_text(f.p99)), logging::LogValue::of_text(ms_text(p.minute.max())),
       logging::LogValue::of_text(f.slowest_step)});
}

// Rounded to the nearest integer (halves away from zero), saturated into u32;
// NaN gives 0.
std::uint64_t rate_u32(float v) noexcept {
  const float r = std::round(v);
  // Written as a negated test because NaN fails every comparison and so returns here too.
  if (!(r > 0.0f)) return 0;
  // 2^32 is the first float too large for the cast below, which would be undefined for it.
  if (r >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

std::string codes_text(const std::vector<std::uint32_t>& codes) {
  std::string out = "[";
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(codes[i]);
  }
  out += ']';
  return out;
}

std::string profile_text(const std::vector<StepTime>& times, std::uint32_t ticks) {
  const float n = static_cast<float>(std::max<std::uint32_t>(ticks, 1));
  std::vector<StepTime> kept;
  for (const StepTime& t : times) {
    // The floor applies to the mean per tick: 45 ms over 600 ticks is 0.075 ms and is left out.
    if (t.ms / n >= kProfileFloorMs) kept.push_back({t.label, t.ms / n});
  }
  // Sorted before the cut so that the largest entries survive; equal ones keep the order in which
  // they were first timed.
  std::stable_sort(kept.begin(), kept.end(), [](const StepTime& a, const StepTime& b) { return a.ms > b.ms; });
  if (kept.size() > kProfileEntries) kept.resize(kProfileEntries);
  std::string out;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out += ", ";
    std::array<char, 48> value{};
    std::snprintf(value.data(), value.size(), " %.2f", static_cast<double>(kept[i].ms));
    out.append(kept[i].label);
    out.append(value.data());
  }
  return out;
}

void restart_window(TickFields& f, base::Clock::Monotonic tick_start) {
  f.perf_ticks = 0;
  f.perf_dirty_ticks = 0;
  f.redraw_asks.clear();
  f.perf_window_start = tick_start;
}

}  // namespace

void note_redraw_request(TickFields& fields, std::uint32_t code) {
  auto& asks = fields.redraw_asks;
  // A repeated code or a full list changes nothing, so the codes stay in the order they were first
  // asked.
  if (asks.size() >= kRedrawAskCap || std::find(asks.begin(), asks.end(), code) != asks.end()) return;
  if (asks.capacity() < kRedrawAskCap) asks.reserve(kRedrawAskCap);
  asks.push_back(code);
}

// Tells whether to draw now. A request that comes too soon is remembered in redraw_held, so a
// later call gets true once the interval is over, even with `wanted` false. The frame itself is
// recorded by note_frame_drawn; without that call the pacing has no new start.
bool pace_redraw(TickFields& fields, base::Clock::Monotonic now, bool wanted) {
  if (!wanted && !fields.redraw_held) return false;
  // A `now` before the last frame does not hold the redraw back.
  if (fields.frame_drawn_at && now >= *fields.frame_drawn_at && now - *fields.frame_drawn_at < kFrameInterval) {
    fields.redraw_held = true;
    return false;
  }
  fields.redraw_held = false;
  return true;
}

// The earliest time at which pace_redraw lets the held redraw through, for a caller that has to
// wake up for it.
std::optional<base::Clock::Monotonic> held_redraw_due(const TickFields& fields) {
  if (!fields.redraw_held || !fields.frame_drawn_at) return std::nullopt;
  return *fields.frame_drawn_at + kFrameInterval;
}

// Any drawn frame settles a held request, whatever it was drawn for.
void note_frame_drawn(TickFields& fields, base::Clock::Monotonic at) {
  fields.frame_drawn_at = at;
  fields.redraw_held = false;
}

void note_tick_step(TickFields& fields, StepName step, float ms) {
  TickProfile& p = fields.tick_profile;
  // On a tie the earlier step stays. The starting value of -1 lets even a step of 0 ms be named.
  if (ms <= p.tick_step_ms) return;
  p.tick_step = step;
  p.tick_step_ms = ms;
}

void count_tick_profile(TickFields& fields, base::Clock::Monotonic tick_start, base::Clock::Monotonic tick_end,
                        std::chrono::nanoseconds pump) {
  TickProfile& p = fields.tick_profile;
  const std::chrono::nanoseconds took = tick_end > tick_start ? tick_end - tick_start : std::chrono::nanoseconds(0);
  // The pump time is clamped to between 0 and the whole tick: 40 ms with 20 ms of pump leaves 20
  // ms outside, and a pump longer than the tick leaves 0.
  const std::chrono::nanoseconds outside = took - std::min(took, std::max(pump, std::chrono::nanoseconds(0)));
  note_tick_step(fields, {"", kOutsidePump}, static_cast<float>(outside.count()) / 1e6f);
  if (!p.minute_start) p.minute_start = tick_start;
  // Compared before the tick is added, since adding it would raise the maximum. Among equally slow
  // ticks the latest gives the name.
  if (p.minute.count() == 0 || took >= p.minute.max()) p.minute_slowest_step = p.tick_step;
  if (p.all.count() == 0 || took >= p.all.max()) p.slowest_step = p.tick_step;
  p.minute.add(took);
  p.all.add(took);
  p.tick_step = {};
  p.tick_step_ms = -1.0f;
  // Measured from start to start, and the tick that reaches 60 s is already counted in the minute
  // it closes.
  if (tick_start - *p.minute_start < kSummaryWindow) return;
  // Exactly 16 ms is within budget and writes nothing. The summary reads the histogram, so it
  // comes before the clear.
  if (p.minute.max() > kTickBudget) write_summary(p);
  p.minute.clear();
  p.minute_slowest_step = {};
  p.minute_start = tick_start;
}

std::string step_name_text(StepName step) {
  std::string out(step.prefix);
  out += step.name;
  return out;
}

TickFigures tick_figures(const base::DurationHistogram& ticks, StepName slowest) {
  // Quantiles are given in thousandths: 500 is p50 and 990 is p99.
  return {ticks.quantile(500), ticks.quantile(990),
          std::chrono::duration_cast<std::chrono::microseconds>(ticks.max()), step_name_text(slowest)};
}

void add_step_time(TickFields& fields, std::string_view label, float ms) {
  // Summing labels are only kept from being the longest step; their times are still added up below
  // for the profile line.
  if (!spans_other_steps(label)) note_tick_step(fields, {"", label}, ms);
  for (StepTime& t : fields.step_times) {
    if (t.label.size() == label.size() && t.label == label) {
      t.ms += ms;
      return;
    }
  }
  fields.step_times.push_back({label, ms});
}

float span_secs(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept {
  // Equal or reversed times count as 0, never as a negative span.
  if (to <= from) return 0.0f;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  const auto secs = ns / 1'000'000'000;
  const auto nanos = ns % 1'000'000'000;
  return static_cast<float>(secs) + static_cast<float>(nanos) / 1e9f;
}

float span_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept {
  return span_secs(from, to) * 1000.0f;
}

void count_into_window(TickFields& f, base::Clock::Monotonic tick_start, bool dirty) {
  f.perf_ticks += 1;
  if (dirty) f.perf_dirty_ticks += 1;
  if (!f.perf_window_start) f.perf_window_start = tick_start;
  const float elapsed = span_secs(*f.perf_window_start, tick_start);
  // Returning here also keeps the divisions below away from a zero or tiny span.
  if (elapsed < kWindowMinSecs) return;
  const float dirty_rate = static_cast<float>(f.perf_dirty_ticks) / elapsed;
  const bool storm = dirty_rate > kStormDirtyPerSec;
  if (storm) {
    logging::log_record(logging::Level::info, "PERF: redraw storm \u2014 {} ticks/s, {} dirty/s, asked at lines {}",
                        {logging::LogValue::of_unsigned(rate_u32(static_cast<float>(f.perf_ticks) / elapsed)),
                         logging::LogValue::of_unsigned(rate_u32(dirty_rate)),
                         logging::LogValue::of_text(codes_text(f.redraw_asks))});
  }
  // From 5 s up to 30 s only a storm closes the window, so a lasting storm is logged about every 5
  // s; a calm window runs on to the profile.
  if (elapsed < kProfileSecs) {
    if (storm) restart_window(f, tick_start);
    return;
  }
  logging::log_record(logging::Level::info, "PERF: tick profile \u2014 {} ticks/s, ms per tick: {}",
                      {logging::LogValue::of_unsigned(rate_u32(static_cast<float>(f.perf_ticks) / elapsed)),
                       logging::LogValue::of_text(profile_text(f.step_times, f.perf_ticks))});
  f.step_times.clear();
  restart_window(f, tick_start);
}


}  // namespace qorvat::app
