#include "qorvat/network/status/peer_socket.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/socket_base.hpp>

#include "base/close_on_exec.hpp"
#include "logging/log.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::status {

namespace {

namespace ip = boost::asio::ip;
using logging::LogValue;

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

std::optional<sockaddr_storage> local_name(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return std::nullopt;
  return ss;
}

std::optional<std::uint16_t> port_of(const sockaddr_storage& ss) {
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(ss).sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(ss).sin6_port);
  return std::nullopt;
}

// A socket of `type` bound to the any address of `family` at `port`; for a
// listener, listening. IPv6 sockets take IPv4 too.
std::expected<base::UniqueFd, std::error_code> bind_family(int family, int type, std::uint16_t port) {
  base::UniqueFd fd(::socket(family, type | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return std::unexpected(last_error());
  const int off = 0, on = 1;
  const bool stream = (type & SOCK_STREAM) == SOCK_STREAM && (type & SOCK_DGRAM) != SOCK_DGRAM;
  if (stream) ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (family == AF_INET6) ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  int rc = 0;
  if (family == AF_INET6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    rc = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) return std::unexpected(last_error());
  if (stream && ::listen(fd.get(), 128) != 0) return std::unexpected(last_error());
  return fd;
}

void try_broadcast(PortSockets& sockets, int fd, bool log_failure) {
  if (auto on = sockets.enable_broadcast(fd); !on && log_failure) {
    logging::log_record(logging::Level::info, "Network: Failed to enable broadcast: {}",
                        {LogValue::of_text(on.error().message())});
  }
}

}  // namespace

std::optional<std::size_t> FdPeerSocket::request_receive_buffer(std::size_t bytes) {
  if (auto granted = udp::set_receive_buffer(fd_.get(), bytes)) return *granted;
  int got = 0;
  socklen_t len = sizeof got;
  if (::getsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &got, &len) != 0) return std::nullopt;
  return static_cast<std::size_t>(got) / 2;
}

std::expected<std::shared_ptr<udp::DatagramSocket>, SocketSetupError> FdPeerSocket::register_duplicate(
    boost::asio::io_context& io) {
  base::UniqueFd dup(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (dup.get() < 0) return std::unexpected(SocketSetupError{SocketSetupError::Step::clone, last_error()});
  const auto name = local_name(dup.get());
  if (!name) return std::unexpected(SocketSetupError{SocketSetupError::Step::convert, last_error()});
  ip::udp::socket socket(io);
  boost::system::error_code ec;
  socket.assign(name->ss_family == AF_INET6 ? ip::udp::v6() : ip::udp::v4(), dup.get(), ec);
  if (!ec) {
    dup.release();
    socket.non_blocking(true, ec);
  }
  if (ec) return std::unexpected(SocketSetupError{SocketSetupError::Step::convert, std::error_code(ec)});
  return std::make_shared<udp::AsioUdpSocket>(std::move(socket));
}

std::optional<std::uint16_t> FdPeerSocket::local_port() {
  const auto name = local_name(fd_.get());
  return name ? port_of(*name) : std::nullopt;
}

std::expected<std::shared_ptr<TcpAcceptor>, std::error_code> AsioTcpBinder::bind(boost::asio::io_context& io,
                                                                                  const SocketAddr& local) {
  const auto u = udp::to_endpoint(local);
  const ip::tcp::endpoint endpoint(u.address(), u.port());
  auto acceptor = std::make_shared<TcpAcceptor>(io);
  boost::system::error_code ec;
  acceptor->open(endpoint.protocol(), ec);
  if (!ec) base::set_close_on_exec(acceptor->native_handle());
  if (!ec) acceptor->set_option(boost::asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor->bind(endpoint, ec);
  if (!ec) acceptor->listen(boost::asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor->non_blocking(true, ec);
  if (ec) return std::unexpected(std::error_code(ec));
  return acceptor;
}

std::expected<base::UniqueFd, std::error_code> PortSockets::bind_any(int type, std::uint16_t port) {
  auto v6 = bind_family(AF_INET6, type, port);
  if (v6) return v6;
  // A host without IPv6 cannot even make the socket; a busy port is not that.
  base::UniqueFd probe(::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (probe.get() >= 0) return v6;
  return bind_family(AF_INET, type, port);
}

std::expected<void, std::error_code> PortSockets::enable_broadcast(int fd) {
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return std::unexpected(last_error());
  return {};
}

PortSockets& system_port_sockets() {
  static PortSockets sockets;
  return sockets;
}

std::expected<BoundPeerPort, std::string> bind_peer_port(std::span<const std::uint16_t> ports, PortSockets& sockets) {
  for (const std::uint16_t p : ports) {
    auto udp_socket = sockets.bind_any(SOCK_DGRAM | SOCK_NONBLOCK, p);
    if (!udp_socket) {
      logging::log_record(logging::Level::info, "Network: Port {} UDP busy: {}",
                          {LogValue::of_unsigned(p), LogValue::of_text(udp_socket.error().message())});
      continue;
    }
    try_broadcast(sockets, udp_socket->get(), true);
    auto probe = sockets.bind_any(SOCK_STREAM, p);
    if (!probe) {
      logging::log_record(logging::Level::info, "Network: Port {} TCP busy: {}",
                          {LogValue::of_unsigned(p), LogValue::of_text(probe.error().message())});
      continue;
    }
    logging::log_record(logging::Level::info, "Network: Bound to port {} (UDP+TCP)", {LogValue::of_unsigned(p)});
    logging::log_record(logging::Level::info, "Network: Using port {} for all traffic", {LogValue::of_unsigned(p)});
    return BoundPeerPort{std::move(*udp_socket), p};
  }
  logging::log_record(logging::Level::info, "Network: All fixed ports busy - falling back to ephemeral");
  // The system picks the UDP port without looking at TCP, and peers reach our
  // listener at the same number: a port whose TCP side is taken is given back
  // and another asked for. When none is free on both, UDP alone still serves.
  std::optional<BoundPeerPort> udp_only;
  for (std::size_t attempt = 0; attempt < kEphemeralAttempts; ++attempt) {
    auto any = sockets.bind_any(SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (!any) return std::unexpected(std::string("Failed to bind UDP socket"));
    const auto name = local_name(any->get());
    const auto port = name ? port_of(*name) : std::nullopt;
    if (!port) return std::unexpected(std::string("Failed to get socket address"));
    if (auto probe = sockets.bind_any(SOCK_STREAM, *port); !probe) {
      logging::log_record(logging::Level::info, "Network: Port {} TCP busy: {}",
                          {LogValue::of_unsigned(*port), LogValue::of_text(probe.error().message())});
      udp_only = BoundPeerPort{std::move(*any), *port};
      continue;
    }
    try_broadcast(sockets, any->get(), false);
    logging::log_record(logging::Level::info, "Network: Using port {} for all traffic", {LogValue::of_unsigned(*port)});
    return BoundPeerPort{std::move(*any), *port};
  }
  try_broadcast(sockets, udp_only->socket.get(), false);
  logging::log_record(logging::Level::info, "Network: Using port {} for UDP only: no port free for TCP as well",
                      {LogValue::of_unsigned(udp_only->port)});
  return std::move(*udp_only);
}

}  // namespace qorvat::network::status
