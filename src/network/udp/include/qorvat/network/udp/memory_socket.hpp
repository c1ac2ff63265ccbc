#pragma once
// The test double of the datagram socket: datagrams are delivered by hand,
// sends are recorded (or refused, when told), and readiness is posted on the
// given io_context, so a test runs the loop without waiting in real time.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::udp {

struct SentDatagram {
  base::Bytes bytes;
  SocketAddr to;
  friend bool operator==(const SentDatagram&, const SentDatagram&) = default;
};

class MemorySocket final : public DatagramSocket {
 public:
  MemorySocket(boost::asio::io_context& io, SocketAddr local) : io_(io), local_(local) {}

  // Queues a datagram for try_receive and wakes a pending readiness wait.
  void deliver(base::ByteView bytes, const SocketAddr& from);
  // Makes the next receive fail with `error` (the datagram queue is kept).
  void fail_next_receive(std::error_code error);
  // Makes every later send fail with `error`; nothing clears it.
  void fail_sends(std::error_code error);
  std::vector<SentDatagram> sent() const;
  void clear_sent();

  std::expected<Received, std::error_code> try_receive(std::span<std::uint8_t> buffer) override;
  void async_wait_readable(std::function<void(std::error_code)> ready) override;
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  SocketAddr local_addr() const override { return local_; }

 private:
  void wake_locked();

  boost::asio::io_context& io_;
  const SocketAddr local_;
  mutable std::mutex mu_;
  std::deque<SentDatagram> inbound_;  // (bytes, from)
  std::optional<std::error_code> receive_error_;
  std::optional<std::error_code> send_error_;
  std::vector<SentDatagram> sent_;
  std::function<void(std::error_code)> waiter_;
};

}  // namespace qorvat::network::udp
