#pragma once
// A clock for threads that pace themselves by sleeping (a call's engine): it
// reads the test's manual clock, and a sleep lasts until the test has moved
// that clock past the sleep's end. The test moves time with advance() and
// knows the paced threads are at rest again once they have begun as many new
// sleeps as there are threads, so every pass of theirs runs at a time the test
// chose. Once free, a sleep moves the manual clock itself, as its own does.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "base/clock.hpp"
#include "base/testing/eventually.hpp"

namespace qorvat::testing {

class PacedClock final : public base::Clock {
 public:
  explicit PacedClock(base::ManualClock& inner) : inner_(inner) {}

  Monotonic monotonic_now() override { return inner_.monotonic_now(); }
  Wall wall_now() override { return inner_.wall_now(); }
  void sleep_for(std::chrono::nanoseconds d) override {
    std::unique_lock lock(mu_);
    if (free_) {
      lock.unlock();
      inner_.sleep_for(d);
      return;
    }
    const Monotonic until = inner_.monotonic_now() + d;
    ++sleeps_;
    ++asleep_;
    cv_.notify_all();
    cv_.wait(lock, [&] { return free_ || inner_.monotonic_now() >= until; });
    --asleep_;
  }

  // Moves the manual clock by `d`; the sleeps it ends wake.
  void advance(std::chrono::nanoseconds d) {
    {
      const std::scoped_lock lock(mu_);
      inner_.advance(d);
    }
    cv_.notify_all();
  }
  std::uint64_t sleeps() const {
    const std::scoped_lock lock(mu_);
    return sleeps_;
  }
  // Waits until `count` sleeps have begun in all, or `threads` threads sleep
  // at once; false when the event bound passed first.
  bool slept(std::uint64_t count) { return wait([&] { return sleeps_ >= count; }); }
  bool asleep(int threads) { return wait([&] { return asleep_ >= threads; }); }
  // Sleeps from now on move the manual clock (and every sleeper wakes).
  void run_free() {
    {
      const std::scoped_lock lock(mu_);
      free_ = true;
    }
    cv_.notify_all();
  }

 private:
  template <class Ready>
  bool wait(Ready ready) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, base::testing::kEventBound, ready);
  }

  base::ManualClock& inner_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t sleeps_ = 0;
  int asleep_ = 0;
  bool free_ = false;
};

}  // namespace qorvat::testing
