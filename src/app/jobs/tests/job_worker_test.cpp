#include "qorvat/app/jobs/job_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/thread.hpp"

namespace qorvat::app {
namespace {

// A job that counts whether its body ran and whether it was destroyed (moves
// hand the count over, so only the last owner counts).
struct CountedJob {
  std::shared_ptr<std::atomic<int>> ran = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> dropped = std::make_shared<std::atomic<int>>(0);
  bool owner = true;

  CountedJob() = default;
  CountedJob(CountedJob&& other) noexcept
      : ran(other.ran), dropped(other.dropped), owner(std::exchange(other.owner, false)) {}
  CountedJob& operator=(CountedJob&&) = delete;
  ~CountedJob() {
    if (owner) ++*dropped;
  }
  void operator()() { ++*ran; }
};

TEST(JobWorker, RunsJobsOneAtATimeInPostOrder) {
  JobWorker worker = spawn_job_worker("test-order");
  std::vector<std::string> trace;  // touched by the worker only
  std::atomic<int> running = 0;
  std::atomic<bool> overlapped = false;
  std::latch release(1);
  std::latch done(1);
  auto step = [&](std::string name, bool wait) {
    return [&, name, wait] {
      if (running.fetch_add(1) != 0) overlapped = true;
      trace.push_back(name + "+");
      if (wait) release.wait();
      trace.push_back(name + "-");
      running.fetch_sub(1);
    };
  };
  ASSERT_TRUE(worker.post(step("A", true)));
  // B is posted from another thread through a copy while A still runs.
  std::thread([copy = worker, &step] { EXPECT_TRUE(copy.post(step("B", false))); }).join();
  ASSERT_TRUE(worker.post(step("C", false)));
  ASSERT_TRUE(worker.post([&] { done.count_down(); }));
  release.count_down();
  done.wait();
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(trace, (std::vector<std::string>{"A+", "A-", "B+", "B-", "C+", "C-"}));
}

TEST(JobWorker, ABlockedSealJobDoesNotHoldUpTheBraidWorker) {
  JobWorker seal = spawn_job_worker("qorvat-seal");
  JobWorker braid = spawn_job_worker("qorvat-braid");
  std::latch release_seal(1);
  std::latch braid_ran(1);
  std::string seal_name, braid_name;
  ASSERT_TRUE(seal.post([&] {
    seal_name = base::thread_name();
    release_seal.wait();
  }));
  ASSERT_TRUE(braid.post([&] {
    braid_name = base::thread_name();
    braid_ran.count_down();
  }));
  braid_ran.wait();  // would hang if the braid job waited for the seal worker
  release_seal.count_down();
  seal.finish();
  // Both names fit the kernel's 15 bytes whole.
  EXPECT_EQ(seal_name, "qorvat-seal");
  EXPECT_EQ(braid_name, "qorvat-braid");
}

TEST(JobWorker, APostAfterTheWorkerEndedDropsTheJobUnrun) {
  JobWorker worker = spawn_job_worker("test-ended");
  const JobWorker copy = worker;
  worker.finish();

  CountedJob plain;
  auto ran = plain.ran, dropped = plain.dropped;
  EXPECT_FALSE(copy.post(std::move(plain)));
  EXPECT_EQ(ran->load(), 0);
  EXPECT_EQ(dropped->load(), 1);

  CountedJob boxed;
  auto boxed_ran = boxed.ran, boxed_dropped = boxed.dropped;
  post_chain_sync_job(worker, std::move(boxed));
  EXPECT_EQ(boxed_ran->load(), 0);
  EXPECT_EQ(boxed_dropped->load(), 1);

  worker.finish();  // a second finish is harmless
}

TEST(JobWorker, BoxedJobsRunOnceAndAreFreedAfterwards) {
  JobWorker worker = spawn_job_worker("test-boxed");
  struct Large {
    std::array<std::uint8_t, 168> record{};
  };
  CountedJob job;
  auto ran = job.ran, dropped = job.dropped;
  std::latch done(1);
  post_chain_sync_job(worker, [job = std::move(job), record = Large{}]() mutable {
    EXPECT_EQ(record.record.size(), 168u);
    job();
  });
  ASSERT_TRUE(worker.post([&] { done.count_down(); }));
  done.wait();
  EXPECT_EQ(ran->load(), 1);
  EXPECT_EQ(dropped->load(), 1);
}

TEST(JobWorker, EightThreadsPostingThroughCopiesRunEveryJobOnceInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 5000;
  std::vector<std::atomic<int>> runs(kThreads * kPerThread);
  std::vector<int> next(kThreads, 0);  // touched by the worker only
  std::atomic<int> out_of_order = 0;
  {
    std::optional<JobWorker> worker = spawn_job_worker("test-fan-in");
    std::latch start(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
      posters.emplace_back([&, t, copy = *worker] {
        start.arrive_and_wait();
        for (int i = 0; i < kPerThread; ++i) {
          EXPECT_TRUE(copy.post([&, t, i] {
            ++runs[static_cast<std::size_t>(t * kPerThread + i)];
            if (next[static_cast<std::size_t>(t)]++ != i) ++out_of_order;
          }));
        }
      });
    }
    for (std::thread& p : posters) p.join();
    worker.reset();  // the last handle: queued jobs run, then the thread is joined
  }
  EXPECT_EQ(out_of_order.load(), 0);
  int wrong = 0;
  for (const auto& r : runs) wrong += r.load() != 1;
  EXPECT_EQ(wrong, 0);
}

TEST(JobWorker, DroppingEveryHandleRunsTheQueuedJobsThenEndsTheThread) {
  std::optional<JobWorker> worker = spawn_job_worker("test-drain");
  std::latch dropping(1);
  std::latch gate(1);
  std::atomic<int> ran = 0;
  ASSERT_TRUE(worker->post([&] { gate.wait(); }));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(worker->post([&] { ++ran; }));
  std::thread opener([&] {
    dropping.wait();
    gate.count_down();
  });
  dropping.count_down();
  worker.reset();  // returns once the thread has ended
  EXPECT_EQ(ran.load(), 100);
  opener.join();
}

TEST(JobWorker, TheLastHandleDroppedInsideAJobLetsTheQueueDrainWithoutJoiningItself) {
  std::optional<JobWorker> worker = spawn_job_worker("test-self");
  std::latch gate(1);
  std::latch last_ran(1);
  std::atomic<int> ran = 0;
  // The job owns a copy of the handle; once the test drops its own, the copy is
  // the last one and goes on the worker's thread when the job is freed.
  ASSERT_TRUE(worker->post([&, self = *worker] {
    gate.wait();
    ++ran;
  }));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(worker->post([&] { ++ran; }));
  ASSERT_TRUE(worker->post([&] { last_ran.count_down(); }));
  worker.reset();  // not the last handle: returns at once
  gate.count_down();
  last_ran.wait();
  EXPECT_EQ(ran.load(), 11);
}

TEST(JobWorker, AnEmptyJobIsRefusedAndDoesNotStopTheWorker) {
  JobWorker worker = spawn_job_worker("test-empty");
  EXPECT_FALSE(worker.post(Job{}));
  std::latch done(1);
  ASSERT_TRUE(worker.post([&] { done.count_down(); }));
  done.wait();
}

TEST(JobWorker, FinishLetsTheJobsPostedBeforeRun) {
  JobWorker worker = spawn_job_worker("test-finish");
  std::atomic<int> ran = 0;
  for (int i = 0; i < 50; ++i) ASSERT_TRUE(worker.post([&] { ++ran; }));
  worker.finish();
  EXPECT_EQ(ran.load(), 50);
  EXPECT_FALSE(worker.post([&] { ++ran; }));
  EXPECT_EQ(ran.load(), 50);
}

}  // namespace
}  // namespace qorvat::app
