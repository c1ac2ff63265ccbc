#pragma once
// IP and socket addresses as peers and the sockets see them: IPv4, or IPv6 with
// flow information and scope id. Texts are written by our own code (RFC 5952 for
// IPv6), so signed bytes never depend on the C library's choices.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.hpp"
#include "logging/log_value.hpp"

namespace qorvat::network {

using Ipv4Octets = std::array<std::uint8_t, 4>;
using Ipv6Octets = std::array<std::uint8_t, 16>;

// An IP address without port. IPv4 keeps its 4 bytes at the front of `octets`.
struct IpAddr {
  bool is_v6 = false;
  Ipv6Octets octets{};

  static IpAddr v4(Ipv4Octets a);
  static IpAddr v6(Ipv6Octets a);
  Ipv4Octets v4_octets() const;  // the first 4 bytes
  // The IPv4 address of an IPv4-mapped IPv6 address (::ffff:a.b.c.d).
  std::optional<Ipv4Octets> mapped_v4() const;
  // An IPv4-mapped address as its IPv4 address; anything else unchanged.
  IpAddr normalized() const;
  // 0.0.0.0 or :: (also ::ffff:0.0.0.0).
  bool is_unspecified() const;
  // Dotted decimal, or the RFC 5952 text of an IPv6 address.
  std::string to_text() const;
  base::ByteView bytes() const { return base::ByteView(octets.data(), is_v6 ? 16 : 4); }

  friend bool operator==(const IpAddr&, const IpAddr&) = default;
};

struct SocketAddr {
  IpAddr ip;
  std::uint16_t port = 0;
  std::uint32_t flowinfo = 0;  // IPv6 only
  std::uint32_t scope_id = 0;  // IPv6 only

  static SocketAddr v4(Ipv4Octets a, std::uint16_t port);
  static SocketAddr v6(Ipv6Octets a, std::uint16_t port, std::uint32_t flowinfo = 0, std::uint32_t scope_id = 0);

  bool is_v6() const { return ip.is_v6; }
  bool is_unspecified() const { return ip.is_unspecified(); }
  // An IPv4-mapped IPv6 address becomes the IPv4 address with the same port.
  SocketAddr normalized() const;
  // "10.0.0.1:4383", "[2001:db8::1]:4383", "[fe80::1%3]:4383".
  std::string to_text() const;
  // The log's form (flow information and scope are not kept).
  logging::SocketAddr to_log() const;

  friend bool operator==(const SocketAddr&, const SocketAddr&) = default;
};

// 0.0.0.0, 127.0.0.0/8, 169.254.0.0/16 and 192.0.0.0/24: never a LAN address of ours.
bool unusable_own_ipv4(const Ipv4Octets& a);

// 10.0.0.0/8, 100.64.0.0/10, 172.16.0.0/12 or 192.168.0.0/16, also written as
// an IPv4-mapped IPv6 address.
bool is_private_ipv4(const IpAddr& a);
// A private IPv4 address (above), or IPv6 link-local fe80::/10 or unique-local fc00::/7.
bool is_private_ip(const IpAddr& a);

// Equal once each IPv4-mapped address is read as its IPv4 address; two IPv6
// addresses must also agree on flow information and scope id.
bool same_socket_addr(const SocketAddr& a, const SocketAddr& b);

// The address form of documents: 4 address bytes and the port big-endian (6
// bytes), or 16 and the port (18 bytes). Flow information and scope are not carried.
base::Bytes encode_socket_addr(const SocketAddr& a);
// Any length but 6 or 18 is not an address; a decoded IPv6 address has flow and scope 0.
std::optional<SocketAddr> decode_socket_addr(base::ByteView b);

}  // namespace qorvat::network
