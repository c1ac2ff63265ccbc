/*
 * Hands one job at a time to a thread started on first use, through fields guarded by mu_; one
 * condition variable signals both directions.
 */
#include "side_worker.hpp"

#include <system_error>

#include "base/thread.hpp"

namespace belmistrad {

SideWorker::~SideWorker() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mu_);
    // Set under the lock, so the worker can't miss it between testing the predicate and going to
    // sleep.
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

bool SideWorker::start() {
  if (thread_.joinable()) return true;
  if (failed_) return false;
  try {
    thread_ = base::spawn_named("yelb-mirror", [this] { serve(); });
  } catch (const std::system_error&) {
    failed_ = true;
    return false;
  }
  return true;
}

void SideWorker::serve() {
  std::unique_lock lock(mu_);
  for (;;) {
    cv_.wait(lock, [&] { return stop_ || job_ != nullptr; });
    if (stop_) return;
    Job job = job_;
    void* arg = arg_;
    lock.unlock();
    job(arg);
    lock.lock();
    // Cleared before the next wait, or the loop would run the same job again.
    job_ = nullptr;
    busy_ = false;
    cv_.notify_all();
  }
}

void SideWorker::run(Job beside, void* beside_arg, Job here, void* here_arg) {
  if (!start()) {
    here(here_arg);
    beside(beside_arg);
    return;
  }
  {
    std::lock_guard lock(mu_);
    job_ = beside;
    arg_ = beside_arg;
    busy_ = true;
  }
  cv_.notify_all();
  here(here_arg);
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return !busy_; });
}

}  // namespace belmistrad
