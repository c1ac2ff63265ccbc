#pragma once
// The network thread's command loop: set-up of the sockets and tasks, then one
// cycle after another, each draining the request channels in a fixed order and
// ending with the transfer layer's timer pass. Without a waiting ping the cycle
// waits: 50 ms while transfers, pings or punches are in flight, else until a
// request arrives on any channel, at most 1 s. A change of the device's local
// address seen between cycles asks the relay pipe to try again at once.

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "qorvat/network/status/lan_beacons.hpp"
#include "qorvat/network/status/network_start.hpp"

namespace qorvat::network::status {

inline constexpr std::chrono::milliseconds kIdleSleep{50};
inline constexpr std::chrono::seconds kIdleWait{1};
inline constexpr std::chrono::milliseconds kProgressInterval{500};
inline constexpr std::size_t kReceiveBufferBytes = std::size_t{4} << 20;
inline constexpr std::uint16_t kDefaultPeerPort = 4383;

class CommandLoop {
 public:
  CommandLoop(boost::asio::io_context& io, NetworkStart start, NetworkRequestReceivers requests);
  ~CommandLoop();
  CommandLoop(const CommandLoop&) = delete;
  CommandLoop& operator=(const CommandLoop&) = delete;

  // Set-up; false when the socket could not be taken over (logged; no task started).
  bool set_up();
  // One cycle; false when the Ping channel is closed.
  boost::asio::awaitable<bool> cycle();

  // The handlers of one request each and the timer pass.
  void send_chat(const ChatSendRequest& r);
  void send_ack(const AckSendRequest& r);
  void send_prepared(PtSendRequest r);
  void send_avatar_request(const AvatarRequestSend& r);
  void send_avatar_response(const AvatarResponseSend& r);
  void send_transfer(PtTransferRequest r);
  void transfer_pass();

  const LoopHandles& handles() const { return *handles_; }

 private:
  // Hands `frame` to the transfer layer toward `to` and returns the datagram to send now.
  base::Bytes transfer_first(const SocketAddr& to, base::Bytes frame, const std::optional<Key32>& device,
                             const std::optional<Key32>& tag);
  void send_datagram(base::ByteView d, const SocketAddr& to);
  void send_tcp(base::Bytes frame, const SocketAddr& to);
  // Whether the transfer layer or the liveness pass has work that needs the short sleep.
  bool in_flight();
  void notice_network_change();
  void relay_copies(RelayFrameKind kind, const base::Bytes& frame, const std::vector<Key32>& keys);

  boost::asio::io_context& io_;
  NetworkStart start_;
  NetworkRequestReceivers requests_;
  Key32 own_key_{};
  std::shared_ptr<udp::DatagramSocket> socket_;
  std::shared_ptr<pt::SharedPtState> transfers_;
  std::shared_ptr<timer::Timers> timers_;
  std::shared_ptr<RelayInjectQueue> inject_;
  std::shared_ptr<OutgoingDatagramQueue> outgoing_;
  std::optional<LoopHandles> handles_;
  std::shared_ptr<PeerDuties> duties_;
  std::unique_ptr<CeremonySends> ceremonies_;
  std::optional<LanBeacons> beacons_;
  std::vector<TransferProgress> snapshot_;
  base::Clock::Monotonic progress_at_{};
  bool local_ip_seen_ = false;
  std::optional<Ipv4Octets> local_ip_;
};

// Set-up, then cycles until the Ping channel is closed.
boost::asio::awaitable<void> network_command_loop(boost::asio::io_context& io, NetworkStart start,
                                                  NetworkRequestReceivers requests);

}  // namespace qorvat::network::status
