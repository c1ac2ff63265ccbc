#include "qorvat/network/status/outgoing_datagrams.hpp"

#include <system_error>

#include "base/fatal.hpp"

namespace qorvat::network::status {
namespace {

// The slot's lock; one that cannot be taken ends the process through the crash hook.
std::unique_lock<std::mutex> lock_slot(std::mutex& mu) {
  try {
    return std::unique_lock(mu);
  } catch (const std::system_error&) {
    base::fatal("outgoing datagram slot: its lock failed");
  }
}

}  // namespace

void OutgoingDatagramSlot::install(std::shared_ptr<OutgoingDatagramQueue> queue) {
  std::shared_ptr<OutgoingDatagramQueue> old;
  {
    const auto lock = lock_slot(mu_);
    old = std::exchange(queue_, std::move(queue));
  }
  if (old) old->close();
}

void OutgoingDatagramSlot::withdraw(const std::shared_ptr<OutgoingDatagramQueue>& queue) {
  if (!queue) return;
  {
    const auto lock = lock_slot(mu_);
    if (queue_ == queue) queue_.reset();
  }
  queue->close();
}

bool OutgoingDatagramSlot::send(base::Bytes bytes, const SocketAddr& to) {
  std::shared_ptr<OutgoingDatagramQueue> queue;
  {
    const auto lock = lock_slot(mu_);
    queue = queue_;
  }
  return queue && queue->try_push({std::move(bytes), to});
}

namespace {

// The wait is kept by the queue itself, so it points back at the queue weakly:
// a queue dropped from the slot ends the task.
void sender_turn(boost::asio::io_context& io, const std::shared_ptr<OutgoingDatagramQueue>& queue,
                 std::shared_ptr<udp::DatagramSocket> socket) {
  for (;;) {
    auto d = queue->try_pop();
    if (!d) {
      if (d.error() == base::RecvError::closed) return;
      break;
    }
    (void)udp::udp_send_to(*socket, d->bytes, d->to);
  }
  queue->async_wait(io, [&io, weak = std::weak_ptr(queue), socket = std::move(socket)]() mutable {
    if (auto q = weak.lock()) sender_turn(io, q, std::move(socket));
  });
}

}  // namespace

void udp_sender_task(boost::asio::io_context& io, std::shared_ptr<OutgoingDatagramQueue> queue,
                     std::shared_ptr<udp::DatagramSocket> socket) {
  sender_turn(io, queue, std::move(socket));
}

}  // namespace qorvat::network::status
