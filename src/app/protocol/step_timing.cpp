// The pump's step timing: the slow-step log and a timed apply.

#include <cstdint>
#include <string>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/network_events/arm_stats.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {
namespace {

using Monotonic = base::Clock::Monotonic;

// A step that took longer than this stalled the interface.
constexpr std::uint64_t kSlowStepMs = 50;

}  // namespace

void log_if_slow(std::string_view label, Monotonic from, Monotonic to) {
  const std::uint64_t ms = whole_ms(from, to);
  if (ms <= kSlowStepMs) return;
  logging::log_record(logging::Level::info, "PERF: {} took {}ms (UI thread)",
                      {logging::LogValue::of_text(std::string(label)), logging::LogValue::of_unsigned(ms)});
}

void timed_apply(AppState& app, std::string_view label, const std::function<void()>& apply) {
  base::Clock& clock = app.clock();
  const auto start = clock.monotonic_now();
  apply();
  const auto end = clock.monotonic_now();
  log_if_slow(label, start, end);
  add_step_time(app, label, span_ms(start, end));
}

}  // namespace qorvat::app
