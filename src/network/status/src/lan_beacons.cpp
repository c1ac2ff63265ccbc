#include "qorvat/network/status/lan_beacons.hpp"

#include "logging/log.hpp"
#include "qxd/builder.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

const SocketAddr kAnyV4 = SocketAddr::v4({}, 0);
const SocketAddr kAnyV6 = SocketAddr::v6({}, 0);

}  // namespace

base::Bytes build_lan_beacon(const Key32& provenance, std::uint16_t port, const Key32& own_key, base::Clock& clock) {
  qxd::QxdBuilder b(clock);
  b.add_rolling_hash = false;
  b.with_provenance_hash(provenance);
  b.add_section_fields("pt_disc", {{"port", qxd::QxdType::u(port)},
                                   {"ke", qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(own_key.begin(), own_key.end()))}});
  auto bytes = b.build();
  if (!bytes) return {};
  return std::move(*bytes);
}

LanBeacons::LanBeacons(std::shared_ptr<udp::BeaconSockets> sockets, std::shared_ptr<LocalIp> local_ip,
                       std::shared_ptr<const wave::MediaSlots> media, const Key32& own_key, base::Clock& clock)
    : sockets_(std::move(sockets)),
      local_ip_(std::move(local_ip)),
      media_(std::move(media)),
      own_key_(own_key),
      clock_(clock) {}

void LanBeacons::send_one(const SocketAddr& bind, Option option, base::ByteView beacon, const SocketAddr& to,
                          std::string_view line, std::vector<LogValue> values) {
  auto socket = sockets_->bind(bind);
  if (!socket) return;
  udp::BeaconSocket& s = **socket;
  if (option == Option::multicast_ttl) (void)s.set_multicast_ttl(kBeaconMulticastTtl);
  if (option == Option::broadcast) (void)s.set_broadcast();
  auto sent = s.send_to(beacon, to);
  if (sent) {
    logging::log_record(logging::Level::info, line, values);
    return;
  }
  values.push_back(LogValue::of_text(sent.error().message()));
  logging::log_record(logging::Level::info, std::string(line) + " send failed: {}", values);
}

void LanBeacons::send(const LanBeaconRequest& r) {
  if (!r.target && media_->live_call()) return;
  const base::Bytes beacon = build_lan_beacon(r.provenance, r.port, own_key_, clock_);
  const auto size = LogValue::of_unsigned(beacon.size());
  if (r.target) {
    send_one(r.target->is_v6() ? kAnyV6 : kAnyV4, Option::none, beacon, *r.target, "LAN: unicast pt_disc {} bytes to {}",
             {size, LogValue::of_text(r.target->to_text())});
    return;
  }
  send_one(kAnyV4, Option::multicast_ttl, beacon, kBeaconGroupV4, "LAN: Multicast {} bytes to {}",
           {size, LogValue::of_text(kBeaconGroupV4.to_text())});
  send_one(kAnyV6, Option::none, beacon, kBeaconGroupV6, "LAN: Multicast {} bytes to {}",
           {size, LogValue::of_text(kBeaconGroupV6.to_text())});
  const std::optional<Ipv4Octets> ours = local_ip_->local_ip();
  if (!ours) return;
  Ipv4Octets broadcast = *ours;
  broadcast[3] = 255;
  const SocketAddr to = SocketAddr::v4(broadcast, kBeaconPort);
  send_one(kAnyV4, Option::broadcast, beacon, to, "LAN: Broadcast {} bytes to {} (from {})",
           {size, LogValue::of_text(to.to_text()), LogValue::of_text(IpAddr::v4(*ours).to_text())});
}

}  // namespace qorvat::network::status
