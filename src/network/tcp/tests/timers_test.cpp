/*
 * Checks the two timer kinds the TCP code can run on: manual ones, which move only when told, and
 * ones driven by the io_context. Callbacks record what fired, and cancelled timers must leave no
 * trace.
 */
#include <string>
#include <vector>

#include "tcp_fixture.hpp"

namespace qorvat::network::tcp::testing {
namespace {

using std::chrono::seconds;

TEST_F(TcpTest, ManualTimersFireWhenDueEarliestFirstAndNeverOnceCancelled) {
  std::vector<std::string> fired;
  auto late = timers.start(seconds(30), [&] { fired.push_back("late"); });
  auto early = timers.start(seconds(10), [&] { fired.push_back("early"); });
  auto gone = timers.start(seconds(5), [&] { fired.push_back("gone"); });
  gone->cancel();
  timers.advance(seconds(9));
  poll();
  EXPECT_TRUE(fired.empty());
  // The clock now stands at 39 s, past both the 10 s and the 30 s timer.
  timers.advance(seconds(30));
  early->cancel();  // already posted: cancelling now still stops it
  poll();
  EXPECT_EQ(fired, std::vector<std::string>{"late"});
  EXPECT_EQ(timers.pending(), 0u);
  EXPECT_FALSE(timers.next_due().has_value());
}

TEST_F(TcpTest, AsioTimersFireOnTheLoopAndACancelledOneNeverDoes) {
  AsioTimers real(io);
  int fired = 0;
  auto t = real.start(std::chrono::hours(1), [&] { ++fired; });
  // The steps differ so that the sum tells which timer fired: 10 is this one alone, 11 would be
  // both.
  auto now = real.start(std::chrono::nanoseconds(0), [&] { fired += 10; });
  t->cancel();
  io.run_for(seconds(5));  // returns once both waits completed
  EXPECT_EQ(fired, 10);
  EXPECT_TRUE(io.stopped());
}

}  // namespace
}  // namespace qorvat::network::tcp::testing
