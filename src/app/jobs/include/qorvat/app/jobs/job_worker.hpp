#pragma once
// Job workers: named threads that run one-shot jobs one at a time, in the order
// they were posted, whatever thread posted them. A JobWorker is a cheap sending
// handle: copies share one worker, so jobs and other threads can post too.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace qorvat::app {

using Job = std::move_only_function<void()>;

// Dropping the last copy ends the worker: the jobs already queued still run,
// then the thread ends and is joined (the drop waits for it). When the last
// copy goes on the worker's own thread (inside a job), the thread ends by
// itself after the queue drains.
class JobWorker {
 public:
  // Queues `job`; never blocks. Once the worker has ended, the job is dropped
  // unrun (its destructor runs) and the answer is false; nothing else reports it.
  // An empty job is never queued (false).
  bool post(Job job) const;

  // Ends the worker for every copy: the jobs posted before still run, later
  // ones are dropped unrun; waits for the thread unless called from it.
  void finish() const;

 private:
  struct Shared;
  friend JobWorker spawn_job_worker(std::string name);
  explicit JobWorker(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  std::shared_ptr<Shared> shared_;
};

// Starts the thread `name` (default stack size; the kernel keeps the first 15
// bytes of the name). A thread that cannot be started is a broken invariant.
JobWorker spawn_job_worker(std::string name);

// Boxes a move-only job of any size and posts it; on a worker that has ended
// the job is dropped unrun (its destructor runs, its memory is freed).
template <class F>
  requires std::invocable<F&&> && std::move_constructible<F>
bool post_boxed_job(const JobWorker& worker, F job) {
  return worker.post([box = std::make_unique<F>(std::move(job))]() mutable { std::invoke(std::move(*box)); });
}

// The chain-sync build job goes to the worker as a boxed one-shot job.
template <class F>
  requires std::invocable<F&&> && std::move_constructible<F>
void post_chain_sync_job(const JobWorker& worker, F job) {
  (void)post_boxed_job(worker, std::move(job));
}

}  // namespace qorvat::app
