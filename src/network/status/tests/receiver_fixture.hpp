#pragma once
// A receive task on a manual clock and an in-memory socket: datagrams are
// delivered by hand, the loop is run until it has nothing left to do, and
// events, wake-ups and acknowledgements are counted.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "../../wire/tests/wire_fixture.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/receive_task.hpp"
#include "qorvat/network/udp/memory_socket.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status::testing {

using base::testing::filled;
namespace wt = wire::testing;

inline const SocketAddr kOwnAddr = SocketAddr::v4({127, 0, 0, 1}, 4383);
inline const SocketAddr kPeerAddr = SocketAddr::v4({10, 0, 0, 5}, 4383);
inline const SocketAddr kRelay = SocketAddr::v4({0, 0, 0, 0}, 0);

// The transfer layer as the receive task sees it: records what it is given,
// builds acknowledgements as "ACK" and the hash, and can hold the loop up.
class RecordingTransfer final : public TransferSeam {
 public:
  base::ManualClock* clock = nullptr;
  std::chrono::milliseconds hold{0};  // how long each call keeps the loop
  bool examine = false;
  bool claim = false;
  std::vector<base::Bytes> data;
  std::vector<base::Bytes> offered;
  std::vector<Key32> acked;
  std::vector<std::pair<Key32, SocketAddr>> retargeted;

  std::vector<std::optional<Key32>> relayed_by;  // of each datagram offered or given
  std::vector<std::pair<Key32, SocketAddr>> moved;

  void on_data(base::ByteView d, const SocketAddr&, const std::optional<Key32>& relayed) override {
    relayed_by.push_back(relayed);
    data.emplace_back(d.begin(), d.end());
    if (clock) clock->advance(hold);
  }
  Offer offer_document(base::ByteView d, const SocketAddr&, const std::optional<Key32>& relayed) override {
    relayed_by.push_back(relayed);
    offered.emplace_back(d.begin(), d.end());
    if (clock) clock->advance(hold);
    return {examine, claim};
  }
  void sender_moved(const Key32& device, const SocketAddr& at, std::int64_t) override { moved.emplace_back(device, at); }
  base::Bytes single_packet_ack(const Key32& hash) override {
    acked.push_back(hash);
    return ack_bytes(hash);
  }
  std::size_t retarget_queued(const Key32& device, const SocketAddr& path, const std::optional<SocketAddr>&) override {
    retargeted.emplace_back(device, path);
    return 0;
  }
  static base::Bytes ack_bytes(const Key32& hash) {
    base::Bytes b{'A', 'C', 'K'};
    b.insert(b.end(), hash.begin(), hash.end());
    return b;
  }
};

// A contact's chat frame, signed as senders sign it.
inline base::Bytes chat_frame(const primitives::Ed25519KeyPair& key, std::uint8_t tok, std::int64_t time,
                              base::Bytes data = {1, 2, 3}) {
  return wire::testing::signed_chat_frame(key, filled(tok), time, std::move(data));
}

struct ReceiverTest : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  std::shared_ptr<udp::MemorySocket> socket = std::make_shared<udp::MemorySocket>(io, kOwnAddr);
  std::shared_ptr<RecordingTransfer> transfer = std::make_shared<RecordingTransfer>();
  std::shared_ptr<int> wakes = std::make_shared<int>(0);
  std::optional<base::Receiver<StatusUpdate>> events;
  StatusChecker state;
  std::shared_ptr<UdpReceiveTask> task;

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    auto [tx, rx] = base::channel<StatusUpdate>();
    events.emplace(std::move(rx));
    state.status = StatusSender{std::move(tx), std::make_shared<const WakeHandle>(
                                                   [w = wakes](std::uint32_t) -> std::expected<void, WakeError> {
                                                     ++*w;
                                                     return {};
                                                   })};
    state.socket = socket;
    state.transfer = transfer;
    state.local_ip = std::make_shared<FixedLocalIp>();
    state.clock = &clock;
    transfer->clock = &clock;
    // The sender is a device of our own fleet: every kind is its to send.
    state.contact_pubkeys->replace({wt::sender_key().public_key()});
    state.siblings->replace({wt::sender_key().public_key()});
    // The frames here are written at the first ticks of the Orven epoch.
    clock.set_wall(wt::frames_written_at());
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  void start() { task = UdpReceiveTask::spawn(io, state, 7); }
  // Runs every handler that is ready, as often as new ones become ready.
  void run() {
    if (!task) start();
    io.restart();
    io.poll();
  }
  void deliver(const base::Bytes& d, const SocketAddr& from = kPeerAddr) {
    socket->deliver(d, from);
    run();
  }
  void inject(const base::Bytes& d, const Key32& sender = wt::sender_key().public_key()) {
    ASSERT_TRUE(state.inject->try_push(RelayedFrame{sender, d}));
    run();
  }
  std::vector<StatusUpdate> taken() {
    std::vector<StatusUpdate> out;
    while (auto e = events->try_recv()) out.push_back(std::move(*e));
    return out;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (std::string& l : logging::read_log_texts()) {
      if (!l.starts_with("Status: Receiver task started")) out.push_back(std::move(l));
    }
    return out;
  }
};

}  // namespace qorvat::network::status::testing
