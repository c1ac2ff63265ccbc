/*
 * Wraps a non-blocking UDP socket and converts between SocketAddr and the system's socket address
 * structures. The family of the local address decides the kind of socket, and an IPv6 socket also
 * carries IPv4 traffic through mapped addresses. Both binding and sending go through to_sockaddr,
 * and from_sockaddr turns what the kernel reports back into a SocketAddr. Failures are returned as
 * error codes, while an empty receive queue is a normal result.
 */
#include "qorvat/network/pt/socket.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qorvat::network::pt {

namespace {

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

}  // namespace

// Returns the length to pass to the system call, or 0 when the address cannot be expressed on this
// kind of socket. send_to turns that 0 into an address family error.
std::size_t to_sockaddr(const SocketAddr& a, sockaddr_storage& out, bool v6_socket) {
  // Clearing everything first matters for mapped addresses: only the last six of the 16 address
  // bytes are written below, and the first ten must be zero.
  std::memset(&out, 0, sizeof out);
  const SocketAddr n = a.normalized();
  if (!n.is_v6() && !v6_socket) {
    auto* s = reinterpret_cast<sockaddr_in*>(&out);
    s->sin_family = AF_INET;
    s->sin_port = htons(n.port);
    // The octets are already in network order and are copied as they stand. Only the port needs
    // converting.
    std::memcpy(&s->sin_addr, n.ip.octets.data(), 4);
    return sizeof(sockaddr_in);
  }
  if (!v6_socket) return 0;  // an IPv6 destination on an IPv4 socket
  auto* s = reinterpret_cast<sockaddr_in6*>(&out);
  s->sin6_family = AF_INET6;
  s->sin6_port = htons(a.port);
  if (n.is_v6()) {
    std::memcpy(&s->sin6_addr, a.ip.octets.data(), 16);
    s->sin6_flowinfo = htonl(a.flowinfo);
    s->sin6_scope_id = a.scope_id;
  } else {
    // IPv4 through a dual-stack socket: ::ffff:a.b.c.d.
    std::uint8_t* b = reinterpret_cast<std::uint8_t*>(&s->sin6_addr);
    b[10] = b[11] = 0xFF;
    std::memcpy(b + 12, n.ip.octets.data(), 4);
  }
  return sizeof(sockaddr_in6);
}

// An IPv4 peer seen through a dual-stack socket arrives as AF_INET6, so it takes the second branch
// with its mapped octets. Any family other than these two gives an empty result.
std::optional<SocketAddr> from_sockaddr(const sockaddr_storage& in) {
  if (in.ss_family == AF_INET) {
    const auto* s = reinterpret_cast<const sockaddr_in*>(&in);
    Ipv4Octets o;
    std::memcpy(o.data(), &s->sin_addr, 4);
    return SocketAddr::v4(o, ntohs(s->sin_port));
  }
  if (in.ss_family == AF_INET6) {
    const auto* s = reinterpret_cast<const sockaddr_in6*>(&in);
    Ipv6Octets o;
    std::memcpy(o.data(), &s->sin6_addr, 16);
    return SocketAddr::v6(o, ntohs(s->sin6_port), ntohl(s->sin6_flowinfo), s->sin6_scope_id);
  }
  return std::nullopt;
}

std::expected<std::size_t, std::error_code> udp_send_to(DatagramSocket& socket, base::ByteView bytes,
                                                        const SocketAddr& to) {
  // An empty view is a no-op that reports 0 bytes. Passed on to UdpSocket::send_to, it would go
  // out as an empty datagram.
  if (bytes.empty()) return 0;
  return socket.send_to(bytes, to);
}

std::expected<UdpSocket, std::error_code> UdpSocket::bind(const SocketAddr& local) {
  const int family = local.is_v6() ? AF_INET6 : AF_INET;
  // The descriptor is owned from the start, so each early return below closes it.
  base::UniqueFd fd(::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return std::unexpected(last_error());
  if (family == AF_INET6) {
    // Turning V6ONLY off lets the socket carry IPv4 as well. It has to happen before the bind.
    int off = 0;
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  }
  sockaddr_storage ss;
  const std::size_t len = to_sockaddr(local, ss, family == AF_INET6);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&ss), static_cast<socklen_t>(len)) != 0) {
    return std::unexpected(last_error());
  }
  // Reads the address back because the kernel picks the port when the requested one is 0.
  socklen_t got = sizeof ss;
  if (::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&ss), &got) != 0) return std::unexpected(last_error());
  auto bound = from_sockaddr(ss);
  if (!bound) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
  return UdpSocket(std::move(fd), *bound);
}

std::expected<std::size_t, std::error_code> UdpSocket::send_to(base::ByteView bytes, const SocketAddr& to) {
  sockaddr_storage ss;
  const std::size_t len = to_sockaddr(to, ss, local_.is_v6());
  if (len == 0) return std::unexpected(std::make_error_code(std::errc::address_family_not_supported));
  for (;;) {
    const ssize_t n = ::sendto(fd_.get(), bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&ss),
                               static_cast<socklen_t>(len));
    if (n >= 0) return static_cast<std::size_t>(n);
    // Only an interrupted call is repeated. A full send buffer comes back to the caller as an
    // error, since the socket does not block.
    if (errno != EINTR) return std::unexpected(last_error());
  }
}

// There are three outcomes: a datagram with its sender, an empty optional when nothing is waiting,
// and an error. A size of 0 is a real, empty datagram. One longer than the buffer is cut to fit,
// and the size returned is then the buffer's.
std::expected<std::optional<ReceivedDatagram>, std::error_code> UdpSocket::receive_from(
    std::span<std::uint8_t> buffer) {
  for (;;) {
    sockaddr_storage ss;
    // recvfrom overwrites the length, so it is set anew on each pass.
    socklen_t len = sizeof ss;
    const ssize_t n = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&ss), &len);
    if (n >= 0) {
      auto from = from_sockaddr(ss);
      if (!from) continue;  // not an IP datagram: nothing the layer can answer
      return ReceivedDatagram{static_cast<std::size_t>(n), *from};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<ReceivedDatagram>{};
    return std::unexpected(last_error());
  }
}

// Returns the size actually in force, which may be less than requested, so callers should use the
// result and not their own figure.
std::expected<std::size_t, std::error_code> UdpSocket::set_receive_buffer(std::size_t bytes) {
  // The cap is chosen so that twice the value, 0x7FFFFFFE, still fits an int.
  int want = bytes > 0x3FFFFFFF ? 0x3FFFFFFF : static_cast<int>(bytes);
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &want, sizeof want) != 0) return std::unexpected(last_error());
  // Setting the option can succeed and still grant less, so the value is read back. If 4000000 is
  // asked for and the kernel's cap is 200000, it reports 400000. Half of that is below the
  // request, so the forced option is tried.
  int got = 0;
  socklen_t len = sizeof got;
  ::getsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &got, &len);
  // The kernel reports twice what it grants; past its cap a privileged process may force it.
  if (static_cast<std::size_t>(got) / 2 < static_cast<std::size_t>(want)) {
    ::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &want, sizeof want);
    // If forcing was not permitted, this second reading simply returns the earlier grant.
    len = sizeof got;
    ::getsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &got, &len);
  }
  return static_cast<std::size_t>(got) / 2;
}

}  // namespace qorvat::network::pt
