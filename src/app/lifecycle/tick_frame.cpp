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
constexpr float kStormDirtyPerSec = 30.0f;
constexpr float kProfileFloorMs = 0.1f;
constexpr std::size_t kProfileEntries = 10;

// Rounded to the nearest integer (halves away from zero), saturated into u32;
// NaN gives 0.
std::uint64_t rate_u32(float v) noexcept {
  const float r = std::round(v);
  if (!(r > 0.0f)) return 0;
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
    if (t.ms / n >= kProfileFloorMs) kept.push_back({t.label, t.ms / n});
  }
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
  if (asks.size() >= kRedrawAskCap || std::find(asks.begin(), asks.end(), code) != asks.end()) return;
  if (asks.capacity() < kRedrawAskCap) asks.reserve(kRedrawAskCap);
  asks.push_back(code);
}

void add_step_time(TickFields& fields, std::string_view label, float ms) {
  for (StepTime& t : fields.step_times) {
    if (t.label.size() == label.size() && t.label == label) {
      t.ms += ms;
      return;
    }
  }
  fields.step_times.push_back({label, ms});
}

float span_secs(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept {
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
  if (elapsed < kWindowMinSecs) return;
  const float dirty_rate = static_cast<float>(f.perf_dirty_ticks) / elapsed;
  const bool storm = dirty_rate > kStormDirtyPerSec;
  if (storm) {
    logging::log_record(logging::Level::info, "PERF: redraw storm \u2014 {} ticks/s, {} dirty/s, asked at lines {}",
                        {logging::LogValue::of_unsigned(rate_u32(static_cast<float>(f.perf_ticks) / elapsed)),
                         logging::LogValue::of_unsigned(rate_u32(dirty_rate)),
                         logging::LogValue::of_text(codes_text(f.redraw_asks))});
  }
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
