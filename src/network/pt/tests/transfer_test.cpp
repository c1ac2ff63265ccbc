// Two peers over real loopback UDP on one manual clock.

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/testing/lossy_socket.hpp"
#include "qorvat/network/pt/testing/test_peer.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt {
namespace {

using namespace std::chrono_literals;
using testing::frame_bytes;
using testing::TestPeer;

// Two peers that know each other, with fixed seeds so that keys and random choices repeat from run
// to run.
struct PtTransfer : testing::PtTest {
  void SetUp() override {
    PtTest::SetUp();
    a = TestPeer::open(clock, {.key_seed = 1, .random_seed = 11});
    b = TestPeer::open(clock, {.key_seed = 2, .random_seed = 22});
    ASSERT_TRUE(a && b);
    // Both directions are needed for two-way traffic: a peer rejects a SPEC whose sender is not in
    // its contacts, as the last test shows.
    a->add_contact(b->public_key());
    b->add_contact(a->public_key());
  }
  // Steps both peers until `done` holds. The default limit of 20000 steps of 50 ms allows 1000 s
  // on the manual clock, which costs no such real time.
  bool run(const std::function<bool()>& done, int max_steps = 20000) {
    TestPeer* peers[] = {a.get(), b.get()};
    return testing::run_until(clock, peers, done, 50ms, max_steps);
  }
  // a sends `payload` to b; true when b has it whole and a has its pt_done.
  bool deliver(const base::Bytes& payload) {
    // Counted before the send, so that an earlier delivery in the same test cannot satisfy the
    // condition.
    const std::size_t before = b->delivered.size();
    a->send(b->address(), payload, b->public_key());
    return run([&] {
      return b->delivered.size() > before && a->state().outbound.empty() && a->state().single_packets.empty();
    });
  }
  std::unique_ptr<TestPeer> a;
  std::unique_ptr<TestPeer> b;
};

TEST_F(PtTransfer, PayloadsOfEverySizeArriveIntact) {
  // The sizes straddle the single-packet limit: 1 and 1024 bytes go as single packets, 1025 is the
  // first to need a transfer. 300 * 1024 - 7 ends in a short packet of 1017 bytes, and 8 MiB makes
  // 8192 full ones.
  const std::size_t sizes[] = {1, 1024, 1025, 300 * 1024 - 7, 8u << 20};
  std::uint8_t salt = 0;
  for (std::size_t n : sizes) {
    // A new salt for each size, so a payload left over from the round before would not compare
    // equal.
    const auto payload = frame_bytes(n, ++salt);
    ASSERT_TRUE(deliver(payload)) << n;
    EXPECT_EQ(b->delivered.back().payload, payload) << n;
    EXPECT_TRUE(same_socket_addr(b->delivered.back().from, a->address()));
    EXPECT_TRUE(b->state().inbound.empty());
    pt_outbound_tick(a->state());
    EXPECT_TRUE(a->state().outbound.empty());
  }
  // Three, not five, because the two single-packet payloads run no transfer.
  EXPECT_EQ(count_logged("PT: Transfer verified successfully"), 3u);
  EXPECT_EQ(count_logged("PT: → "), 3u);  // the sender's summaries, one a transfer
  EXPECT_EQ(count_logged("PT: ← "), 3u);  // and the receiver's
  EXPECT_EQ(count_logged("PT: All 8192/8192 ACK'd"), 1u);
  EXPECT_EQ(count_logged("PT: Received 8192/8192 from"), 1u);
  EXPECT_EQ(a->send_errors, 0u);
}

TEST_F(PtTransfer, EightMegabytesArriveThroughLossDuplicatesAndReordering) {
  // Different seeds keep the two ends from repeating the same pattern of faults.
  testing::LossySocket lossy_a(a->udp(), 1234);
  testing::LossySocket lossy_b(b->udp(), 5678);
  // Each way about 10 % lost and 2 % duplicated: half on the way out, half on the way in.
  for (auto* s : {&lossy_a, &lossy_b}) {
    s->outgoing = {.drop = 0.05, .duplicate = 0.01, .reorder = 0.05, .drop_if = {}};
    s->incoming = {.drop = 0.05, .duplicate = 0.01, .reorder = 0.05, .drop_if = {}};
  }
  a->use_socket(&lossy_a);
  b->use_socket(&lossy_b);
  const auto payload = frame_bytes(8u << 20, 9);
  ASSERT_TRUE(deliver(payload));
  EXPECT_EQ(b->delivered.back().payload, payload);
  // The faults happened, both ways.
  for (auto* s : {&lossy_a, &lossy_b}) {
    // A floor, not an exact figure: 5 % of 8192 data packets is already about 410 in one pass,
    // before resends and the traffic the other way.
    EXPECT_GT(s->sent_counts.dropped + s->received_counts.dropped, 500u);
    EXPECT_GT(s->sent_counts.duplicated + s->received_counts.duplicated, 50u);
    EXPECT_GT(s->sent_counts.reordered + s->received_counts.reordered, 200u);
  }
  // Duplicated packets must not make the transfer complete or report twice.
  EXPECT_EQ(count_logged("PT: Transfer verified successfully"), 1u);
  EXPECT_EQ(count_logged("PT: → "), 1u);
}

TEST_F(PtTransfer, UnansweredSpecGoesWholeOverTcpThenToTheRelayThenTimesOut) {
  // b hears nothing of a's SPEC packets.
  testing::LossySocket deaf(b->udp(), 1);
  // Only a datagram that parses as a document with pt_spec as its first section is dropped;
  // everything else still reaches b.
  deaf.incoming.drop_if = [](base::ByteView bytes, const SocketAddr&) {
    auto h = qxd::QxdHeader::parse(bytes);
    return h && !h->toc.empty() && h->toc[0].name == "pt_spec";
  };
  b->use_socket(&deaf);
  const auto payload = frame_bytes(5000, 3);
  a->send(b->address(), payload, b->public_key());
  const Instant start = clock.monotonic_now();
  // An empty outbound list means here that a gave up, so `deliver`, which waits for b to receive
  // the payload, would not do. The limit of 1000 steps is 50 s, enough to pass the 30 s timeout.
  ASSERT_TRUE(run([&] { return a->state().outbound.empty(); }, 1000));
  EXPECT_GT(clock.monotonic_now() - start, 30s);
  // The clock moves in 50 ms steps: step 600 lands on exactly 30 s, which is not yet past the
  // limit, and step 601 at 30.05 s is the first that may end the transfer.
  EXPECT_LE(clock.monotonic_now() - start, 30s + 50ms);
  ASSERT_NE(b->tcp(), nullptr);
  // Wait for the frame to reach the listener before reading what it received.
  ASSERT_TRUE(b->tcp()->wait_for(1));
  EXPECT_EQ(b->tcp()->received(), std::vector<base::Bytes>{payload});
  ASSERT_EQ(a->relayed.size(), 1u);
  EXPECT_EQ(a->relayed[0].payload, payload);
  EXPECT_EQ(a->relayed[0].device_key, b->public_key());
  EXPECT_EQ(count_logged("falling back to relay"), 1u);
  EXPECT_EQ(count_logged("timed out"), 1u);
  // At least six were dropped, so the SPEC was sent again and again rather than once.
  EXPECT_GT(deaf.received_counts.dropped, 5u);
}

TEST_F(PtTransfer, SpecFromAStrangerIsRejected) {
  auto stranger = TestPeer::open(clock, {.key_seed = 7, .random_seed = 7, .receive_buffer = 0, .tcp_listener = false});
  ASSERT_TRUE(stranger);
  // 3000 bytes is over the single-packet limit, so this opens with a SPEC.
  stranger->send(b->address(), frame_bytes(3000));
  TestPeer* peers[] = {stranger.get(), b.get()};
  // The condition stays false on purpose: all 4 steps run, 200 ms in which b can only refuse.
  testing::run_until(clock, peers, [] { return false; }, 50ms, 4);
  EXPECT_TRUE(b->state().inbound.empty());
  // At least one, since a SPEC without an answer may be repeated within these steps.
  EXPECT_GE(count_logged("PT: SPEC REJECTED from 127.0.0.1:"), 1u);
  // The log shows the first 8 bytes of the key, which makes 16 hex digits.
  const std::string key16 = base::to_hex(base::ByteView(stranger->public_key().data(), 8));
  EXPECT_GE(count_logged("sender not in contacts (pubkey: " + key16 + ")"), 1u);
}

}  // namespace
}  // namespace qorvat::network::pt
