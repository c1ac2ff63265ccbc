#pragma once
// The device's peer port as the network thread takes it over: the UDP socket the
// application bound (its receive buffer, a second handle registered with the
// thread's io_context, its port) and the TCP listener on the same port. Both sit
// behind seams so tests can refuse each step.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "base/unique_fd.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::status {

struct SocketSetupError {
  enum class Step : std::uint8_t { clone, convert };
  Step step = Step::clone;
  std::error_code error;
};

class PeerSocket {
 public:
  virtual ~PeerSocket() = default;
  // Asks for a receive buffer of `bytes`; the size granted, when it can be read back.
  virtual std::optional<std::size_t> request_receive_buffer(std::size_t bytes) = 0;
  // A second handle on the socket, registered with `io`.
  virtual std::expected<std::shared_ptr<udp::DatagramSocket>, SocketSetupError> register_duplicate(
      boost::asio::io_context& io) = 0;
  // None when the local address cannot be read.
  virtual std::optional<std::uint16_t> local_port() = 0;
};

// A bound, non-blocking UDP socket of the host.
class FdPeerSocket final : public PeerSocket {
 public:
  explicit FdPeerSocket(base::UniqueFd fd) : fd_(std::move(fd)) {}
  std::optional<std::size_t> request_receive_buffer(std::size_t bytes) override;
  std::expected<std::shared_ptr<udp::DatagramSocket>, SocketSetupError> register_duplicate(
      boost::asio::io_context& io) override;
  std::optional<std::uint16_t> local_port() override;

 private:
  base::UniqueFd fd_;
};

using TcpAcceptor = boost::asio::ip::tcp::acceptor;

class TcpBinder {
 public:
  virtual ~TcpBinder() = default;
  // A listener on `local`; an IPv6 unspecified address keeps the system's
  // IPv6-only default.
  virtual std::expected<std::shared_ptr<TcpAcceptor>, std::error_code> bind(boost::asio::io_context& io,
                                                                             const SocketAddr& local) = 0;
};

class AsioTcpBinder final : public TcpBinder {
 public:
  std::expected<std::shared_ptr<TcpAcceptor>, std::error_code> bind(boost::asio::io_context& io,
                                                                     const SocketAddr& local) override;
};

// The fixed peer ports, in the order they are tried.
inline constexpr std::uint16_t kPeerPorts[] = {4383, 3546};

struct BoundPeerPort {
  base::UniqueFd socket;  // UDP on [::], dual-stack, non-blocking
  std::uint16_t port = 0;
};

// The socket calls of the port choice; the host's unless a test refuses some.
class PortSockets {
 public:
  virtual ~PortSockets() = default;
  // A close-on-exec socket of `type` (SOCK_DGRAM or SOCK_STREAM, flags allowed)
  // bound to the any address at `port`: [::] with IPv4 mapped in, or 0.0.0.0
  // when the host makes no IPv6 socket. A stream socket reuses the address and
  // listens (backlog 128).
  virtual std::expected<base::UniqueFd, std::error_code> bind_any(int type, std::uint16_t port);
  virtual std::expected<void, std::error_code> enable_broadcast(int fd);
};

PortSockets& system_port_sockets();

// Ports the system is asked for, once the fixed ones are busy, before UDP is
// taken on a port whose TCP side someone else holds.
inline constexpr std::size_t kEphemeralAttempts = 16;

// Binds the peer UDP socket to the first port of `ports` where UDP and a TCP
// listener both bind (the listener is closed at once), else to a port the
// system gives where both bind, else to the last port it gave; logs each busy
// port and the port used. An error only when not even the fallback binds.
std::expected<BoundPeerPort, std::string> bind_peer_port(std::span<const std::uint16_t> ports = kPeerPorts,
                                                         PortSockets& sockets = system_port_sockets());

}  // namespace qorvat::network::status
