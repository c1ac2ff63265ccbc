#pragma once
// Time-outs on the network thread's io_context, counted by a base::Clock: the
// real timers wait on the machine's steady clock; the manual ones fire when a
// test moves its ManualClock on, so no test waits in real time.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/clock.hpp"

namespace qorvat::network::tcp {

// One pending wake-up. Cancelling it before it fires means it never fires;
// cancelling later does nothing.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void cancel() = 0;
};

class Timers {
 public:
  virtual ~Timers() = default;
  // Calls `fire` on the io_context's thread once `after` has passed on the clock.
  // The wake-up is kept until it fires or is cancelled, whether or not the handle is.
  virtual std::shared_ptr<Timer> start(std::chrono::nanoseconds after, std::function<void()> fire) = 0;
  virtual base::Clock& clock() = 0;
};

// Asio's steady timers on `io` (the system clock).
class AsioTimers final : public Timers {
 public:
  explicit AsioTimers(boost::asio::io_context& io) : io_(io) {}
  std::shared_ptr<Timer> start(std::chrono::nanoseconds after, std::function<void()> fire) override;
  base::Clock& clock() override { return base::system_clock(); }

 private:
  boost::asio::io_context& io_;
};

// The test double: wake-ups are due by the ManualClock; advance() moves the
// clock and posts every wake-up then due on `io`, earliest first.
class ManualTimers final : public Timers {
 public:
  ManualTimers(boost::asio::io_context& io, base::ManualClock& clock) : io_(io), clock_(clock) {}
  std::shared_ptr<Timer> start(std::chrono::nanoseconds after, std::function<void()> fire) override;
  base::Clock& clock() override { return clock_; }

  void advance(std::chrono::nanoseconds d);
  // Wake-ups neither fired nor cancelled.
  std::size_t pending() const;
  // When the earliest of them is due; none when there is none.
  std::optional<base::Clock::Monotonic> next_due() const;

 private:
  struct Entry;
  boost::asio::io_context& io_;
  base::ManualClock& clock_;
  std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace qorvat::network::tcp
