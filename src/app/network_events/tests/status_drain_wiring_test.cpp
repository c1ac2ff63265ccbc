// The drain behind the program's own network thread on 127.0.0.1: signed
// frames a test peer sends reach the handlers in the order they arrived, and a
// relay copy of a frame that already came directly is applied once.

#include <gtest/gtest.h>

#include <mutex>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qorvat/network/status/network_start.hpp"
#include "qorvat/network/wire/chat_digest.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace ns = network::status;
using base::testing::filled;

constexpr std::uint8_t kPeerSeed = 0x77;

primitives::Ed25519KeyPair peer_key() {
  std::array<std::uint8_t, 32> seed;
  seed.fill(kPeerSeed);
  return primitives::Ed25519KeyPair::from_seed(seed);
}

base::Bytes chat_frame(std::int64_t time) {
  const auto key = peer_key();
  network::wire::Msg m;
  m.head.timestamp = time;
  m.head.signer = key.public_key();
  m.tok = filled(7);
  m.lane = filled(8);
  m.prev = filled(9);
  m.data = base::Bytes(48, static_cast<std::uint8_t>(time));
  m.head.signature = key.sign(network::wire::chat_frame_digest(m.tok, m.lane, m.prev, m.era, m.head.timestamp, m.data));
  return network::wire::to_qxd_bytes(m);
}

base::Bytes ack_frame(std::int64_t time) {
  const auto key = peer_key();
  network::wire::Ack a;
  a.head.timestamp = time;
  a.head.signer = key.public_key();
  a.tok = filled(7);
  a.time = time;
  a.hash = filled(0x0A);
  a.head.signature = key.sign(network::wire::ack_digest(a.tok, a.time, a.hash));
  return network::wire::to_qxd_bytes(a);
}

// Where the test finds the relay inject queue of the running loop.
struct InjectSlot {
  std::mutex mu;
  std::shared_ptr<ns::RelayInjectQueue> queue;

  std::shared_ptr<ns::RelayInjectQueue> get() {
    std::lock_guard lock(mu);
    return queue;
  }
};

// The program's receiving tasks, handing the relay inject queue the loop gives
// them to the slot. The tasks stay the loop's alone: they end with its thread.
class InjectTap final : public ns::ReceiveTasks {
 public:
  InjectTap(std::shared_ptr<ns::ReceiveTasks> inner, std::shared_ptr<InjectSlot> slot)
      : inner_(std::move(inner)), slot_(std::move(slot)) {}
  void lan_multicast_v4_listener(const ns::LoopHandles& h, const ns::Key32& own) override {
    inner_->lan_multicast_v4_listener(h, own);
  }
  void lan_multicast_v6_listener(const ns::LoopHandles& h, const ns::Key32& own) override {
    inner_->lan_multicast_v6_listener(h, own);
  }
  void tcp_receiver_task(const ns::LoopHandles& h, std::shared_ptr<ns::TcpAcceptor> listener) override {
    inner_->tcp_receiver_task(h, std::move(listener));
  }
  void udp_sender_task(const ns::LoopHandles& h, std::shared_ptr<ns::OutgoingDatagramQueue> queue) override {
    inner_->udp_sender_task(h, std::move(queue));
  }
  void relay_pipe_task(const ns::LoopHandles& h, std::string own_key_hex,
                       std::shared_ptr<ns::RelayInjectQueue> inject) override {
    {
      std::lock_guard lock(slot_->mu);
      slot_->queue = inject;
    }
    inner_->relay_pipe_task(h, std::move(own_key_hex), std::move(inject));
  }
  void udp_receive_task(const ns::LoopHandles& h, ns::StatusChecker state) override {
    inner_->udp_receive_task(h, std::move(state));
  }

 private:
  std::shared_ptr<ns::ReceiveTasks> inner_;
  std::shared_ptr<InjectSlot> slot_;
};

class StatusDrainWiring : public testing::NetworkAppTest {
 protected:
  void SetUp() override {
    NetworkAppTest::SetUp();
    // The program's network thread, on a clock of its own that stands still
    // (a copy that comes again is a twin for as long as the test runs).
    app->network_starter = [this](ns::NetworkStart start, base::UniqueFd socket) {
      start.tasks = std::make_shared<InjectTap>(start.tasks, inject);
      start.clock = &network_clock;
      return ns::start_network_thread(std::move(start), std::move(socket));
    };
    for (auto& handler : app->status_handlers) {
      handler = [this](AppState&, StatusCall&, ns::StatusUpdate& u) {
        if (auto* m = std::get_if<ns::ChatMessage>(&u)) seen.emplace_back("chat", m->time);
        if (auto* a = std::get_if<ns::MessageAck>(&u)) seen.emplace_back("ack", a->time);
      };
    }
  }
  void TearDown() override {
    {
      std::lock_guard lock(inject->mu);
      inject->queue.reset();
    }
    NetworkAppTest::TearDown();
  }

  // Drains until `n` chat frames and acknowledgements were applied.
  bool drained(std::size_t n) {
    return base::testing::eventually([&] {
      check_status_updates(*app);
      return seen.size() >= n;
    });
  }

  base::ManualClock network_clock;
  std::shared_ptr<InjectSlot> inject = std::make_shared<InjectSlot>();
  std::vector<std::pair<std::string, std::uint64_t>> seen;
};

TEST_F(StatusDrainWiring, FramesReachTheirHandlersInArrivalOrderAndARelayCopyOnce) {
  base::ManualClock peer_clock;
  auto peer = network::pt::testing::TestPeer::open(peer_clock, {.key_seed = kPeerSeed, .tcp_listener = false});
  ASSERT_TRUE(peer);
  app->services->device_tables().known_devices->replace({peer->public_key()});
  app->init(ctx);
  ASSERT_TRUE(app->network_requests);
  app->identity.user_identity_seed.emplace();
  const auto to = network::SocketAddr::v4({127, 0, 0, 1}, app->peer_port);

  // Datagrams from one socket are read in the order they were sent.
  std::vector<std::pair<std::string, std::uint64_t>> sent;
  for (std::int64_t t = 1000; t < 1010; ++t) {
    const bool chat = t % 2 == 0;
    ASSERT_TRUE(network::udp::udp_send_to(peer->udp(), chat ? chat_frame(t) : ack_frame(t), to));
    sent.emplace_back(chat ? "chat" : "ack", t);
  }
  ASSERT_TRUE(drained(sent.size()));
  EXPECT_EQ(seen, sent);

  // The relay brings the first frame again, then a new one.
  ASSERT_TRUE(base::testing::eventually([&] { return inject->get() != nullptr; }));
  ASSERT_TRUE(inject->get()->try_push(ns::RelayedFrame{peer->public_key(), chat_frame(1000)}));
  ASSERT_TRUE(inject->get()->try_push(ns::RelayedFrame{peer->public_key(), chat_frame(2000)}));
  sent.emplace_back("chat", 2000);
  ASSERT_TRUE(drained(sent.size()));
  EXPECT_EQ(seen, sent) << "the relay copy of a frame that came directly was applied again";
  EXPECT_TRUE(testing::log_lines_starting("NET: event").empty());
}

}  // namespace
}  // namespace qorvat::ui
