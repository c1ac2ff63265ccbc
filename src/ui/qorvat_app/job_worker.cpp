/*
 * Runs posted jobs one at a time, in a loop on a named thread that is fed through a channel.
 * Stopping, destroying or assigning over a worker drops the sender and waits for the thread, after
 * which posting returns false.
 */
#include "qorvat/ui/qorvat_app/job_worker.hpp"

#include <system_error>

#include "base/fatal.hpp"
#include "base/thread.hpp"

namespace qorvat::ui {

JobWorker& JobWorker::operator=(JobWorker&& other) noexcept {
  if (this != &other) {
    // The old thread must be joined first: assigning over a joinable std::thread ends the program.
    stop();
    sender_ = std::move(other.sender_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

JobWorker::~JobWorker() { stop(); }

void JobWorker::stop() {
  // The sender goes before the join, because the loop ends only when recv yields nothing; joining
  // first would wait forever.
  sender_.reset();
  if (thread_.joinable()) thread_.join();
}

bool JobWorker::post(Job job) { return sender_ && sender_->send(std::move(job)).has_value(); }

JobWorker spawn_job_worker(std::string name) {
  auto [sender, receiver] = base::channel<Job>();
  try {
    std::thread thread = base::spawn_named(std::move(name), [rx = std::move(receiver)]() mutable {
      while (auto job = rx.recv()) (*job)();
    });
    return JobWorker(std::move(sender), std::move(thread));
  } catch (const std::system_error&) {
    base::fatal("job worker spawn at construction");
  }
}

}  // namespace qorvat::ui
