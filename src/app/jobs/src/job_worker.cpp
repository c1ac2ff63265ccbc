#include "qorvat/app/jobs/job_worker.hpp"

#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "base/channel.hpp"
#include "base/fatal.hpp"
#include "base/thread.hpp"

namespace qorvat::app {

// What every copy of a worker's handle shares: the only sender of the job
// channel and the thread. An empty job on the channel tells the loop to stop.
struct JobWorker::Shared {
  base::Sender<Job> sender;
  std::mutex join_mu;
  std::thread thread;

  explicit Shared(base::Sender<Job> s) : sender(std::move(s)) {}

  // Runs when the last handle goes: no post can race with it.
  ~Shared() {
    (void)sender.send(Job{});  // the loop runs what is queued, then stops
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id()) {
      thread.detach();  // the last handle went inside a job; the loop ends by itself
    } else {
      thread.join();
    }
  }
};

bool JobWorker::post(Job job) const {
  if (!shared_ || !job) return false;
  // A refused job comes back inside the result and is destroyed with it.
  return shared_->sender.send(std::move(job)).has_value();
}

void JobWorker::finish() const {
  if (!shared_) return;
  (void)shared_->sender.send(Job{});
  std::lock_guard lock(shared_->join_mu);
  if (shared_->thread.joinable() && shared_->thread.get_id() != std::this_thread::get_id()) shared_->thread.join();
}

JobWorker spawn_job_worker(std::string name) {
  auto [sender, receiver] = base::channel<Job>();
  auto shared = std::make_shared<JobWorker::Shared>(std::move(sender));
  try {
    shared->thread = base::spawn_named(std::move(name), [receiver = std::move(receiver)]() mutable {
      // Dropped when the loop ends: jobs queued after a stop go unrun, and every
      // later post is refused.
      base::Receiver<Job> rx = std::move(receiver);
      while (std::optional<Job> job = rx.recv()) {
        if (!*job) break;
        (*job)();
      }
    });
  } catch (const std::system_error&) {
    base::fatal("job worker spawn at construction");
  }
  return JobWorker(std::move(shared));
}

}  // namespace qorvat::app
