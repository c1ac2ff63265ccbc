/*
 * Supplies time from the system, or from a manual clock that moves only when told to. The manual
 * clock guards its state with one mutex, so one thread can advance it while others read it.
 */
#include "base/clock.hpp"

#include <thread>

namespace base {
namespace {

class SystemClock final : public Clock {
 public:
  Monotonic monotonic_now() override { return std::chrono::steady_clock::now(); }
  Wall wall_now() override { return std::chrono::system_clock::now(); }
  void sleep_for(std::chrono::nanoseconds d) override { std::this_thread::sleep_for(d); }
};

}  // namespace

Clock& system_clock() {
  // Built on first use, which the language makes thread-safe, and shared by every caller.
  static SystemClock clock;
  return clock;
}

// Starts at an arbitrary fixed point so tests are repeatable.
ManualClock::ManualClock()
    : mono_(std::chrono::hours(1000)), wall_(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1)) {}

Clock::Monotonic ManualClock::monotonic_now() {
  std::lock_guard lock(mu_);
  return mono_;
}

Clock::Wall ManualClock::wall_now() {
  std::lock_guard lock(mu_);
  return wall_;
}

// Does not block: both times jump ahead by d, and slept_ records the total. Negative durations are
// ignored here, while advance applies them.
void ManualClock::sleep_for(std::chrono::nanoseconds d) {
  std::lock_guard lock(mu_);
  if (d.count() < 0) return;
  mono_ += d;
  wall_ += std::chrono::duration_cast<Wall::duration>(d);
  slept_ += d;
}

void ManualClock::advance(std::chrono::nanoseconds d) {
  std::lock_guard lock(mu_);
  mono_ += d;
  wall_ += std::chrono::duration_cast<Wall::duration>(d);
}

// Moves the wall time alone, as when a user resets the clock; monotonic time is unaffected.
void ManualClock::set_wall(Wall t) {
  std::lock_guard lock(mu_);
  wall_ = t;
}

std::chrono::nanoseconds ManualClock::slept() const {
  std::lock_guard lock(mu_);
  return slept_;
}

}  // namespace base
