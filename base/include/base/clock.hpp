#pragma once
// The clock and sleep seam: code that waits or times out asks a Clock, so
// tests drive time by hand and never wait in real time.

#include <chrono>
#include <mutex>

namespace base {

class Clock {
 public:
  using Monotonic = std::chrono::steady_clock::time_point;
  using Wall = std::chrono::system_clock::time_point;

  virtual ~Clock() = default;
  virtual Monotonic monotonic_now() = 0;
  virtual Wall wall_now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds d) = 0;
};

// The real clocks of the machine.
Clock& system_clock();

// A clock that moves only when told; sleeping advances it at once.
class ManualClock final : public Clock {
 public:
  ManualClock();
  Monotonic monotonic_now() override;
  Wall wall_now() override;
  void sleep_for(std::chrono::nanoseconds d) override;

  void advance(std::chrono::nanoseconds d);
  void set_wall(Wall t);
  // Total time spent in sleep_for so far.
  std::chrono::nanoseconds slept() const;

 private:
  mutable std::mutex mu_;
  Monotonic mono_;
  Wall wall_;
  std::chrono::nanoseconds slept_{0};
};

}  // namespace base
