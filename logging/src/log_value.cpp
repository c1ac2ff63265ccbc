/*
 * Builds socket addresses from raw bytes or a system sockaddr, and turns logged values into text.
 * from_sockaddr goes through v4 and v6, so those two alone settle how the bytes lie in `ip`.
 * display is append_display into a fresh string, and an address value takes its text from to_text.
 */
#include "logging/log_value.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "base/format.hpp"

namespace logging {

SocketAddr SocketAddr::v4(std::array<std::uint8_t, 4> address, std::uint16_t port) {
  SocketAddr a;
  // An IPv4 address fills just the first four of the 16 bytes, so readers must look at is_v6
  // before using the rest.
  std::memcpy(a.ip.data(), address.data(), 4);
  a.port = port;
  return a;
}

SocketAddr SocketAddr::v6(std::array<std::uint8_t, 16> address, std::uint16_t port) {
  SocketAddr a;
  a.is_v6 = true;
  a.ip = address;
  a.port = port;
  return a;
}

SocketAddr SocketAddr::from_sockaddr(const sockaddr* address) {
  if (address == nullptr) return {};
  if (address->sa_family == AF_INET) {
    // Copying into a local struct avoids alignment and aliasing trouble. `address` must point to
    // storage as large as its family's struct.
    sockaddr_in in{};
    std::memcpy(&in, address, sizeof in);
    std::array<std::uint8_t, 4> ip{};
    std::memcpy(ip.data(), &in.sin_addr, 4);
    // The port arrives in network byte order and is kept in host order.
    return v4(ip, ntohs(in.sin_port));
  }
  if (address->sa_family == AF_INET6) {
    sockaddr_in6 in6{};
    std::memcpy(&in6, address, sizeof in6);
    std::array<std::uint8_t, 16> ip{};
    std::memcpy(ip.data(), &in6.sin6_addr, 16);
    return v6(ip, ntohs(in6.sin6_port));
  }
  return {};
}

std::string SocketAddr::to_text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (is_v6) {
    inet_ntop(AF_INET6, ip.data(), buf, sizeof buf);
    // Brackets keep the port's colon apart from those inside an IPv6 address.
    return base::format("[{}]:{}", std::string_view(buf), port);
  }
  inet_ntop(AF_INET, ip.data(), buf, sizeof buf);
  return base::format("{}:{}", std::string_view(buf), port);
}

void LogValue::append_display(std::string& out) const {
  switch (kind()) {
    case Kind::Unsigned: base::to_text(out, as_unsigned()); break;
    case Kind::Signed: base::to_text(out, as_signed()); break;
    case Kind::Float: base::to_text(out, as_float()); break;
    case Kind::Flag: out.append(as_flag() ? "true" : "false"); break;
    case Kind::Text: out.append(as_text()); break;
    case Kind::Addr: out.append(as_addr().to_text()); break;
    case Kind::Version: base::to_text(out, as_version()); break;
  }
}

std::string LogValue::display() const {
  std::string out;
  append_display(out);
  return out;
}

}  // namespace logging
