#pragma once
// Time-outs and sleeps on the network thread's io_context, counted by a
// base::Clock: the real timers wait on the machine's steady clock; the manual
// ones fire when a test moves its ManualClock on, so no test waits in real time.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "base/clock.hpp"

namespace qorvat::network::timer {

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
  // Every wait asked for, in order.
  const std::vector<std::chrono::nanoseconds>& asked() const { return asked_; }

 private:
  struct Entry;
  boost::asio::io_context& io_;
  base::ManualClock& clock_;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<std::chrono::nanoseconds> asked_;
};

// Waits `d` as a coroutine step.
inline boost::asio::awaitable<void> async_sleep(Timers& timers, std::chrono::nanoseconds d) {
  co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
      [&timers, d](auto handler) {
        auto h = std::make_shared<decltype(handler)>(std::move(handler));
        timers.start(d, [h] { std::move (*h)(); });
      },
      boost::asio::use_awaitable);
}

}  // namespace qorvat::network::timer
