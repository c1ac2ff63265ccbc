#pragma once
// Plain blocking UDP sockets for one datagram each, as the LAN beacons use
// them: bind to a local address (any port), set the multicast time to live or
// allow broadcast, send once, close (when the socket object goes).

#include <expected>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network::udp {

class BeaconSocket {
 public:
  virtual ~BeaconSocket() = default;  // closes
  virtual std::error_code set_multicast_ttl(int hops) = 0;
  virtual std::error_code set_broadcast() = 0;
  virtual std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) = 0;
};

class BeaconSockets {
 public:
  virtual ~BeaconSockets() = default;
  // A new socket bound to `local` ("0.0.0.0:0", "[::]:0").
  virtual std::expected<std::unique_ptr<BeaconSocket>, std::error_code> bind(const SocketAddr& local) = 0;
};

// The host's sockets.
class SystemBeaconSockets final : public BeaconSockets {
 public:
  std::expected<std::unique_ptr<BeaconSocket>, std::error_code> bind(const SocketAddr& local) override;
};

// Test double: every call as one line ("bind 0.0.0.0:0", "ttl 1", "broadcast",
// "send 57 bytes to 239.104.199.144:4384", "close"); the datagrams sent; binds
// refused for chosen addresses and sends failing on request.
class RecordingBeaconSockets final : public BeaconSockets {
 public:
  struct Sent {
    base::Bytes bytes;
    SocketAddr to;
    SocketAddr from;  // the address the socket was bound to
  };
  std::vector<std::string> calls;
  std::vector<Sent> sent;
  std::vector<SocketAddr> refuse_bind;
  std::error_code fail_sends;  // when set, every send fails with it (and is not recorded in `sent`)

  std::expected<std::unique_ptr<BeaconSocket>, std::error_code> bind(const SocketAddr& local) override;
};

}  // namespace qorvat::network::udp
