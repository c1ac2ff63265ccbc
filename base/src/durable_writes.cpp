/*
 * Counts writes in progress and lets threads wait until none remain. raise adds one and hands out
 * a ticket whose destructor takes it off again. One condition variable serves both those waiting
 * for zero and those waiting for a drainer, hence notify_all.
 */
#include "base/durable_writes.hpp"

namespace base {

DurableWrites::Ticket::~Ticket() {
  if (gate_) gate_->lower();
}

DurableWrites::Ticket DurableWrites::raise(const std::shared_ptr<DurableWrites>& gate) {
  {
    std::lock_guard lock(gate->mu_);
    ++gate->pending_;
  }
  return Ticket(gate);
}

void DurableWrites::lower() {
  {
    std::lock_guard lock(mu_);
    --pending_;
  }
  cv_.notify_all();
}

std::uint64_t DurableWrites::pending() const {
  std::lock_guard lock(mu_);
  return pending_;
}

bool DurableWrites::wait_drained(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mu_);
  return cv_.wait_until(lock, deadline, [&] { return pending_ == 0; });
}

void DurableWrites::wait_drained() const {
  std::unique_lock lock(mu_);
  cv_.wait(lock, [&] { return pending_ == 0; });
}

bool DurableWrites::drain(const std::function<void(std::uint64_t)>& waiting) const {
  std::unique_lock lock(mu_);
  if (pending_ == 0) return false;
  // Runs with mu_ held, so a slow callback holds up every raise and lower.
  if (waiting) waiting(pending_);
  ++drainers_;
  // Wakes wait_for_drainer; the lock is released only inside the wait below, when drainers_ is
  // already raised.
  cv_.notify_all();
  cv_.wait(lock, [&] { return pending_ == 0; });
  --drainers_;
  return true;
}

bool DurableWrites::wait_for_drainer(std::chrono::steady_clock::time_point deadline) const {
  std::unique_lock lock(mu_);
  return cv_.wait_until(lock, deadline, [&] { return drainers_ > 0; });
}

}  // namespace base
