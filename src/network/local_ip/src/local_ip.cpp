#include "qorvat/network/local_ip/local_ip.hpp"

#include <chrono>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "base/close_on_exec.hpp"

namespace qorvat::network {

std::optional<IpAddr> SystemRouteProbe::source_toward(const SocketAddr& target) {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  ip::udp::socket socket(io);
  boost::system::error_code ec;
  const bool v6 = target.ip.is_v6;
  socket.open(v6 ? ip::udp::v6() : ip::udp::v4(), ec);
  if (!ec) base::set_close_on_exec(socket.native_handle());
  if (!ec) socket.bind(ip::udp::endpoint(v6 ? ip::address(ip::address_v6::any()) : ip::address_v4::any(), 0), ec);
  if (ec) return std::nullopt;
  const ip::address to = v6 ? ip::address(ip::address_v6(target.ip.octets, target.scope_id))
                            : ip::address(ip::address_v4(target.ip.v4_octets()));
  socket.connect(ip::udp::endpoint(to, target.port), ec);
  if (ec) return std::nullopt;
  const auto local = socket.local_endpoint(ec);
  if (ec) return std::nullopt;
  if (local.address().is_v4()) return IpAddr::v4(local.address().to_v4().to_bytes());
  return IpAddr::v6(local.address().to_v6().to_bytes());
}

SocketAddr local_ip_target() { return SocketAddr::v4({1, 1, 1, 1}, 80); }

std::optional<Ipv4Octets> outward_ipv4(const std::optional<IpAddr>& source) {
  if (!source || source->is_v6) return std::nullopt;
  const Ipv4Octets a = source->v4_octets();
  if (unusable_own_ipv4(a)) return std::nullopt;
  return a;
}

std::optional<Ipv4Octets> local_ipv4_toward(const Ipv4Octets& target, std::uint16_t port) {
  SystemRouteProbe probe;
  return outward_ipv4(probe.source_toward(SocketAddr::v4(target, port)));
}

CachedLocalIp::CachedLocalIp(base::Clock& clock, RouteProbe& probe, SocketAddr target)
    : clock_(clock), probe_(probe), target_(target) {}

std::optional<Ipv4Octets> CachedLocalIp::local_ip() {
  const auto now = clock_.monotonic_now();
  {
    std::lock_guard lock(mu_);
    if (at_ && (*at_ > now || now - *at_ < std::chrono::seconds(1))) return answer_;
  }
  const auto answer = outward_ipv4(probe_.source_toward(target_));
  std::lock_guard lock(mu_);
  at_ = now;
  answer_ = answer;
  return answer;
}

std::optional<Ipv4Octets> local_ip() {
  static SystemRouteProbe probe;
  static CachedLocalIp cache(base::system_clock(), probe);
  return cache.local_ip();
}

}  // namespace qorvat::network
