// Closing the window: hidden while resident, a quit otherwise or when asked
// for explicitly, and a quit never leaves before the queued durable writes are
// on disk.

#include <gtest/gtest.h>

#include <future>
#include <latch>

#include "app_testing.hpp"
#include "qorvat/platform/presence.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;

// on_close answers true when the application goes on running and false when it may end. The tests
// hold that answer against the window's visibility and the log lines.
class QuitPath : public testing::TickTest {
 protected:
  void TearDown() override {
    // This flag is global and outlives the app, so a window hidden by one test would still be
    // hidden in the next.
    platform::window_visible = true;
    TickTest::TearDown();
  }
  // Three durable writes queued behind a job that waits for `hold`.
  void queue_three_writes(std::latch& hold) {
    ASSERT_TRUE(qorvat::app::post_boxed_job(app->seal_worker, [&hold] { hold.wait(); }));
    for (int i = 0; i < 3; ++i) {
      // The job does nothing when run: the captured token is what counts as a pending write, for
      // as long as the queued job exists.
      ASSERT_TRUE(qorvat::app::post_boxed_job(app->seal_worker, [t = base::DurableWrites::raise(app->durable_writes)] {}));
    }
  }
  static std::vector<std::string> exit_lines() { return testing::log_lines_starting("EXIT:"); }
};

TEST_F(QuitPath, AResidentCloseHidesTheWindowAndKeepsRunning) {
  app->resident = true;
  platform::window_visible = true;
  EXPECT_TRUE(app->on_close());
  EXPECT_FALSE(platform::window_visible);
  EXPECT_EQ(lines_starting("RESIDENT:"),
            std::vector<std::string>{
                "RESIDENT: window hidden on close \u2014 still running; launch qorvat again to surface it"});
  EXPECT_TRUE(exit_lines().empty());
}

TEST_F(QuitPath, AnExplicitQuitBeatsResidency) {
  app->resident = true;
  // Both flags are set, so the result shows which one on_close obeys.
  app->quit_requested = true;  // Shift+Escape
  EXPECT_FALSE(app->on_close());
  EXPECT_EQ(exit_lines(), std::vector<std::string>{
                              "EXIT: deliberate quit (shift+close / Shift+Escape) \u2014 bypassing resident hide"});
  EXPECT_TRUE(lines_starting("RESIDENT:").empty());
}

TEST_F(QuitPath, WithNothingQueuedAQuitWritesNoExitLine) {
  EXPECT_FALSE(app->on_close());
  EXPECT_TRUE(exit_lines().empty());
}

TEST_F(QuitPath, AQuitWaitsForTheQueuedWritesAndSaysSo) {
  std::latch hold(1);
  queue_three_writes(hold);
  // The quit blocks until the writes are drained, so it runs on a second thread and leaves this
  // one free to release the latch.
  auto quit = std::async(std::launch::async, [this] { return app->on_close(); });
  // Wait until the quit is really draining; otherwise the timeout below could just mean that its
  // thread had not started yet.
  ASSERT_TRUE(app->durable_writes->wait_for_drainer(std::chrono::steady_clock::now() + 60s));
  EXPECT_EQ(quit.wait_for(0s), std::future_status::timeout) << "left before the writes were on disk";
  EXPECT_EQ(exit_lines(), std::vector<std::string>{
                              "EXIT: draining 3 queued durable write(s) before exit \u2014 quitting now would lose them"});
  hold.count_down();
  ASSERT_EQ(quit.wait_for(60s), std::future_status::ready);
  EXPECT_FALSE(quit.get());
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  EXPECT_EQ(exit_lines(), (std::vector<std::string>{
                              "EXIT: draining 3 queued durable write(s) before exit \u2014 quitting now would lose them",
                              "EXIT: durable writers drained \u2014 rows are on disk, safe to exit"}));
}

TEST_F(QuitPath, ATerminationRequestQuitsEvenWhenResidentAndDrainsToo) {
  app->resident = true;
  std::latch hold(1);
  queue_three_writes(hold);
  // on_terminate returns nothing, so the future tells only that it came back.
  auto quit = std::async(std::launch::async, [this] { app->on_terminate(); });
  ASSERT_TRUE(app->durable_writes->wait_for_drainer(std::chrono::steady_clock::now() + 60s));
  hold.count_down();
  ASSERT_EQ(quit.wait_for(60s), std::future_status::ready);
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  // The two lines are the start and the end of the drain; a termination logs no deliberate quit.
  EXPECT_EQ(exit_lines().size(), 2u);
  EXPECT_TRUE(lines_starting("RESIDENT:").empty());
}

}  // namespace
}  // namespace qorvat::ui
