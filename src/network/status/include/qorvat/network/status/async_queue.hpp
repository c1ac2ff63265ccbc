#pragma once
// A queue whose producers may be on any thread and whose one consumer waits on
// the network thread's io_context: pushes never block (a full or closed queue
// refuses), and a waiting consumer is woken on its io_context. Besides its count
// of items the queue may bound the bytes it holds (by a weight per item); a
// producer may ask to be woken when an item leaves.

#include <cstddef>
#include <cstdint>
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

enum class PushOutcome : std::uint8_t { pushed, full, closed };

template <class T>
class AsyncQueue {
 public:
  using Weigh = std::size_t (*)(const T&);

  explicit AsyncQueue(std::size_t capacity = std::numeric_limits<std::size_t>::max(),
                      std::size_t weight_budget = std::numeric_limits<std::size_t>::max(), Weigh weigh = nullptr)
      : capacity_(capacity), budget_(weight_budget), weigh_(weigh) {}

  // False when the queue is full or closed (the value is not taken).
  bool try_push(T value) { return push(value) == PushOutcome::pushed; }
  // The same, telling a full queue from a closed one; `value` is moved from
  // only when it was pushed. An item heavier than the room left counts as full.
  PushOutcome push(T& value) {
    std::lock_guard lock(mu_);
    if (closed_) return PushOutcome::closed;
    const std::size_t w = weigh_ ? weigh_(value) : 0;
    if (items_.size() >= capacity_ || w > budget_ - weight_) return PushOutcome::full;
    weight_ += w;
    items_.push_back(std::move(value));
    wake_locked();
    return PushOutcome::pushed;
  }
  // No more values; the consumer sees `closed` once the queue is empty.
  void close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    wake_locked();
    if (room_waiter_) boost::asio::post(*room_io_, std::exchange(room_waiter_, {}));
  }

  std::expected<T, base::RecvError> try_pop() {
    std::lock_guard lock(mu_);
    if (items_.empty()) return std::unexpected(closed_ ? base::RecvError::closed : base::RecvError::empty);
    T v = std::move(items_.front());
    items_.pop_front();
    if (weigh_) weight_ -= weigh_(v);
    if (room_waiter_) boost::asio::post(*room_io_, std::exchange(room_waiter_, {}));
    return v;
  }
  // Calls `ready` once on `io` when a value waits or the queue is closed.
  void async_wait(boost::asio::io_context& io, std::function<void()> ready) {
    std::lock_guard lock(mu_);
    waiter_io_ = &io;
    waiter_ = std::move(ready);
    if (!items_.empty() || closed_) wake_locked();
  }
  // Calls `room` once on `io` when the next item leaves or the queue closes (a
  // later call replaces an earlier wait). One producer waits at a time.
  void async_wait_room(boost::asio::io_context& io, std::function<void()> room) {
    std::lock_guard lock(mu_);
    room_io_ = &io;
    room_waiter_ = std::move(room);
    if (closed_) boost::asio::post(*room_io_, std::exchange(room_waiter_, {}));
  }
  bool closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }
  // The weight of the items held.
  std::size_t weight() const {
    std::lock_guard lock(mu_);
    return weight_;
  }

 private:
  void wake_locked() {
    if (!waiter_) return;
    boost::asio::post(*waiter_io_, std::exchange(waiter_, {}));
  }

  const std::size_t capacity_;
  const std::size_t budget_;
  const Weigh weigh_;
  mutable std::mutex mu_;
  std::size_t weight_ = 0;
  std::deque<T> items_;
  bool closed_ = false;
  boost::asio::io_context* waiter_io_ = nullptr;
  std::function<void()> waiter_;
  boost::asio::io_context* room_io_ = nullptr;
  std::function<void()> room_waiter_;
};

}  // namespace qorvat::network::status
