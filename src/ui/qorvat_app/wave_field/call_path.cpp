/*
 * Classes the path of a call as relayed, direct, local or merely reachable. An IPv4 peer is judged
 * by its address range. An IPv6 peer counts as local when it shares its first 64 bits with the
 * address the route probe finds or, failing that, with our own known address.
 */
#include "qorvat/ui/qorvat_app/wave_field/call_path.hpp"

#include <algorithm>

namespace qorvat::ui {
namespace {

bool same_64(const network::Ipv6Octets& a, const network::Ipv6Octets& b) {
  return std::equal(a.begin(), a.begin() + 8, b.begin());
}

LinkKind ipv4_kind(const network::Ipv4Octets& a, std::uint16_t port) {
  if (a == network::Ipv4Octets{0, 0, 0, 0} && port == 0) return LinkKind::relay_only;
  // Must precede the general 192.168 test below, which would class this range as lan.
  if (a[0] == 192 && a[1] == 168 && a[2] == 49) return LinkKind::direct;
  if (a[0] == 10) return LinkKind::lan;
  if (a[0] == 100 && a[1] >= 64 && a[1] <= 127) return LinkKind::lan;
  if (a[0] == 172 && a[1] >= 16 && a[1] <= 31) return LinkKind::lan;
  if (a[0] == 192 && a[1] == 168) return LinkKind::lan;
  return LinkKind::reachable;
}

}  // namespace

bool PathProbeCache::same_prefix(const network::SocketAddr& peer, network::RouteProbe& probe) {
  const std::scoped_lock lock(mutex_);
  // One answer is kept, keyed by address without port; a negative one is kept too. The lock spans
  // the probe, so concurrent callers wait for its answer.
  if (peer_ && *peer_ == peer.ip) return answer_;
  network::SocketAddr target = peer;
  target.port = 9;
  const std::optional<network::IpAddr> local = probe.source_toward(target);
  peer_ = peer.ip;
  answer_ = local && local->is_v6 && same_64(local->octets, peer.ip.octets);
  return answer_;
}

std::optional<network::Ipv6Octets> own_v6_of(const std::optional<network::SocketAddr>& reflexive) {
  if (!reflexive) return std::nullopt;
  const network::SocketAddr own = reflexive->normalized();
  if (!own.is_v6() || own.ip.octets == network::Ipv6Octets{}) return std::nullopt;
  return own.ip.octets;
}

LinkKind call_path_kind(const CallPathInputs& in, PathProbeCache& cache, network::RouteProbe& probe) {
  if (!in.peer) return in.contact != nullptr ? contact_address_kind(*in.contact) : LinkKind::relay_only;
  const network::SocketAddr peer = in.peer->normalized();
  if (!peer.is_v6()) return ipv4_kind(peer.ip.v4_octets(), peer.port);
  if (cache.same_prefix(peer, probe)) return LinkKind::lan;
  return in.own_v6 && same_64(*in.own_v6, peer.ip.octets) ? LinkKind::lan : LinkKind::reachable;
}

}  // namespace qorvat::ui
