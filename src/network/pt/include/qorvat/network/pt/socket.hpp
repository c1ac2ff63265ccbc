#pragma once
// The datagram socket the transfer layer travels on, behind a small interface so
// tests can put a lossy double in its place; the machine's non-blocking UDP socket;
// and the one datagram send.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <system_error>

#include "base/bytes.hpp"
#include "base/unique_fd.hpp"
#include "qorvat/network/socket_addr.hpp"

struct sockaddr_storage;

namespace qorvat::network::pt {

struct ReceivedDatagram {
  std::size_t size = 0;  // bytes written to the caller's buffer (a longer datagram is cut)
  SocketAddr from;
};

class DatagramSocket {
 public:
  virtual ~DatagramSocket() = default;
  // Sends one datagram; the bytes sent or the socket's error.
  virtual std::expected<std::size_t, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) = 0;
  // One waiting datagram into `buffer`, or none when nothing is waiting.
  virtual std::expected<std::optional<ReceivedDatagram>, std::error_code> receive_from(std::span<std::uint8_t> buffer) = 0;
  virtual SocketAddr local_addr() const = 0;
};

// Sends `bytes` as one datagram; empty bytes are not sent and count as 0 bytes sent.
std::expected<std::size_t, std::error_code> udp_send_to(DatagramSocket& socket, base::ByteView bytes,
                                                        const SocketAddr& to);

// The machine's UDP socket, non-blocking. An IPv6 socket is dual-stack and takes
// IPv4 destinations as IPv4-mapped addresses.
class UdpSocket final : public DatagramSocket {
 public:
  static std::expected<UdpSocket, std::error_code> bind(const SocketAddr& local);

  std::expected<std::size_t, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  std::expected<std::optional<ReceivedDatagram>, std::error_code> receive_from(std::span<std::uint8_t> buffer) override;
  SocketAddr local_addr() const override { return local_; }

  // Asks for a receive buffer of `bytes` (past the system's cap where allowed);
  // returns the size the kernel reports.
  std::expected<std::size_t, std::error_code> set_receive_buffer(std::size_t bytes);
  int fd() const { return fd_.get(); }

 private:
  UdpSocket(base::UniqueFd fd, SocketAddr local) : fd_(std::move(fd)), local_(local) {}
  base::UniqueFd fd_;
  SocketAddr local_;
};

// Socket addresses to and from the system's form; the length written, or 0.
std::size_t to_sockaddr(const SocketAddr& a, sockaddr_storage& out, bool v6_socket);
std::optional<SocketAddr> from_sockaddr(const sockaddr_storage& in);

}  // namespace qorvat::network::pt
