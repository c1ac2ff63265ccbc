#pragma once
// Unbounded multi-producer channel and a one-shot reply slot. Both ends learn
// when the other side is gone: a receiver whose senders were all dropped drains
// what is queued and then sees the channel closed; a sender whose receiver was
// dropped gets its value back.
//
// A receiver may ask to busy-wait a little before it sleeps (recv(spin)): each
// state keeps an atomic copy of "something to take", written under the lock
// and only read while spinning; the sleep that follows checks the real state.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "base/spin.hpp"

namespace base {

enum class RecvError { empty, closed };

namespace detail {

template <class T>
struct ChannelState {
  std::mutex mu;
  std::condition_variable cv;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiver_alive = true;
  // A value is queued or every sender is gone; set and cleared under mu.
  std::atomic<bool> ready{false};
  // Called after each send and when the last sender goes, outside the lock.
  std::function<void()> on_change;

  void update_ready_locked() { ready.store(!queue.empty() || senders == 0, std::memory_order_release); }

  // What ReceiverHalf asks of a state.
  bool senders_gone_locked() const { return senders == 0; }
  bool can_take_locked() const { return !queue.empty() || senders == 0; }
  std::atomic<bool>& ready_flag() { return ready; }
  std::optional<T> take_locked() {
    if (queue.empty()) return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    update_ready_locked();
    return value;
  }
  // Marks the receiver gone; the values it never took, to be destroyed unlocked.
  std::deque<T> drop_receiver_locked() {
    receiver_alive = false;
    return std::exchange(queue, {});
  }
};

// The receiving end over a shared `State`: blocking, deadline and polling takes,
// and the state told when the receiver goes.
template <class State, class T>
class ReceiverHalf {
 public:
  ReceiverHalf(ReceiverHalf&& other) noexcept : state_(std::move(other.state_)) {}
  ReceiverHalf& operator=(ReceiverHalf&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  ReceiverHalf(const ReceiverHalf&) = delete;
  ReceiverHalf& operator=(const ReceiverHalf&) = delete;
  ~ReceiverHalf() { drop(); }

  // Blocks until a value arrives; nullopt once the sending side is gone and
  // nothing is left to take. With a spin budget, busy-waits up to that long
  // before it sleeps.
  std::optional<T> recv(std::chrono::nanoseconds spin = {}) {
    if (!state_) return std::nullopt;
    spin_until_ready(spin, [&] { return state_->ready_flag().load(std::memory_order_acquire); });
    std::unique_lock lock(state_->mu);
    state_->cv.wait(lock, [&] { return state_->can_take_locked(); });
    return state_->take_locked();
  }

  // Like recv(), but gives up at `deadline` with RecvError::empty.
  template <class Clock, class Duration>
  std::expected<T, RecvError> recv_until(std::chrono::time_point<Clock, Duration> deadline) {
    if (!state_) return std::unexpected(RecvError::closed);
    std::unique_lock lock(state_->mu);
    state_->cv.wait_until(lock, deadline, [&] { return state_->can_take_locked(); });
    return take_or_why_locked();
  }

  std::expected<T, RecvError> try_recv() {
    if (!state_) return std::unexpected(RecvError::closed);
    std::lock_guard lock(state_->mu);
    return take_or_why_locked();
  }

  // Closes the receiving end at once: later sends give their value back. What
  // was queued and never taken comes back, so nothing slips in between.
  auto close() {
    decltype(state_->drop_receiver_locked()) left;
    if (!state_) return left;
    {
      std::lock_guard lock(state_->mu);
      left = state_->drop_receiver_locked();
    }
    state_.reset();
    return left;
  }

 protected:
  explicit ReceiverHalf(std::shared_ptr<State> s) : state_(std::move(s)) {}

  std::shared_ptr<State> state_;

 private:
  std::expected<T, RecvError> take_or_why_locked() {
    if (auto v = state_->take_locked()) return std::move(*v);
    return std::unexpected(state_->senders_gone_locked() ? RecvError::closed : RecvError::empty);
  }

  void drop() {
    if (!state_) return;
    decltype(state_->drop_receiver_locked()) dropped;  // destroyed once unlocked
    {
      std::lock_guard lock(state_->mu);
      dropped = state_->drop_receiver_locked();
    }
    state_.reset();
  }
};

}  // namespace detail

template <class T> class Sender;
template <class T> class Receiver;
template <class T> std::pair<Sender<T>, Receiver<T>> channel();
template <class T> std::pair<Sender<T>, Receiver<T>> channel(std::function<void()> on_change);

template <class T>
class Sender {
 public:
  Sender(const Sender& other) : state_(other.state_) {
    if (state_) {
      std::lock_guard lock(state_->mu);
      ++state_->senders;
    }
  }
  Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  // Queues `value`; hands it back when the receiver is gone.
  std::expected<void, T> send(T value) {
    if (!state_) return std::unexpected(std::move(value));
    {
      std::lock_guard lock(state_->mu);
      if (!state_->receiver_alive) return std::unexpected(std::move(value));
      state_->queue.push_back(std::move(value));
      state_->ready.store(true, std::memory_order_release);
    }
    state_->cv.notify_one();
    if (state_->on_change) state_->on_change();
    return {};
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mu);
    return !state_->receiver_alive;
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  friend std::pair<Sender<T>, Receiver<T>> channel<T>(std::function<void()>);
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> s) : state_(std::move(s)) {}

  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mu);
      last = --state_->senders == 0;
      state_->update_ready_locked();
    }
    if (last) {
      state_->cv.notify_all();
      if (state_->on_change) state_->on_change();
    }
    state_.reset();
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver : public detail::ReceiverHalf<detail::ChannelState<T>, T> {
  using Half = detail::ReceiverHalf<detail::ChannelState<T>, T>;

 public:
  // True once every sender is gone (queued values may still be waiting).
  bool senders_gone() const {
    std::lock_guard lock(this->state_->mu);
    return this->state_->senders == 0;
  }

  std::size_t size() const {
    std::lock_guard lock(this->state_->mu);
    return this->state_->queue.size();
  }

 private:
  friend std::pair<Sender<T>, Receiver<T>> channel<T>();
  friend std::pair<Sender<T>, Receiver<T>> channel<T>(std::function<void()>);
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> s) : Half(std::move(s)) {}
};

template <class T>
std::pair<Sender<T>, Receiver<T>> channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

// A channel that calls `on_change` (on the sending thread) after every value
// sent and when its last sender goes: how a receiver that waits on something
// else learns that there is something to take.
template <class T>
std::pair<Sender<T>, Receiver<T>> channel(std::function<void()> on_change) {
  auto state = std::make_shared<detail::ChannelState<T>>();
  state->on_change = std::move(on_change);
  return {Sender<T>(state), Receiver<T>(state)};
}

// A slot for exactly one value: one sender, one receiver.
template <class T> class OneShotSender;
template <class T> class OneShotReceiver;
template <class T> std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot();

namespace detail {

template <class T>
struct OneShotState {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<T> value;
  bool sender_alive = true;
  bool receiver_alive = true;
  // The sender has sent or gone; set under mu.
  std::atomic<bool> settled{false};

  // What ReceiverHalf asks of a state.
  bool senders_gone_locked() const { return !sender_alive; }
  bool can_take_locked() const { return value.has_value() || !sender_alive; }
  std::atomic<bool>& ready_flag() { return settled; }
  std::optional<T> take_locked() { return std::exchange(value, std::nullopt); }
  std::optional<T> drop_receiver_locked() {
    receiver_alive = false;
    return std::exchange(value, std::nullopt);
  }
};

}  // namespace detail

template <class T>
class OneShotSender {
 public:
  OneShotSender(OneShotSender&& other) noexcept : state_(std::move(other.state_)) {}
  OneShotSender& operator=(OneShotSender&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneShotSender(const OneShotSender&) = delete;
  OneShotSender& operator=(const OneShotSender&) = delete;
  ~OneShotSender() { drop(); }

  // Delivers `value` and spends the sender; hands it back when the receiver is gone.
  std::expected<void, T> send(T value) && {
    if (!state_) return std::unexpected(std::move(value));
    {
      std::lock_guard lock(state_->mu);
      if (!state_->receiver_alive) {
        state_->sender_alive = false;
        state_.reset();
        return std::unexpected(std::move(value));
      }
      state_->value.emplace(std::move(value));
      state_->sender_alive = false;
      state_->settled.store(true, std::memory_order_release);
    }
    state_->cv.notify_all();
    state_.reset();
    return {};
  }

  bool is_closed() const {
    if (!state_) return true;
    std::lock_guard lock(state_->mu);
    return !state_->receiver_alive;
  }

 private:
  friend std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot<T>();
  explicit OneShotSender(std::shared_ptr<detail::OneShotState<T>> s) : state_(std::move(s)) {}

  void drop() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mu);
      state_->sender_alive = false;
      state_->settled.store(true, std::memory_order_release);
    }
    state_->cv.notify_all();
    state_.reset();
  }

  std::shared_ptr<detail::OneShotState<T>> state_;
};

template <class T>
class OneShotReceiver : public detail::ReceiverHalf<detail::OneShotState<T>, T> {
 private:
  friend std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot<T>();
  explicit OneShotReceiver(std::shared_ptr<detail::OneShotState<T>> s)
      : detail::ReceiverHalf<detail::OneShotState<T>, T>(std::move(s)) {}
};

template <class T>
std::pair<OneShotSender<T>, OneShotReceiver<T>> oneshot() {
  auto state = std::make_shared<detail::OneShotState<T>>();
  return {OneShotSender<T>(state), OneShotReceiver<T>(state)};
}

}  // namespace base
