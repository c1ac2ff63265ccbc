#pragma once
// The two LAN multicast listeners: each owns one socket joined to its group
// (IPv4 or IPv6) on the beacon port, hands every datagram to the beacon parser
// and posts what it returns: a peer's beacon becomes LanPeerDiscovered, our own
// coming back becomes OurLanAddrObserved. A listener whose set-up fails logs
// the step and ends for good; receive errors only pause it.

#include <array>
#include <cstdint>
#include <memory>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/status/lan_beacons.hpp"
#include "qorvat/network/status/status_sender.hpp"

namespace qorvat::network::status {

struct LanListenerConfig {
  SocketAddr group;              // the group and the port bound
  Ipv4Octets v4_interface{};     // IPv4: the interface address joined on (0.0.0.0: the default)
  std::uint32_t v6_interface = 0;  // IPv6: the interface index joined on (0: the default)

  static LanListenerConfig v4() { return {kBeaconGroupV4}; }
  static LanListenerConfig v6() { return {kBeaconGroupV6}; }
};

// After a receive error other than "nothing waiting", the listener pauses this long.
inline constexpr std::chrono::seconds kLanErrorPause{1};

class LanListener : public std::enable_shared_from_this<LanListener> {
 public:
  // Sets the socket up in the order of its family (creating it in the calling
  // thread's network namespace) and starts receiving on `io`; null, after the
  // failing step's line, when set-up fails.
  static std::shared_ptr<LanListener> start(boost::asio::io_context& io, const LanListenerConfig& config,
                                            const Key32& own_key, StatusSender status,
                                            std::shared_ptr<LocalIp> local_ip);

  LanListener(boost::asio::io_context& io, const LanListenerConfig& config, const Key32& own_key, StatusSender status,
              std::shared_ptr<LocalIp> local_ip);
  // Closes the socket; the pending wait ends.
  void stop();

 private:
  bool set_up();
  void wait();
  void drain();
  void pause();

  bool v6_;
  LanListenerConfig config_;
  Key32 own_key_{};
  StatusSender status_;
  std::shared_ptr<LocalIp> local_ip_;
  boost::asio::ip::udp::socket socket_;
  boost::asio::steady_timer pause_;
  std::array<std::uint8_t, 65'536> buffer_{};
};

}  // namespace qorvat::network::status
