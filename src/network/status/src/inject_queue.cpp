/*
 * Hands frames across threads to one waiting reader: a push or a close wakes it, and it must call
 * async_wait again for the next wake.
 */
#include "qorvat/network/status/inject_queue.hpp"

#include <utility>

#include <boost/asio/post.hpp>

namespace qorvat::network::status {

void RelayInjectQueue::wake_locked() {
  if (!waiter_) return;
  // Emptying waiter_ allows one call per registration; posting keeps it from running inside this
  // call, under mu_.
  boost::asio::post(*waiter_io_, std::exchange(waiter_, {}));
}

bool RelayInjectQueue::try_push(base::Bytes frame) {
  std::lock_guard lock(mu_);
  if (closed_ || frames_.size() >= kCapacity) return false;
  frames_.push_back(std::move(frame));
  wake_locked();
  return true;
}

void RelayInjectQueue::close() {
  std::lock_guard lock(mu_);
  closed_ = true;
  wake_locked();
}

std::expected<base::Bytes, base::RecvError> RelayInjectQueue::try_pop() {
  std::lock_guard lock(mu_);
  // Frames queued before close are still delivered; closed is reported only once none remain.
  if (frames_.empty()) return std::unexpected(closed_ ? base::RecvError::closed : base::RecvError::empty);
  base::Bytes f = std::move(frames_.front());
  frames_.pop_front();
  return f;
}

void RelayInjectQueue::async_wait(boost::asio::io_context& io, std::function<void()> ready) {
  std::lock_guard lock(mu_);
  waiter_io_ = &io;
  waiter_ = std::move(ready);
  if (!frames_.empty() || closed_) wake_locked();
}

}  // namespace qorvat::network::status
