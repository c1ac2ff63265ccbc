#pragma once
// The real UDP socket, non-blocking, on an Asio executor.

#include <expected>
#include <memory>
#include <system_error>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::udp {

class AsioUdpSocket final : public DatagramSocket {
 public:
  // Binds `local` (port 0: any free port); an IPv6 socket bound to :: also takes IPv4.
  static std::expected<std::unique_ptr<AsioUdpSocket>, std::error_code> bind(boost::asio::io_context& io,
                                                                             const SocketAddr& local);

  std::expected<Received, std::error_code> try_receive(std::span<std::uint8_t> buffer) override;
  void async_wait_readable(std::function<void(std::error_code)> ready) override;
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  SocketAddr local_addr() const override;

  explicit AsioUdpSocket(boost::asio::ip::udp::socket socket) : socket_(std::move(socket)) {}

 private:
  boost::asio::ip::udp::socket socket_;
};

// Socket addresses as Asio endpoints and back.
boost::asio::ip::udp::endpoint to_endpoint(const SocketAddr& a);
SocketAddr from_endpoint(const boost::asio::ip::udp::endpoint& e);

}  // namespace qorvat::network::udp
