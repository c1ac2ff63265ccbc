#pragma once
// The command loop's bell: the request channels ring it from any thread when a
// value arrives or their last sender goes, and the loop, with nothing in
// flight, waits on it for at most its idle wait instead of polling.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "qorvat/network/timer/timers.hpp"

namespace qorvat::network::status {

class LoopBell {
 public:
  // Any thread: ends the wait in progress, or the next one at once.
  void ring();
  // Waits on `io`'s thread until the bell rings or `limit` passed on `timers`.
  // A ring since the last wait ends it at once; either way the ring is taken.
  boost::asio::awaitable<void> wait(boost::asio::io_context& io, timer::Timers& timers, std::chrono::nanoseconds limit);

 private:
  std::mutex mu_;
  bool rung_ = false;
  std::function<void()> waiter_;  // ends the wait in progress; called once, under mu_
};

}  // namespace qorvat::network::status
