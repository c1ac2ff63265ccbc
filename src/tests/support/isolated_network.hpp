#pragma once
// The program's own network thread for a test's peers, kept to this process:
// no LAN multicast listeners, and beacons only to loopback addresses. Test
// processes run side by side with peers of the same keys; a beacon heard from
// another process would point this one's contacts at that process's peers.

#include <memory>

#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/udp/beacon_sockets.hpp"
#include "qorvat/app/state/network_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

// The host's beacon sockets, sending only to loopback addresses; a multicast
// or broadcast beacon is taken as sent and goes nowhere.
class LoopbackBeaconSockets final : public network::udp::BeaconSockets {
 public:
  std::expected<std::unique_ptr<network::udp::BeaconSocket>, std::error_code> bind(
      const network::SocketAddr& local) override {
    auto socket = host_.bind(local);
    if (!socket) return std::unexpected(socket.error());
    return std::make_unique<Socket>(std::move(*socket));
  }

 private:
  class Socket final : public network::udp::BeaconSocket {
   public:
    explicit Socket(std::unique_ptr<network::udp::BeaconSocket> inner) : inner_(std::move(inner)) {}
    std::error_code set_multicast_ttl(int hops) override { return inner_->set_multicast_ttl(hops); }
    std::error_code set_broadcast() override { return inner_->set_broadcast(); }
    std::expected<void, std::error_code> send_to(base::ByteView bytes, const network::SocketAddr& to) override {
      if (!loopback(to)) return {};
      return inner_->send_to(bytes, to);
    }

   private:
    static bool loopback(const network::SocketAddr& to) {
      const network::IpAddr ip = to.ip.normalized();
      if (!ip.is_v6) return ip.octets[0] == 127;
      return ip == network::IpAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    }
    std::unique_ptr<network::udp::BeaconSocket> inner_;
  };
  network::udp::SystemBeaconSockets host_;
};

// No LAN listeners, beacons to loopback alone.
inline void isolate(network::status::NetworkStart& start) {
  if (auto* tasks = dynamic_cast<network::status::StandardReceiveTasks*>(start.tasks.get())) {
    tasks->lan_v4.reset();
    tasks->lan_v6.reset();
  }
  start.beacon_sockets = std::make_shared<LoopbackBeaconSockets>();
}

inline ui::NetworkStarter isolated_network_starter() {
  return [](network::status::NetworkStart start, base::UniqueFd socket) {
    isolate(start);
    return network::status::start_network_thread(std::move(start), std::move(socket));
  };
}

}  // namespace qorvat::testing
