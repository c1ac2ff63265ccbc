// The command loop's set-up, its cycle and the transfer pass.

#include "qorvat/network/status/command_loop.hpp"

#include <boost/asio/co_spawn.hpp>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/status/ping_duties.hpp"
#include "qorvat/network/status/ping_pong.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/transfer_layer.hpp"

namespace qorvat::network::status {

namespace {

using logging::LogValue;

using logging::info;

// Takes every waiting value of `rx` and hands each to `handle`.
template <class T, class F>
void drain(base::Receiver<T>& rx, F&& handle) {
  while (auto v = rx.try_recv()) handle(std::move(*v));
}

}  // namespace

// `bell` must be the one given to the loop in NetworkStart, since that is the one cycle() waits
// on. With a null bell the channels are made without a callback, and an idle loop finds new
// requests only when its wait ends by itself.
std::pair<NetworkRequestSenders, NetworkRequestReceivers> network_request_channels(std::shared_ptr<LoopBell> bell) {
  std::function<void()> ring;
  // The callback holds a share of the bell, which keeps it alive as long as a channel can still
  // ring it.
  if (bell) ring = [bell] { bell->ring(); };
  auto make = [&]<class T>(std::type_identity<T>) { return ring ? base::channel<T>(ring) : base::channel<T>(); };
  auto [ping_tx, ping_rx] = make(std::type_identity<PingRequest>());
  auto [chat_tx, chat_rx] = make(std::type_identity<ChatSendRequest>());
  auto [pt_tx, pt_rx] = make(std::type_identity<PtSendRequest>());
  auto [ack_tx, ack_rx] = make(std::type_identity<AckSendRequest>());
  auto [avq_tx, avq_rx] = make(std::type_identity<AvatarRequestSend>());
  auto [avr_tx, avr_rx] = make(std::type_identity<AvatarResponseSend>());
  auto [ptt_tx, ptt_rx] = make(std::type_identity<PtTransferRequest>());
  auto [pb_tx, pb_rx] = make(std::type_identity<SocketAddr>());
  auto [clr_tx, clr_rx] = make(std::type_identity<SocketAddr>());
  auto [offer_tx, offer_rx] = make(std::type_identity<ClutchOfferRequest>());
  auto [kem_tx, kem_rx] = make(std::type_identity<ClutchKemResponseRequest>());
  auto [done_tx, done_rx] = make(std::type_identity<ClutchCompleteRequest>());
  auto [lan_tx, lan_rx] = make(std::type_identity<LanBeaconRequest>());
  // These are filled by position. pb and clr both carry a SocketAddr, so swapping them would still
  // compile and would turn clear targets into phonebook requests. The three ceremony receivers are
  // grouped in inner braces, while their senders are listed flat.
  return {NetworkRequestSenders{std::move(ping_tx), std::move(chat_tx), std::move(pt_tx), std::move(ack_tx),
                                std::move(avq_tx), std::move(avr_tx), std::move(ptt_tx), std::move(pb_tx),
                                std::move(clr_tx), std::move(offer_tx), std::move(kem_tx), std::move(done_tx),
                                std::move(lan_tx)},
          NetworkRequestReceivers{std::move(ping_rx), std::move(chat_rx), std::move(pt_rx), std::move(ack_rx),
                                  std::move(avq_rx), std::move(avr_rx), std::move(ptt_rx), std::move(pb_rx),
                                  std::move(clr_rx), {std::move(offer_rx), std::move(kem_rx), std::move(done_rx)},
                                  std::move(lan_rx)}};
}

// The `status::` prefix picks the free function; without it the name would find this method.
void StandardReceiveTasks::udp_sender_task(const LoopHandles& h, std::shared_ptr<OutgoingDatagramQueue> queue) {
  status::udp_sender_task(h.io, std::move(queue), h.socket);
}

void StandardReceiveTasks::relay_pipe_task(const LoopHandles& h, std::string own_key_hex,
                                           std::shared_ptr<RelayInjectQueue> inject) {
  // With no connector factory, or one that yields null, no pipe is started and the rest of the
  // loop runs without it.
  auto connector = pipe_connector ? pipe_connector(h) : nullptr;
  if (!connector) return;
  pipe_ = RelayPipe::spawn(h.io, h.timers,
                           RelayPipeStart{std::move(own_key_hex), std::move(inject), std::move(connector), relay_pipe_live,
                                          h.tables.contact_pubkeys, &h.clock, h.pipe_retry,
                                          h.tables.rosters});
}

// Starts only when an IPv4 LAN setup was given. The listener is kept in a member so that it
// outlives this call; the IPv6 one below works alike and independently.
void StandardReceiveTasks::lan_multicast_v4_listener(const LoopHandles& h, const Key32& own_key) {
  if (lan_v4) lan_v4_listener_ = LanListener::start(h.io, *lan_v4, own_key, h.status, h.tables.local_ip);
}

void StandardReceiveTasks::lan_multicast_v6_listener(const LoopHandles& h, const Key32& own_key) {
  if (lan_v6) lan_v6_listener_ = LanListener::start(h.io, *lan_v6, own_key, h.status, h.tables.local_ip);
}

void StandardReceiveTasks::udp_receive_task(const LoopHandles& h, StatusChecker state) {
  receive_task_ = UdpReceiveTask::spawn(h.io, std::move(state));
}

// own_key_ is read from the member start_, because the parameter `start` has been moved from by
// then.
CommandLoop::CommandLoop(boost::asio::io_context& io, NetworkStart start, NetworkRequestReceivers requests)
    : io_(io),
      start_(std::move(start)),
      requests_(std::move(requests)),
      own_key_(start_.identity.public_key()) {}

// What the loop owns goes in this order: its handle on the relay inject queue,
// the shared handles, its outgoing queue (closed and out of the program's slot,
// so that no wait on it holds the socket past the runtime), the receiving ends of the request channels (later
// requests fail to send), then its copy of the signing seed is overwritten.
CommandLoop::~CommandLoop() {
  inject_.reset();
  // The duties were built from *handles_, so they are released before it.
  duties_.reset();
  handles_.reset();
  transfers_.reset();
  // The slot is told which queue to withdraw, so this must come before outgoing_ is reset.
  if (start_.outgoing) start_.outgoing->withdraw(outgoing_);
  outgoing_.reset();
  socket_.reset();
  { NetworkRequestReceivers dropped = std::move(requests_); }
  start_.identity = primitives::Ed25519KeyPair::from_seed(std::array<std::uint8_t, 32>{});
}

// Returns false only when the socket can't be duplicated; a smaller receive buffer or a failed TCP
// bind is tolerated. Shared state is built first and the tasks that use it are started after, with
// the receive task last.
bool CommandLoop::set_up() {
  PeerSocket& peer = *start_.socket;
  if (auto granted = peer.request_receive_buffer(kReceiveBufferBytes)) {
    info("Status: socket receive buffer {} KB (asked {} KB)",
         {LogValue::of_unsigned(*granted / 1024), LogValue::of_unsigned(kReceiveBufferBytes / 1024)});
  }
  auto socket = peer.register_duplicate(io_);
  if (!socket) {
    const auto& e = socket.error();
    info(e.step == SocketSetupError::Step::clone ? "Status: Failed to clone socket: {}"
                                                 : "Status: Failed to convert socket for the async runtime: {}",
         {LogValue::of_text(e.error.message())});
    return false;
  }
  socket_ = std::move(*socket);
  // TCP listens on the same port number as the datagram socket, or on the default when that port
  // can't be read.
  const std::uint16_t port = peer.local_port().value_or(kDefaultPeerPort);

  std::shared_ptr<TcpAcceptor> listener;
  // One IPv6 listener is tried first to cover both families; if it can't be bound, an IPv4 one is
  // tried on the local address, or on all interfaces when none is known. If both fail, `listener`
  // stays null, no TCP task is started, and only the second error is logged.
  if (auto dual = start_.tcp->bind(io_, SocketAddr::v6({}, port))) {
    listener = std::move(*dual);
    info("Status: TCP listening on [::]:{}  (dual-stack)", {LogValue::of_unsigned(port)});
  } else {
    const SocketAddr v4 = SocketAddr::v4(start_.local_ip.value_or(Ipv4Octets{}), port);
    if (auto only = start_.tcp->bind(io_, v4)) {
      listener = std::move(*only);
      info("Status: TCP listening on {} (IPv4 only)", {LogValue::of_text(v4.to_text())});
    } else {
      info("Status: Failed to bind TCP: {}", {LogValue::of_text(only.error().message())});
    }
  }

  transfers_ = std::make_shared<pt::SharedPtState>(start_.identity, *start_.clock, start_.random);
  // Set before any task shares the state, so no transfer starts under another timeout.
  transfers_->with([](pt::PtState& s) { s.timeout = std::chrono::seconds(30); });
  timers_ = start_.timers(io_);
  // Must precede the handles, ceremonies and peer messages below, which are all given this relay
  // context.
  start_.relay.runtime = io_.get_executor();
  handles_.emplace(LoopHandles{io_, socket_, transfers_, start_.identity, start_.status, start_.relay, start_.tables,
                               *timers_, *start_.clock, *start_.reflexive_probes, start_.pipe_retry});
  // `h` points into handles_, so it holds only until the destructor resets that member.
  const LoopHandles& h = *handles_;
  duties_ = start_.duties ? start_.duties(h) : std::make_shared<LivenessDuties>(h);
  ceremonies_ = std::make_unique<CeremonySends>(transfers_, socket_, start_.relay, start_.identity, *start_.clock,
                                                start_.device_keys);
  beacons_.emplace(start_.beacon_sockets, start_.tables.local_ip, start_.tables.media, own_key_, *start_.clock);

  ReceiveTasks& tasks = *start_.tasks;
  tasks.lan_multicast_v4_listener(h, own_key_);
  tasks.lan_multicast_v6_listener(h, own_key_);
  if (listener) tasks.tcp_receiver_task(h, std::move(listener));
  // One queue has two users: it is installed in the program's slot for producers and handed to the
  // sender task that empties it.
  outgoing_ = std::make_shared<OutgoingDatagramQueue>();
  start_.outgoing->install(outgoing_);
  tasks.udp_sender_task(h, outgoing_);
  inject_ = std::make_shared<RelayInjectQueue>();
  tasks.relay_pipe_task(h, base::to_hex(own_key_), inject_);
  // A copy of the shared tables, completed with what belongs to this run: socket, inject queue,
  // key, clock and transfer layer. The inject queue is the one given to the relay pipe, which is
  // how relayed datagrams reach the receive task.
  StatusChecker receiver = start_.tables;
  receiver.status = start_.status;
  receiver.socket = socket_;
  receiver.inject = inject_;
  receiver.own_key = own_key_;
  receiver.clock = start_.clock;
  receiver.transfer = start_.transfer_seam
                          ? start_.transfer_seam(h)
                          : std::make_shared<PtTransferLayer>(transfers_, socket_, start_.tables.gate_tables(),
                                                              start_.status);
  // Built from `receiver` itself, so the fields above must be filled in first.
  receiver.peer_messages = std::make_shared<PeerMessages>(receiver, start_.identity, start_.relay);
  tasks.udp_receive_task(h, std::move(receiver));

  progress_at_ = start_.clock->monotonic_now();
  snapshot_.clear();
  return true;
}

// One round of the loop; false means stop, and only a closed ping channel gives that. The other
// channels, when closed, merely look empty. At most one ping is taken per round, and if its frame
// fails the other queues wait for the next round.
boost::asio::awaitable<bool> CommandLoop::cycle() {
  auto ping = requests_.ping.try_recv();
  if (!ping && ping.error() == base::RecvError::closed) co_return false;
  if (ping) {
    if (!co_await duties_->ping(std::move(*ping))) co_return true;  // its frame failed: start again at the ping
  } else if (in_flight()) {
    // While something is in flight the loop sleeps for a set time and doesn't wait for the bell,
    // because transfer_pass must keep ticking even when no request comes. After a ping there is no
    // wait at all: three queued pings give three rounds in a row.
    co_await timer::async_sleep(*timers_, kIdleSleep);
  } else {
    co_await start_.bell->wait(io_, *timers_, kIdleWait);
  }
  notice_network_change();
  while (auto to = requests_.pb_req_targets.try_recv()) co_await duties_->phonebook_request(*to);
  co_await duties_->liveness_pass();
  drain(requests_.chat, [&](ChatSendRequest r) { send_chat(r); });
  drain(requests_.pt, [&](PtSendRequest r) { send_prepared(std::move(r)); });
  drain(requests_.ack, [&](AckSendRequest r) { send_ack(r); });
  drain(requests_.avatar_request, [&](AvatarRequestSend r) { send_avatar_request(r); });
  drain(requests_.avatar_response, [&](AvatarResponseSend r) { send_avatar_response(r); });
  drain(requests_.pt_transfer, [&](PtTransferRequest r) { send_transfer(std::move(r)); });
  co_await ceremonies_->drain(requests_.ceremonies);
  drain(requests_.lan_beacons, [&](const LanBeaconRequest& r) { beacons_->send(r); });
  // Runs after the sends, so it also covers transfers that were queued earlier in this round, and
  // before transfer_pass, so the tick works on the state after the clearing.
  drain(requests_.pt_clear_targets,
        [&](const SocketAddr& to) { transfers_->with([&](pt::PtState& s) { pt::pt_clear_outbound(s, to); }); });
  transfer_pass();
  co_return true;
}

// True if even one of these holds something: the four transfer collections, the pending pings or
// the punch records. The transfer lock is released before the other two tables are asked.
bool CommandLoop::in_flight() {
  const bool transfers = transfers_->with([](const pt::PtState& s) {
    return !s.outbound.empty() || !s.inbound.empty() || !s.queue.empty() || !s.single_packets.empty();
  });
  return transfers || start_.tables.pending_pings->size() != 0 || start_.tables.punch_records->size() != 0;
}

void CommandLoop::notice_network_change() {
  const std::optional<Ipv4Octets> now = start_.tables.local_ip->local_ip();
  if (now == local_ip_) return;
  // The first address seen is only a baseline and raises nothing. If there is none at start, the
  // early return above leaves the flag unset, so the address that later appears still counts as
  // first. After that a change raises the pipe retry, including the loss of the address.
  const bool first = !local_ip_seen_;
  local_ip_seen_ = true;
  local_ip_ = now;
  if (!first && start_.pipe_retry) start_.pipe_retry->raise();
}

// Everything is gathered while the transfer lock is held, then posted and sent after it is
// released, so no socket or relay work happens under the lock.
void CommandLoop::transfer_pass() {
  std::optional<std::vector<TransferProgress>> changed;
  std::vector<pt::SendAction> actions;
  transfers_->with([&](pt::PtState& s) {
    const auto now = start_.clock->monotonic_now();
    // The first test keeps the subtraction from being made when the clock reads earlier than the
    // last report.
    if (now >= progress_at_ && now - progress_at_ >= kProgressInterval) {
      progress_at_ = now;
      auto fresh = transfer_progress(s);
      // Only a changed list is posted. When the last transfer ends, the empty list differs from
      // the snapshot and is posted once, which tells the UI that nothing is left.
      if (fresh != snapshot_) {
        snapshot_ = std::move(fresh);
        changed = snapshot_;
      }
    }
    // Outside the interval check: the tick runs in each pass, however recently progress was
    // reported.
    actions = pt::pt_outbound_tick(s);
  });
  if (changed) send_wake_event(start_.status, AttachProgress{std::move(*changed)});
  for (pt::SendAction& a : actions) {
    send_datagram(a.datagram, a.destination);
    // The datagram goes out for each action; TCP and relay copies are added only when the tick
    // asked for them. Their payloads are moved out, so an action can't be sent twice.
    if (a.tcp_payload) send_tcp(std::move(*a.tcp_payload), a.destination);
    if (a.relay) {
      info("PT: Relaying to {} via /conduit", {LogValue::of_text(short_key(a.relay->device_key))});
      // Not awaited, unlike the relay sends in CeremonySends, so a slow relay doesn't hold up the
      // remaining actions.
      pt_relay_send_task(start_.relay, std::move(a.relay->payload), a.relay->device_key, a.destination,
                         start_.identity, transfers_);
    }
  }
}

// Without a TCP send function the frame is dropped and logged as failed; the action's datagram has
// already been sent by then.
void CommandLoop::send_tcp(base::Bytes frame, const SocketAddr& to) {
  if (start_.tcp_send) {
    start_.tcp_send(*handles_, std::move(frame), to);
    return;
  }
  info("PT: TCP send failed to {}: {}", {LogValue::of_text(to.to_text()), LogValue::of_text(std::string(kNoTcpSend))});
}

boost::asio::awaitable<void> network_command_loop(boost::asio::io_context& io, NetworkStart start,
                                                  NetworkRequestReceivers requests) {
  // The loop lives in this coroutine, so its destructor does the clean-up on both ways out: failed
  // set-up and a closed ping channel.
  CommandLoop loop(io, std::move(start), std::move(requests));
  if (!loop.set_up()) co_return;
  while (co_await loop.cycle()) {
  }
}

}  // namespace qorvat::network::status
