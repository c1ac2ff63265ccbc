/*
 * Checks both kinds of timers by driving an io_context by hand. With manual timers, advance only
 * posts the callbacks that are due, so each test calls poll afterwards to run them. The last test
 * runs the loop against the real steady clock.
 */
#include "qorvat/network/timer/timers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

namespace qorvat::network::timer {
namespace {

using std::chrono::seconds;

struct TimersTest : ::testing::Test {
  boost::asio::io_context io;
  base::ManualClock clock;
  ManualTimers timers{io, clock};
  void poll() {
    // An io_context that has run out of work stays stopped, and poll would run nothing without
    // this.
    io.restart();
    io.poll();
  }
};

TEST_F(TimersTest, ManualTimersFireWhenDueEarliestFirstAndNeverOnceCancelled) {
  std::vector<std::string> fired;
  auto late = timers.start(seconds(30), [&] { fired.push_back("late"); });
  auto early = timers.start(seconds(10), [&] { fired.push_back("early"); });
  auto gone = timers.start(seconds(5), [&] { fired.push_back("gone"); });
  gone->cancel();
  timers.advance(seconds(9));
  poll();
  EXPECT_TRUE(fired.empty());
  // The clock now stands at 39 s, past both 10 s and 30 s, so early and late are posted together.
  timers.advance(seconds(30));
  early->cancel();  // already posted: cancelling now still stops it
  poll();
  EXPECT_EQ(fired, std::vector<std::string>{"late"});
  EXPECT_EQ(timers.pending(), 0u);
  EXPECT_EQ(timers.asked(), (std::vector<std::chrono::nanoseconds>{seconds(30), seconds(10), seconds(5)}));
}

TEST_F(TimersTest, ACoroutineResumesOnlyAfterItsSleep) {
  int step = 0;
  boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<void> {
        step = 1;
        co_await async_sleep(timers, std::chrono::milliseconds(50));
        step = 2;
      },
      boost::asio::detached);
  // Runs the coroutine as far as its sleep; the 50 ms count from the clock's time at this point.
  poll();
  EXPECT_EQ(step, 1);
  timers.advance(std::chrono::milliseconds(49));
  poll();
  EXPECT_EQ(step, 1);
  timers.advance(std::chrono::milliseconds(1));
  poll();
  EXPECT_EQ(step, 2);
}

TEST_F(TimersTest, AsioTimersFireOnTheLoopAndACancelledOneNeverDoes) {
  AsioTimers real(io);
  int fired = 0;
  auto t = real.start(std::chrono::hours(1), [&] { ++fired; });
  auto now = real.start(std::chrono::nanoseconds(0), [&] { fired += 10; });
  t->cancel();
  io.run_for(seconds(5));  // returns once both waits completed
  // 10 means only the zero wait fired; 11 would mean the cancelled one did too.
  EXPECT_EQ(fired, 10);
  EXPECT_TRUE(io.stopped());
}

}  // namespace
}  // namespace qorvat::network::timer
