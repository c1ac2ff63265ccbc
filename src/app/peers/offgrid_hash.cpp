#include "qorvat/app/peers/offgrid_hash.hpp"

#include <utility>

namespace qorvat::app::peers {

OffGridHasher::OffGridHasher(network::HandleHasher hash, std::function<void()> done)
    : hash_(std::move(hash)), done_(std::move(done)) {}

OffGridHasher::~OffGridHasher() {
  {
    std::lock_guard lock(mu_);
    waiting_.reset();
  }
  if (thread_.joinable()) thread_.join();
}

void OffGridHasher::submit(std::string handle) {
  std::lock_guard lock(mu_);
  waiting_ = std::move(handle);
  ++generation_;
  ready_.reset();
  if (running_) return;
  running_ = true;
  // The last thread has left its loop (it cleared `running_` under this lock).
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this] { run(); });
}

std::optional<OffGridHashJob> OffGridHasher::take() {
  std::lock_guard lock(mu_);
  return std::exchange(ready_, std::nullopt);
}

void OffGridHasher::run() {
  for (;;) {
    std::string handle;
    std::uint64_t generation = 0;
    {
      std::lock_guard lock(mu_);
      if (!waiting_) {
        running_ = false;
        return;
      }
      handle = std::move(*waiting_);
      waiting_.reset();
      generation = generation_;
    }
    const auto hash = hash_(handle);
    bool newest = false;
    {
      std::lock_guard lock(mu_);
      newest = generation == generation_;
      if (newest) ready_ = OffGridHashJob{std::move(handle), hash};
    }
    if (newest && done_) done_();
  }
}

}  // namespace qorvat::app::peers
