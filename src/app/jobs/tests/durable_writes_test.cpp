#include "base/durable_writes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>

#include "qorvat/app/jobs/job_worker.hpp"

namespace qorvat::app {
namespace {

using std::chrono::steady_clock;

TEST(DurableWrites, ATicketCarriedByAJobLowersTheCountWhenTheJobEnds) {
  auto gate = std::make_shared<base::DurableWrites>();
  JobWorker worker = spawn_job_worker("test-durable");
  std::latch hold(1);
  ASSERT_TRUE(post_boxed_job(worker, [&hold, ticket = base::DurableWrites::raise(gate)] { hold.wait(); }));
  EXPECT_EQ(gate->pending(), 1u);
  EXPECT_FALSE(gate->wait_drained(steady_clock::now() + std::chrono::milliseconds(20)));
  hold.count_down();
  EXPECT_TRUE(gate->wait_drained(steady_clock::now() + std::chrono::seconds(60)));
  EXPECT_EQ(gate->pending(), 0u);
}

TEST(DurableWrites, AJobDroppedUnrunCannotHoldTheQuit) {
  auto gate = std::make_shared<base::DurableWrites>();
  JobWorker worker = spawn_job_worker("test-durable");
  worker.finish();
  bool ran = false;
  EXPECT_FALSE(post_boxed_job(worker, [&ran, ticket = base::DurableWrites::raise(gate)] { ran = true; }));
  EXPECT_FALSE(ran);
  EXPECT_EQ(gate->pending(), 0u);
  gate->wait_drained();  // returns at once
}

}  // namespace
}  // namespace qorvat::app
