#pragma once
// LAN beacons: the unsigned "pt_disc" document that tells devices on our
// network which port our main UDP socket listens on, sent to one target, or to
// both multicast groups and our /24 broadcast address. Each datagram goes out
// on its own blocking socket, bound, used once and closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/log_value.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/udp/beacon_sockets.hpp"
#include "qorvat/wave/media_slots.hpp"

namespace qorvat::network::status {

inline constexpr std::uint16_t kBeaconPort = 4384;
inline const SocketAddr kBeaconGroupV4 = SocketAddr::v4({239, 104, 199, 144}, kBeaconPort);
inline const SocketAddr kBeaconGroupV6 =
    SocketAddr::v6({0xff, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x68, 0xc7, 0x90, 0x14}, kBeaconPort);
inline constexpr int kBeaconMulticastTtl = 1;

// The document: creation time now, `provenance` as its provenance hash, no
// signer and no rolling hash; one section "pt_disc" with "port" then "ke".
// Empty when it cannot be built.
base::Bytes build_lan_beacon(const Key32& provenance, std::uint16_t port, const Key32& own_key, base::Clock& clock);

class LanBeacons {
 public:
  LanBeacons(std::shared_ptr<udp::BeaconSockets> sockets, std::shared_ptr<LocalIp> local_ip,
             std::shared_ptr<const wave::MediaSlots> media, const Key32& own_key, base::Clock& clock);

  // One request. Without a target nothing goes out while a call is live.
  // A path whose bind fails is skipped without a line; every send is logged,
  // as sent or with its failure.
  void send(const LanBeaconRequest& r);

 private:
  enum class Option { none, multicast_ttl, broadcast };
  // Binds, sets `option` (a failure is ignored), sends and logs `line` with
  // `values`, or the line with " send failed: {}" when the send fails.
  void send_one(const SocketAddr& bind, Option option, base::ByteView beacon, const SocketAddr& to,
                std::string_view line, std::vector<logging::LogValue> values);

  std::shared_ptr<udp::BeaconSockets> sockets_;
  std::shared_ptr<LocalIp> local_ip_;
  std::shared_ptr<const wave::MediaSlots> media_;
  Key32 own_key_{};
  base::Clock& clock_;
};

}  // namespace qorvat::network::status
