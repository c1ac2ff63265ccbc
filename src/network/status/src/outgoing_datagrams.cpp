#include "qorvat/network/status/outgoing_datagrams.hpp"

namespace qorvat::network::status {

void OutgoingDatagramSlot::install(std::shared_ptr<OutgoingDatagramQueue> queue) {
  std::shared_ptr<OutgoingDatagramQueue> old;
  {
    std::lock_guard lock(mu_);
    old = std::exchange(queue_, std::move(queue));
  }
  if (old) old->close();
}

void OutgoingDatagramSlot::withdraw(const std::shared_ptr<OutgoingDatagramQueue>& queue) {
  if (!queue) return;
  {
    std::lock_guard lock(mu_);
    if (queue_ == queue) queue_.reset();
  }
  queue->close();
}

bool OutgoingDatagramSlot::send(base::Bytes bytes, const SocketAddr& to) {
  std::shared_ptr<OutgoingDatagramQueue> queue;
  {
    std::lock_guard lock(mu_);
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
