#pragma once
// The relay inject queue: inner frames the relay pipe took out of service
// envelopes, for the UDP receive task. Bounded; the receive side waits on the
// network thread's io_context.

#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <mutex>

#include <boost/asio/io_context.hpp>

#include "base/bytes.hpp"
#include "base/channel.hpp"

namespace qorvat::network::status {

class RelayInjectQueue {
 public:
  static constexpr std::size_t kCapacity = 64;

  // False when the queue is full or closed (the frame is not taken).
  bool try_push(base::Bytes frame);
  // No more frames; the receive side sees `closed` once the queue is empty.
  void close();

  std::expected<base::Bytes, base::RecvError> try_pop();
  // Calls `ready` once on `io` when a frame waits or the queue is closed.
  void async_wait(boost::asio::io_context& io, std::function<void()> ready);

 private:
  void wake_locked();

  std::mutex mu_;
  std::deque<base::Bytes> frames_;
  bool closed_ = false;
  boost::asio::io_context* waiter_io_ = nullptr;
  std::function<void()> waiter_;
};

}  // namespace qorvat::network::status
