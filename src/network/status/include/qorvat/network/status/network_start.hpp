#pragma once
// What the network thread is given at its start: the receiving ends of the
// request channels, the status sender, the peer socket, the device's signing
// identity, the shared tables it passes through to the receivers, and the seams
// to the work other parts of the network code do inside its loop.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/ceremony_sends.hpp"
#include "qorvat/network/status/lan_listeners.hpp"
#include "qorvat/network/status/loop_bell.hpp"
#include "qorvat/network/status/outgoing_datagrams.hpp"
#include "qorvat/network/status/peer_socket.hpp"
#include "qorvat/network/status/relay_pipe.hpp"
#include "qorvat/network/status/relay_tasks.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/status/status_checker.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/network/status/transfer_progress.hpp"
#include "qorvat/network/timer/timers.hpp"
#include "qorvat/network/udp/beacon_sockets.hpp"

namespace qorvat::network::status {

struct NetworkRequestSenders {
  base::Sender<PingRequest> ping;  // dropping every ping sender ends the loop
  base::Sender<ChatSendRequest> chat;
  base::Sender<PtSendRequest> pt;
  base::Sender<AckSendRequest> ack;
  base::Sender<AvatarRequestSend> avatar_request;
  base::Sender<AvatarResponseSend> avatar_response;
  base::Sender<PtTransferRequest> pt_transfer;
  base::Sender<SocketAddr> pb_req_targets;    // each gets a signed phonebook request
  base::Sender<SocketAddr> pt_clear_targets;  // outbound transfers to each are dropped
  base::Sender<ClutchOfferRequest> clutch_offer;
  base::Sender<ClutchKemResponseRequest> clutch_kem_response;
  base::Sender<ClutchCompleteRequest> clutch_complete;
  base::Sender<LanBeaconRequest> lan_beacons;
};

struct NetworkRequestReceivers {
  base::Receiver<PingRequest> ping;
  base::Receiver<ChatSendRequest> chat;
  base::Receiver<PtSendRequest> pt;
  base::Receiver<AckSendRequest> ack;
  base::Receiver<AvatarRequestSend> avatar_request;
  base::Receiver<AvatarResponseSend> avatar_response;
  base::Receiver<PtTransferRequest> pt_transfer;
  base::Receiver<SocketAddr> pb_req_targets;
  base::Receiver<SocketAddr> pt_clear_targets;
  CeremonyReceivers ceremonies;
  base::Receiver<LanBeaconRequest> lan_beacons;
};

// The channels; with a bell, each rings it when a value arrives or its last sender goes.
std::pair<NetworkRequestSenders, NetworkRequestReceivers> network_request_channels(
    std::shared_ptr<LoopBell> bell = nullptr);

// What the loop made at set-up, for the seams below.
struct LoopHandles {
  boost::asio::io_context& io;
  std::shared_ptr<udp::DatagramSocket> socket;  // the thread's handle; every send goes through it
  std::shared_ptr<pt::SharedPtState> transfers;
  const primitives::Ed25519KeyPair& identity;
  StatusSender status;
  RelayContext relay;
  const StatusChecker& tables;
  timer::Timers& timers;
  base::Clock& clock;
  const std::atomic<bool>& reflexive_probes;  // read before each reflect probe
  std::shared_ptr<RelayPipeRetry> pipe_retry = nullptr;  // raised to make the relay pipe try again at once
};

// The receiving tasks, started once at set-up in the order of the methods.
class ReceiveTasks {
 public:
  virtual ~ReceiveTasks() = default;
  virtual void lan_multicast_v4_listener(const LoopHandles& h, const Key32& own_key) = 0;
  virtual void lan_multicast_v6_listener(const LoopHandles& h, const Key32& own_key) = 0;
  // Only when a listener was bound.
  virtual void tcp_receiver_task(const LoopHandles& h, std::shared_ptr<TcpAcceptor> listener) = 0;
  virtual void udp_sender_task(const LoopHandles& h, std::shared_ptr<OutgoingDatagramQueue> queue) = 0;
  virtual void relay_pipe_task(const LoopHandles& h, std::string own_key_hex,
                               std::shared_ptr<RelayInjectQueue> inject) = 0;
  virtual void udp_receive_task(const LoopHandles& h, StatusChecker state) = 0;
};

// Starts the TCP receiver on the bound listener; what it returns is kept for the
// loop's life and dropped when the loop ends.
using TcpReceiverStarter = std::function<std::shared_ptr<void>(const LoopHandles&, std::shared_ptr<TcpAcceptor>)>;

// The tasks that exist: the UDP sender, the UDP receive task, the LAN
// listeners and, given their seams, the TCP receiver and the relay pipe (each
// kept for the loop's life). Without a TCP receiver the listener is only kept open.
class StandardReceiveTasks : public ReceiveTasks {
 public:
  // The TCP receiver, which lives in the code above this one; the program sets it.
  TcpReceiverStarter tcp_receiver;
  // The relay pipe's connection to the service, made at set-up; without it no pipe is kept.
  std::function<std::shared_ptr<zemk::PipeConnector>(const LoopHandles&)> pipe_connector;
  // The process's relay-pipe-live flag, which the pipe keeps.
  std::shared_ptr<std::atomic<bool>> relay_pipe_live = std::make_shared<std::atomic<bool>>(false);

  // The LAN listeners' groups, ports and interfaces; none: that listener is not started.
  std::optional<LanListenerConfig> lan_v4 = LanListenerConfig::v4();
  std::optional<LanListenerConfig> lan_v6 = LanListenerConfig::v6();

  void lan_multicast_v4_listener(const LoopHandles& h, const Key32& own_key) override;
  void lan_multicast_v6_listener(const LoopHandles& h, const Key32& own_key) override;
  void tcp_receiver_task(const LoopHandles& h, std::shared_ptr<TcpAcceptor> listener) override {
    if (tcp_receiver) {
      tcp_receiver_task_ = tcp_receiver(h, std::move(listener));
    } else {
      listener_ = std::move(listener);
    }
  }
  void udp_sender_task(const LoopHandles& h, std::shared_ptr<OutgoingDatagramQueue> queue) override;
  void relay_pipe_task(const LoopHandles& h, std::string own_key_hex, std::shared_ptr<RelayInjectQueue> inject) override;
  void udp_receive_task(const LoopHandles& h, StatusChecker state) override;

 private:
  std::shared_ptr<TcpAcceptor> listener_;
  std::shared_ptr<void> tcp_receiver_task_;
  std::shared_ptr<LanListener> lan_v4_listener_;
  std::shared_ptr<LanListener> lan_v6_listener_;
  std::shared_ptr<void> receive_task_;
  std::shared_ptr<RelayPipe> pipe_;
};

// The loop's duties that pings bring, at their places in each cycle.
class PeerDuties {
 public:
  virtual ~PeerDuties() = default;
  // One ping; false when its frame could not be built (the cycle starts again).
  virtual boost::asio::awaitable<bool> ping(PingRequest request) = 0;
  virtual boost::asio::awaitable<void> phonebook_request(const SocketAddr& to) = 0;
  virtual boost::asio::awaitable<void> liveness_pass() = 0;
};

// Pings and phonebook targets taken and dropped.
class NoPeerDuties final : public PeerDuties {
 public:
  boost::asio::awaitable<bool> ping(PingRequest) override { co_return true; }
  boost::asio::awaitable<void> phonebook_request(const SocketAddr&) override { co_return; }
  boost::asio::awaitable<void> liveness_pass() override { co_return; }
};

using TimersFactory = std::function<std::shared_ptr<timer::Timers>(boost::asio::io_context&)>;
using TcpSend = std::function<void(const LoopHandles&, base::Bytes frame, const SocketAddr& to)>;
inline constexpr std::string_view kNoTcpSend = "no TCP sender";

using TransferSeamFactory = std::function<std::shared_ptr<TransferSeam>(const LoopHandles&)>;
using PeerDutiesFactory = std::function<std::shared_ptr<PeerDuties>(const LoopHandles&)>;

struct NetworkStart {
  explicit NetworkStart(primitives::Ed25519KeyPair device_identity) : identity(std::move(device_identity)) {}

  StatusSender status;
  std::shared_ptr<PeerSocket> socket;
  primitives::Ed25519KeyPair identity;  // its seed is wiped when the loop's state goes
  // The shared tables the receivers read (socket, status, inject queue and
  // transfer seam are the loop's own and set by it).
  StatusChecker tables;
  std::shared_ptr<std::atomic<bool>> reflexive_probes = std::make_shared<std::atomic<bool>>(false);
  // Rung by the request channels made with it; the idle loop waits on it.
  std::shared_ptr<LoopBell> bell = std::make_shared<LoopBell>();
  // The relay pipe tries again at once, with its shortest wait, when this is
  // raised: by the loop when the local address changes, by the program when the
  // service answers again.
  std::shared_ptr<RelayPipeRetry> pipe_retry = std::make_shared<RelayPipeRetry>();
  std::optional<Ipv4Octets> local_ip;  // for the IPv4 TCP bind only
  std::shared_ptr<OutgoingDatagramSlot> outgoing = std::make_shared<OutgoingDatagramSlot>();
  // The relay; with no executor for signing the thread makes a pool of its own.
  RelayContext relay;
  // The device key set installed at start: ceremony frames signed with our device
  // key carry its Falcon-512 egg too. Empty: none.
  InstalledDeviceKeys device_keys;

  // The blocking sockets of the LAN beacons, one per datagram.
  std::shared_ptr<udp::BeaconSockets> beacon_sockets = std::make_shared<udp::SystemBeaconSockets>();

  std::shared_ptr<TcpBinder> tcp = std::make_shared<AsioTcpBinder>();
  std::shared_ptr<ReceiveTasks> tasks = std::make_shared<StandardReceiveTasks>();
  TransferSeamFactory transfer_seam;  // empty: the transfer layer over the loop's own state and socket
  PeerDutiesFactory duties;           // empty: LivenessDuties
  TimersFactory timers = [](boost::asio::io_context& io) { return std::make_shared<timer::AsioTimers>(io); };
  // The timer pass's TCP fallback: one frame to one address, never awaited.
  // Without it the fallback fails with kNoTcpSend.
  TcpSend tcp_send;
  base::Clock* clock = &base::system_clock();
  pt::RandomU64 random = pt::draw_random_u64;  // the transfer layer's jitter
};

// The thread body: logs its start, runs the command loop on a single-threaded
// io_context until the loop ends, then drops the runtime. The process ends
// through the crash hook when the runtime cannot be built or an error escapes.
void network_thread_main(NetworkStart start, NetworkRequestReceivers requests);

struct NetworkThread {
  NetworkRequestSenders requests;
  StatusReceiver events;
  std::thread thread;  // ends once every ping sender is gone
};

// Starts the thread "network-status" on the bound, non-blocking peer socket;
// its events go to the returned receiver (and wake `start.status.wake`).
NetworkThread start_network_thread(NetworkStart start, base::UniqueFd socket);
// The same on a peer socket already made (a test's decorator around the bound one).
NetworkThread start_network_thread(NetworkStart start, std::shared_ptr<PeerSocket> socket);

}  // namespace qorvat::network::status
