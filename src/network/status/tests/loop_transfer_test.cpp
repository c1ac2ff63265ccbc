// The command loop with its real receive task on a loopback socket that loses
// datagrams both ways, sending a large tagged frame to the transfer layer's test
// peer: the transfer completes, the peer gets the frame whole and once, and the
// progress the loop posts follows it to the end.

#include <gtest/gtest.h>

#include <variant>

#include "loop_fixture.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::status::testing {
namespace {

struct LossyLoopTest : LoopTest {
  std::unique_ptr<udp::AsioUdpSocket> udp;
  std::shared_ptr<pt::testing::LossySocket> lossy;
  std::unique_ptr<pt::testing::TestPeer> peer;

  void SetUp() override {
    LoopTest::SetUp();
    auto bound = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(bound);
    udp = std::move(*bound);
    (void)udp->set_receive_buffer(kReceiveBufferBytes);
    lossy = std::make_shared<pt::testing::LossySocket>(*udp, 0x10557);
    peer_socket = std::make_shared<MemoryPeerSocket>(lossy);
    tasks->run_receiver = true;
    peer = pt::testing::TestPeer::open(clock);
    ASSERT_TRUE(peer);
    peer->add_contact(identity.public_key());
  }

  // One round: a cycle of the loop, the peer's answers, the loop's receive task.
  void round() {
    ASSERT_TRUE(cycle());
    peer->poll();
    peer->tick();
    run();
  }
};

TEST_F(LossyLoopTest, ATaggedTransferOf256KiBCrossesTenPercentLossWholeAndOnce) {
  lossy->outgoing.drop = 0.1;
  lossy->incoming.drop = 0.1;
  ASSERT_TRUE(set_up());
  base::Bytes frame(256 * 1024);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7 + i / 1024);
  const Key32 tag = filled(0x7A);
  ASSERT_TRUE(requests->pt.send(PtSendRequest{frame, {}, peer->address(), {}, peer->public_key(), tag}));

  std::vector<AttachProgress> posted;
  auto take_progress = [&] {
    for (auto& e : taken()) {
      if (auto* p = std::get_if<AttachProgress>(&e)) posted.push_back(std::move(*p));
    }
  };
  auto ended = [&] { return !posted.empty() && posted.back().transfers.empty(); };
  // A bound far above what the transfer needs in the clock's time (each round is 50 ms of it).
  for (int i = 0; i < 6000 && !(ended() && !peer->delivered.empty()); ++i) {
    round();
    if (HasFatalFailure()) return;
    take_progress();
  }
  ASSERT_TRUE(ended()) << "the transfer did not end; " << posted.size() << " snapshots posted";
  ASSERT_FALSE(peer->delivered.empty());
  EXPECT_GT(lossy->sent_counts.dropped, 0u);
  EXPECT_GT(lossy->received_counts.dropped, 0u);

  // Nothing more arrives and nothing more is posted.
  for (int i = 0; i < 40; ++i) round();
  take_progress();
  ASSERT_EQ(peer->delivered.size(), 1u);
  EXPECT_EQ(peer->delivered[0].payload, frame);
  EXPECT_EQ(peer->delivered[0].from, udp->local_addr());

  ASSERT_GE(posted.size(), 2u);
  EXPECT_TRUE(posted.back().transfers.empty());
  const std::uint32_t packets = pt::packet_count(frame.size());
  for (std::size_t i = 0; i + 1 < posted.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(posted[i].transfers.size(), 1u) << "only the last snapshot is empty";
    const TransferProgress& p = posted[i].transfers[0];
    EXPECT_EQ(p, (TransferProgress{peer->address(), p.done, packets, true, tag}));
    if (i > 0) {
      EXPECT_NE(posted[i], posted[i - 1]) << "an unchanged snapshot is not posted again";
      EXPECT_GE(p.done, posted[i - 1].transfers[0].done);
    }
  }
}

}  // namespace
}  // namespace qorvat::network::status::testing
