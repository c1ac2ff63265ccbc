#include "qorvat/network/address/socket_addr.hpp"

#include <algorithm>
#include <charconv>

#include "base/format.hpp"
#include "qorvat/network/address/ip_addr_hash.hpp"
#include "qxd/encode.hpp"

namespace qorvat::network {

namespace {

constexpr std::uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

std::string v4_text(const std::uint8_t* a) { return base::format("{}.{}.{}.{}", a[0], a[1], a[2], a[3]); }

// RFC 5952: lower-case groups without leading zeros, the longest run of two or
// more zero groups (the leftmost on a tie) as "::", IPv4-mapped as ::ffff:a.b.c.d.
std::string v6_text(const Ipv6Octets& a) {
  if (std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), a.begin())) return "::ffff:" + v4_text(&a[12]);
  std::uint16_t groups[8];
  for (int i = 0; i < 8; ++i) groups[i] = static_cast<std::uint16_t>((a[2 * i] << 8) | a[2 * i + 1]);
  int best_start = -1, best_len = 0;
  for (int i = 0; i < 8;) {
    if (groups[i] != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && groups[j] == 0) ++j;
    if (j - i > best_len) best_start = i, best_len = j - i;
    i = j;
  }
  if (best_len < 2) best_start = -1;
  std::string out;
  for (int i = 0; i < 8;) {
    if (i == best_start) {
      out += "::";
      i += best_len;
      continue;
    }
    if (!out.empty() && out.back() != ':') out += ':';
    char buf[4];
    auto r = std::to_chars(buf, buf + sizeof buf, groups[i], 16);
    out.append(buf, r.ptr);
    ++i;
  }
  return out;
}

}  // namespace

IpAddr IpAddr::v4(Ipv4Octets a) {
  IpAddr ip;
  std::copy(a.begin(), a.end(), ip.octets.begin());
  return ip;
}

IpAddr IpAddr::v6(Ipv6Octets a) { return IpAddr{true, a}; }

Ipv4Octets IpAddr::v4_octets() const { return {octets[0], octets[1], octets[2], octets[3]}; }

std::optional<Ipv4Octets> IpAddr::mapped_v4() const {
  if (!is_v6 || !std::equal(std::begin(kMappedPrefix), std::end(kMappedPrefix), octets.begin())) return std::nullopt;
  return Ipv4Octets{octets[12], octets[13], octets[14], octets[15]};
}

IpAddr IpAddr::normalized() const {
  if (auto v4 = mapped_v4()) return IpAddr::v4(*v4);
  return *this;
}

bool IpAddr::is_unspecified() const {
  IpAddr n = normalized();
  return std::all_of(n.octets.begin(), n.octets.end(), [](std::uint8_t b) { return b == 0; });
}

std::string IpAddr::to_text() const { return is_v6 ? v6_text(octets) : v4_text(octets.data()); }

SocketAddr SocketAddr::v4(Ipv4Octets a, std::uint16_t port) { return SocketAddr{IpAddr::v4(a), port, 0, 0}; }

SocketAddr SocketAddr::v6(Ipv6Octets a, std::uint16_t port, std::uint32_t flowinfo, std::uint32_t scope_id) {
  return SocketAddr{IpAddr::v6(a), port, flowinfo, scope_id};
}

SocketAddr SocketAddr::normalized() const {
  if (auto v4 = ip.mapped_v4()) return SocketAddr::v4(*v4, port);
  return *this;
}

std::string SocketAddr::to_text() const {
  if (!ip.is_v6) return base::format("{}:{}", ip.to_text(), port);
  if (scope_id != 0) return base::format("[{}%{}]:{}", ip.to_text(), scope_id, port);
  return base::format("[{}]:{}", ip.to_text(), port);
}

logging::SocketAddr SocketAddr::to_log() const {
  return ip.is_v6 ? logging::SocketAddr::v6(ip.octets, port) : logging::SocketAddr::v4(ip.v4_octets(), port);
}

bool unusable_own_ipv4(const Ipv4Octets& a) {
  if (a == Ipv4Octets{0, 0, 0, 0} || a[0] == 127) return true;
  if (a[0] == 169 && a[1] == 254) return true;
  return a[0] == 192 && a[1] == 0 && a[2] == 0;
}

bool is_private_ipv4(const IpAddr& a) {
  const IpAddr n = a.normalized();
  if (n.is_v6) return false;
  const Ipv4Octets o = n.v4_octets();
  return o[0] == 10 || (o[0] == 100 && (o[1] & 0xC0) == 64) || (o[0] == 172 && (o[1] & 0xF0) == 16) ||
         (o[0] == 192 && o[1] == 168);
}

bool is_private_ip(const IpAddr& a) {
  const IpAddr n = a.normalized();
  if (!n.is_v6) return is_private_ipv4(n);
  return (n.octets[0] == 0xFE && (n.octets[1] & 0xC0) == 0x80) || (n.octets[0] & 0xFE) == 0xFC;
}

std::size_t IpAddrHash::operator()(const IpAddr& a) const noexcept {
  std::size_t h = a.is_v6 ? 0x9E3779B97F4A7C15ull : 0;
  for (std::uint8_t b : a.bytes()) h = (h ^ b) * 0x100000001B3ull;
  return h;
}

bool same_socket_addr(const SocketAddr& a, const SocketAddr& b) { return a.normalized() == b.normalized(); }

base::Bytes encode_socket_addr(const SocketAddr& a) {
  qxd::SocketAddress form;
  if (a.ip.is_v6) form.ip = a.ip.octets;
  else form.ip = a.ip.v4_octets();
  form.port = a.port;
  return qxd::encode_socket_addr(form);
}

std::optional<SocketAddr> decode_socket_addr(base::ByteView b) {
  if (b.size() != 6 && b.size() != 18) return std::nullopt;
  const std::size_t n = b.size() - 2;
  const auto port = static_cast<std::uint16_t>((b[n] << 8) | b[n + 1]);
  if (n == 4) return SocketAddr::v4({b[0], b[1], b[2], b[3]}, port);
  Ipv6Octets a;
  std::copy_n(b.begin(), 16, a.begin());
  return SocketAddr::v6(a, port);
}

}  // namespace qorvat::network
