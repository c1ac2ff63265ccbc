#pragma once
// A queue whose producers may be on any thread and whose one consumer waits on
// the network thread's io_context: pushes never block (a full or closed queue
// refuses), and a waiting consumer is woken on its io_context.

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <limits>
#include <mutex>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "base/channel.hpp"

namespace qorvat::network::status {

template <class T>
class AsyncQueue {
 public:
  explicit AsyncQueue(std::size_t capacity = std::numeric_limits<std::size_t>::max()) : capacity_(capacity) {}

  // False when the queue is full or closed (the value is not taken).
  bool try_push(T value) {
    std::lock_guard lock(mu_);
    if (closed_ || items_.size() >= capacity_) return false;
    items_.push_back(std::move(value));
    wake_locked();
    return true;
  }
  // No more values; the consumer sees `closed` once the queue is empty.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    wake_locked();
  }

  std::expected<T, base::RecvError> try_pop() {
    std::lock_guard lock(mu_);
    if (items_.empty()) return std::unexpected(closed_ ? base::RecvError::closed : base::RecvError::empty);
    T v = std::move(items_.front());
    items_.pop_front();
    return v;
  }
  // Calls `ready` once on `io` when a value waits or the queue is closed.
  void async_wait(boost::asio::io_context& io, std::function<void()> ready) {
    std::lock_guard lock(mu_);
    waiter_io_ = &io;
    waiter_ = std::move(ready);
    if (!items_.empty() || closed_) wake_locked();
  }

 private:
  void wake_locked() {
    if (!waiter_) return;
    boost::asio::post(*waiter_io_, std::exchange(waiter_, {}));
  }

  const std::size_t capacity_;
  std::mutex mu_;
  std::deque<T> items_;
  bool closed_ = false;
  boost::asio::io_context* waiter_io_ = nullptr;
  std::function<void()> waiter_;
};

}  // namespace qorvat::network::status
