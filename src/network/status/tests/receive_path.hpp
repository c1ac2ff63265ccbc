#pragma once
// One device's whole receive path as the network thread wires it: the receive
// task with the real transfer layer and the handlers of peer messages, on an
// in-memory socket (any source address can be given, spoofed ones too), a
// manual clock and a recording relay. Shared by the tests of who may steer it
// and by the fuzz harness of the receive path; no GoogleTest in here.

#include <array>
#include <boost/asio/io_context.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/peer_messages.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/status/transfer_layer.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/udp/memory_socket.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/network/zemk/relay/relay.hpp"

namespace qorvat::network::status::testing {

// The key pair whose seed is 32 bytes of `fill`, made once and kept.
inline const primitives::Ed25519KeyPair& seeded_key(std::uint8_t fill) {
  static std::array<std::unique_ptr<primitives::Ed25519KeyPair>, 256> keys;
  if (!keys[fill]) {
    Key32 seed;
    seed.fill(fill);
    keys[fill] = std::make_unique<primitives::Ed25519KeyPair>(primitives::Ed25519KeyPair::from_seed(seed));
  }
  return *keys[fill];
}

class ReceivePath {
 public:
  static constexpr std::uint16_t kPort = 4383;

  ReceivePath(const primitives::Ed25519KeyPair& own, std::vector<Key32> contacts, std::uint64_t seed = 7)
      : own_(own),
        socket(std::make_shared<udp::MemorySocket>(io, SocketAddr::v4({127, 0, 0, 1}, kPort))),
        pt(std::make_shared<pt::SharedPtState>(own, clock, [x = seed]() mutable { return x += 0x9E3779B97F4A7C15ull; })) {
    auto [tx, rx] = base::channel<StatusUpdate>();
    events_.emplace(std::move(rx));
    state.status = StatusSender{std::move(tx), nullptr};
    state.socket = socket;
    state.clock = &clock;
    state.own_key = own.public_key();
    state.local_ip = std::make_shared<FixedLocalIp>();
    state.peers = std::make_shared<zemk::PeerStore>(time);
    state.contact_pubkeys->replace(std::move(contacts));
    state.transfer = std::make_shared<PtTransferLayer>(pt, socket, state.gate_tables(), state.status);
    state.peer_messages = std::make_shared<PeerMessages>(state, own_, RelayContext{relay, io.get_executor(), {}, nullptr});
    task = UdpReceiveTask::spawn(io, state, seed);
  }

  // Hands a datagram to the device as if it came from `from`, and lets it finish.
  void deliver(base::ByteView d, const SocketAddr& from) {
    socket->deliver(d, from);
    run();
  }
  // A frame the relay brought in an envelope `sender` signed.
  bool inject(base::Bytes frame, const Key32& sender) {
    const bool pushed = state.inject->try_push(RelayedFrame{sender, std::move(frame)});
    run();
    return pushed;
  }
  void run() {
    io.restart();
    io.poll();
  }
  std::vector<StatusUpdate> taken() {
    std::vector<StatusUpdate> out;
    while (auto e = events_->try_recv()) out.push_back(std::move(*e));
    return out;
  }
  // Bytes sent to `to` (same address and port) since the last clear.
  std::size_t bytes_sent_to(const SocketAddr& to) const {
    std::size_t n = 0;
    for (const auto& d : socket->sent()) {
      if (same_socket_addr(d.to, to)) n += d.bytes.size();
    }
    return n;
  }

 private:
  const primitives::Ed25519KeyPair& own_;
  std::optional<base::Receiver<StatusUpdate>> events_;

 public:
  boost::asio::io_context io;
  base::ManualClock clock;
  TimeBase time{clock};
  std::shared_ptr<udp::MemorySocket> socket;
  std::shared_ptr<pt::SharedPtState> pt;
  std::shared_ptr<zemk::RelayDouble> relay = std::make_shared<zemk::RelayDouble>();
  StatusChecker state;
  std::shared_ptr<UdpReceiveTask> task;
};

}  // namespace qorvat::network::status::testing
