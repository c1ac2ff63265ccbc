#include "qorvat/network/address/ip_scope.hpp"

#include <algorithm>

namespace qorvat::network {
namespace {

bool v4_is_local(const Ipv4Octets& a) {
  return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) || (a[0] == 192 && a[1] == 168) ||
         (a[0] == 169 && a[1] == 254);
}

bool v6_is_loopback(const Ipv6Octets& a) {
  return std::all_of(a.begin(), a.end() - 1, [](std::uint8_t b) { return b == 0; }) && a[15] == 1;
}

}  // namespace

bool ip_is_local(const IpAddr& address) {
  const IpAddr ip = address.normalized();
  if (!ip.is_v6) return v4_is_local(ip.v4_octets());
  const Ipv6Octets& a = ip.octets;
  return v6_is_loopback(a) || (a[0] == 0xFE && (a[1] & 0xC0) == 0x80) || (a[0] & 0xFE) == 0xFC;
}

}  // namespace qorvat::network
