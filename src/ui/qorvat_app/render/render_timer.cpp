#include "qorvat/ui/qorvat_app/render/render_timer.hpp"

#include <utility>

#include "base/format.hpp"
#include "logging/log.hpp"

namespace qorvat::ui {
namespace {

// Millisecond counts of a frame fit 64 bits for any run of the program.
std::uint64_t narrow(unsigned __int128 v) noexcept {
  return v > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(v);
}

}  // namespace

unsigned __int128 elapsed_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept {
  if (to <= from) return 0;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  const auto s = static_cast<unsigned __int128>(ns / 1'000'000'000);
  return s * 1000 + static_cast<unsigned __int128>((ns % 1'000'000'000) / 1'000'000);
}

RenderTimer::RenderTimer(base::Clock& clock, std::string label)
    : clock_(&clock), start_(clock.monotonic_now()), label_(std::move(label)) {}

RenderTimer::RenderTimer(RenderTimer&& other) noexcept
    : verbose(other.verbose),
      done_(std::exchange(other.done_, true)),
      clock_(other.clock_),
      start_(other.start_),
      label_(std::move(other.label_)),
      stages_(std::move(other.stages_)) {}

RenderTimer::~RenderTimer() {
  if (!done_) log_report();
}

RenderTimer RenderTimer::start(base::Clock& clock, std::string label) { return RenderTimer(clock, std::move(label)); }

void RenderTimer::mark(std::string_view label) { stages_.push_back({label, elapsed_ms(start_, clock_->monotonic_now())}); }

void RenderTimer::report() && {
  if (std::exchange(done_, true)) return;
  log_report();
}

void RenderTimer::log_report() const {
  const unsigned __int128 t = elapsed_ms(start_, clock_->monotonic_now());
  if (t > 16) {
    logging::info("PERF: render took {}ms on {} (UI thread)",
                  {logging::LogValue::of_unsigned(narrow(t)), logging::LogValue::of_text(label_)});
  }
  if (t <= 1000 && !verbose) return;
  std::string list;
  unsigned __int128 previous = 0;
  for (const Stage& s : stages_) {
    if (!list.empty()) list += ", ";
    list += base::format("{} {}ms", s.label, narrow(s.ms >= previous ? s.ms - previous : 0));
    previous = s.ms;
  }
  const unsigned __int128 tail = stages_.empty() ? t : (t >= previous ? t - previous : 0);
  logging::info("PERF: render stages on {} \u2014 {}, tail {}ms",
                {logging::LogValue::of_text(label_), logging::LogValue::of_text(list),
                 logging::LogValue::of_unsigned(narrow(tail))});
}

}  // namespace qorvat::ui
