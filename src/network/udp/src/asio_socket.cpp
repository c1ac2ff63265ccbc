/*
 * Carries UDP datagrams over Boost.Asio sockets, translating between SocketAddr and Asio endpoints
 * on the way in and out. A socket is opened, configured and bound in one step, and its address
 * family is then remembered so that later sends can shape IPv4 destinations for it. Receives do
 * not block: a caller tries to read, waits for readiness when nothing is there, then tries again.
 * Failures come back as error codes instead of exceptions.
 */
#include "qorvat/network/udp/asio_socket.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include <boost/asio/ip/address_v6.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/socket_base.hpp>

#include "base/close_on_exec.hpp"

namespace qorvat::network::udp {

namespace ip = boost::asio::ip;

// The flow info of an IPv6 address is not carried over; a caller that needs it has to write it
// into the endpoint itself.
ip::udp::endpoint to_endpoint(const SocketAddr& a) {
  if (!a.is_v6()) return {ip::address_v4(a.ip.v4_octets()), a.port};
  ip::address_v6::bytes_type b;
  std::copy(a.ip.octets.begin(), a.ip.octets.end(), b.begin());
  ip::udp::endpoint e{ip::address_v6(b, a.scope_id), a.port};
  return e;
}

// An IPv4-mapped IPv6 address stays IPv6 here, and the flow info is reported as 0.
SocketAddr from_endpoint(const ip::udp::endpoint& e) {
  const auto addr = e.address();
  if (addr.is_v4()) return SocketAddr::v4(addr.to_v4().to_bytes(), e.port());
  const auto v6 = addr.to_v6();
  Ipv6Octets o;
  const auto b = v6.to_bytes();
  std::copy(b.begin(), b.end(), o.begin());
  return SocketAddr::v6(o, e.port(), 0, static_cast<std::uint32_t>(v6.scope_id()));
}

namespace {

// `to` as a socket of the given family takes it.
ip::udp::endpoint destination(const SocketAddr& to, bool v6_socket) {
  const SocketAddr n = to.normalized();
  if (n.is_v6() || !v6_socket) return to_endpoint(n);
  return {ip::make_address_v6(ip::v4_mapped, ip::address_v4(n.ip.v4_octets())), n.port};
}

// Reads the family from the bound address, so a socket whose local endpoint cannot be read counts
// as IPv4.
bool is_v6_socket(const ip::udp::socket& socket) {
  boost::system::error_code ec;
  const auto local = socket.local_endpoint(ec);
  return !ec && local.protocol() == ip::udp::v6();
}

}  // namespace

// The family is taken from the member, since the parameter has already been moved from.
AsioUdpSocket::AsioUdpSocket(ip::udp::socket socket) : socket_(std::move(socket)), v6_(is_v6_socket(socket_)) {}

std::expected<std::unique_ptr<AsioUdpSocket>, std::error_code> AsioUdpSocket::bind(boost::asio::io_context& io,
                                                                                   const SocketAddr& local) {
  boost::system::error_code ec;
  const auto endpoint = to_endpoint(local);
  ip::udp::socket socket(io);
  // Each later step runs only while ec is clear, so the first failure is the one returned and the
  // local socket closes itself.
  socket.open(endpoint.protocol(), ec);
  if (!ec) base::set_close_on_exec(socket.native_handle());
  // This has to come between open and bind. Only the IPv6 wildcard is made dual-stack; a specific
  // IPv6 address keeps the default.
  if (!ec && local.is_v6() && local.is_unspecified()) socket.set_option(ip::v6_only(false), ec);
  if (!ec) socket.bind(endpoint, ec);
  if (!ec) socket.non_blocking(true, ec);
  if (ec) return std::unexpected(std::error_code(ec));
  return std::make_unique<AsioUdpSocket>(std::move(socket));
}

std::expected<Received, std::error_code> AsioUdpSocket::try_receive(std::span<std::uint8_t> buffer) {
  boost::system::error_code ec;
  ip::udp::endpoint from;
  const std::size_t n = socket_.receive_from(boost::asio::buffer(buffer.data(), buffer.size()), from, 0, ec);
  // Turned into the generic code, because a system-category error would not compare equal to the
  // std::errc value callers test for.
  if (ec == boost::asio::error::would_block) {
    return std::unexpected(std::make_error_code(std::errc::operation_would_block));
  }
  if (ec) return std::unexpected(std::error_code(ec));
  return Received{n, from_endpoint(from)};
}

// Reports readiness only and reads nothing; the handler runs from the io_context and also receives
// the error if the wait is cancelled.
void AsioUdpSocket::async_wait_readable(std::function<void(std::error_code)> ready) {
  socket_.async_wait(ip::udp::socket::wait_read,
                     [ready = std::move(ready)](const boost::system::error_code& ec) { ready(std::error_code(ec)); });
}

std::expected<void, std::error_code> AsioUdpSocket::send_to(base::ByteView bytes, const SocketAddr& to) {
  boost::system::error_code ec;
  socket_.send_to(boost::asio::buffer(bytes.data(), bytes.size()), destination(to, v6_), 0, ec);
  if (ec) return std::unexpected(std::error_code(ec));
  return {};
}

std::expected<std::size_t, std::error_code> AsioUdpSocket::set_receive_buffer(std::size_t bytes) {
  return udp::set_receive_buffer(socket_.native_handle(), bytes);
}

std::expected<std::size_t, std::error_code> set_receive_buffer(int fd, std::size_t bytes) {
  // Capped so that twice the value, 2147483646, still fits in the int the kernel reports back.
  int want = bytes > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(bytes);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &want, sizeof want) != 0) {
    return std::unexpected(std::error_code(errno, std::system_category()));
  }
  int got = 0;
  socklen_t len = sizeof got;
  ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &got, &len);
  // The kernel reports twice what it grants; past its cap a privileged process may force it.
  if (static_cast<std::size_t>(got) / 2 < static_cast<std::size_t>(want)) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want);
    len = sizeof got;
    ::getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &got, &len);
  }
  // Halved to match the caller's units: a reported 425984 means 212992 granted, which may be less
  // than was asked.
  return static_cast<std::size_t>(got) / 2;
}

SocketAddr AsioUdpSocket::local_addr() const {
  boost::system::error_code ec;
  const auto e = socket_.local_endpoint(ec);
  return ec ? SocketAddr{} : from_endpoint(e);
}

}  // namespace qorvat::network::udp
