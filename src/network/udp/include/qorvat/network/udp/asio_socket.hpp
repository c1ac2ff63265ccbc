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
  // An IPv4-mapped destination goes to an IPv4 socket as IPv4; an IPv4
  // destination goes to an IPv6 socket as IPv4-mapped.
  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  SocketAddr local_addr() const override;

  // Asks for a receive buffer of `bytes` (past the system's cap where allowed);
  // returns the size the kernel reports.
  std::expected<std::size_t, std::error_code> set_receive_buffer(std::size_t bytes);

  explicit AsioUdpSocket(boost::asio::ip::udp::socket socket);

 private:
  boost::asio::ip::udp::socket socket_;
  bool v6_;
};

// Asks for a receive buffer of `bytes` on the socket `fd` (past the system's cap
// where allowed); returns the size the kernel reports.
std::expected<std::size_t, std::error_code> set_receive_buffer(int fd, std::size_t bytes);

// Socket addresses as Asio endpoints and back.
boost::asio::ip::udp::endpoint to_endpoint(const SocketAddr& a);
SocketAddr from_endpoint(const boost::asio::ip::udp::endpoint& e);

}  // namespace qorvat::network::udp
