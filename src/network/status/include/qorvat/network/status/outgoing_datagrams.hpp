#pragma once
// Datagrams other threads send from the device's port: they queue them through
// the slot, and the UDP sender task on the network thread sends each in order.

#include <memory>
#include <mutex>
#include <utility>

#include <boost/asio/io_context.hpp>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/async_queue.hpp"
#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::status {

struct OutgoingDatagram {
  base::Bytes bytes;
  SocketAddr to;
};
using OutgoingDatagramQueue = AsyncQueue<OutgoingDatagram>;

// The program's one place to queue a datagram: the command loop installs a new
// queue at its start, replacing (and closing) the earlier one.
class OutgoingDatagramSlot {
 public:
  void install(std::shared_ptr<OutgoingDatagramQueue> queue);
  // Closes `queue` and takes it out of the slot if it is still the one
  // installed. Its sender's wait holds the socket, so the loop that installed
  // it calls this before its runtime ends.
  void withdraw(const std::shared_ptr<OutgoingDatagramQueue>& queue);
  // False when no queue is installed or it refused.
  bool send(base::Bytes bytes, const SocketAddr& to);

 private:
  std::mutex mu_;
  std::shared_ptr<OutgoingDatagramQueue> queue_;
};

// Sends every queued datagram with udp_send_to (errors are dropped) until the
// queue is closed. The task keeps itself alive while it waits.
void udp_sender_task(boost::asio::io_context& io, std::shared_ptr<OutgoingDatagramQueue> queue,
                     std::shared_ptr<udp::DatagramSocket> socket);

}  // namespace qorvat::network::status
