#pragma once
// Job workers: named threads that run one-shot jobs in the order they were posted.

#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "base/channel.hpp"

namespace qorvat::ui {

using Job = std::move_only_function<void()>;

class JobWorker {
 public:
  JobWorker(JobWorker&&) noexcept = default;
  JobWorker& operator=(JobWorker&& other) noexcept;
  JobWorker(const JobWorker&) = delete;
  JobWorker& operator=(const JobWorker&) = delete;
  // Lets the jobs already posted finish, then joins the thread.
  ~JobWorker();

  // Queues `job`; false when the worker has ended.
  bool post(Job job);
  // Lets the jobs already posted finish, then joins the thread; later posts fail.
  void finish() { stop(); }

 private:
  friend JobWorker spawn_job_worker(std::string name);
  JobWorker(base::Sender<Job> sender, std::thread thread)
      : sender_(std::move(sender)), thread_(std::move(thread)) {}
  void stop();

  std::optional<base::Sender<Job>> sender_;
  std::thread thread_;
};

// Starts the thread `name` (default stack size). A thread that cannot be started
// is a broken invariant.
JobWorker spawn_job_worker(std::string name);

}  // namespace qorvat::ui
