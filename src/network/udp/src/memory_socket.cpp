/*
 * Stands in for a UDP socket in memory: datagrams are delivered into a queue by hand, and sends
 * are collected in a list. One mutex guards the queue, the list, the injected errors and the
 * single waiting handler.
 */
#include "qorvat/network/udp/memory_socket.hpp"

#include <algorithm>

#include <boost/asio/post.hpp>

namespace qorvat::network::udp {

void MemorySocket::wake_locked() {
  if (!waiter_) return;
  // Posted, not called, because the mutex is held here and the handler may call back into this
  // socket. Emptying waiter_ makes each wait fire once.
  boost::asio::post(io_, [ready = std::exchange(waiter_, {})] { ready({}); });
}

void MemorySocket::deliver(base::ByteView bytes, const SocketAddr& from) {
  std::lock_guard lock(mu_);
  inbound_.push_back({base::Bytes(bytes.begin(), bytes.end()), from});
  wake_locked();
}

void MemorySocket::fail_next_receive(std::error_code error) {
  std::lock_guard lock(mu_);
  receive_error_ = error;
  wake_locked();
}

void MemorySocket::fail_sends(std::error_code error) {
  std::lock_guard lock(mu_);
  send_error_ = error;
}

std::vector<SentDatagram> MemorySocket::sent() const {
  std::lock_guard lock(mu_);
  return sent_;
}

void MemorySocket::clear_sent() {
  std::lock_guard lock(mu_);
  sent_.clear();
}

std::expected<Received, std::error_code> MemorySocket::try_receive(std::span<std::uint8_t> buffer) {
  std::lock_guard lock(mu_);
  // A receive error is given once, ahead of queued datagrams; a send error stays set.
  if (receive_error_) return std::unexpected(*std::exchange(receive_error_, std::nullopt));
  if (inbound_.empty()) return std::unexpected(std::make_error_code(std::errc::operation_would_block));
  SentDatagram d = std::move(inbound_.front());
  inbound_.pop_front();
  const std::size_t n = std::min(d.bytes.size(), buffer.size());  // a short buffer truncates, as a socket does
  std::copy_n(d.bytes.begin(), n, buffer.begin());
  // For inbound datagrams the `to` field holds the sender.
  return Received{n, d.to};
}

void MemorySocket::async_wait_readable(std::function<void(std::error_code)> ready) {
  std::lock_guard lock(mu_);
  waiter_ = std::move(ready);
  // Data or an error that came before the wait must still wake it.
  if (!inbound_.empty() || receive_error_) wake_locked();
}

std::expected<void, std::error_code> MemorySocket::send_to(base::ByteView bytes, const SocketAddr& to) {
  std::lock_guard lock(mu_);
  if (send_error_) return std::unexpected(*send_error_);
  sent_.push_back({base::Bytes(bytes.begin(), bytes.end()), to});
  return {};
}

}  // namespace qorvat::network::udp
