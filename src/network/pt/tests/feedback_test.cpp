/*
 * Exercises the sending half's reaction to what a receiver returns: acknowledgements, completion
 * reports, requests for missing packets and control codes. A test first sends a payload, which
 * puts a transfer in state.outbound in the spec state; the matching SPEC acknowledgement moves it
 * to data and returns the opening burst, and DATA acknowledgements then release more packets until
 * it is all_acked. A completion report ends it as done or failed, and the next pt_outbound_tick
 * takes a done transfer off the list. Time comes from the fixture's clock, so round trips and
 * rates are exact, and log lines are counted as part of the behaviour.
 */
#include "qorvat/network/pt/feedback.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/inbound.hpp"
#include "qorvat/network/pt/outbound.hpp"

namespace qorvat::network::pt {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using testing::frame_bytes;
using testing::v4_addr;

// Each packet must parse as a DATA packet, because the result is dereferenced without a check.
std::vector<std::uint32_t> indexes_of(const std::vector<base::Bytes>& packets) {
  std::vector<std::uint32_t> out;
  for (const auto& p : packets) out.push_back(parse_data_packet(p)->index);
  return out;
}

struct PtFeedback : testing::PtTest {
  // A transfer of `bytes` to 10.0.0.2 whose SPEC was acknowledged; the opening burst.
  std::vector<base::Bytes> started(std::size_t bytes) {
    // Needs more than 1024 bytes and room in the peer's window. Otherwise the payload goes out as
    // a single packet or waits in the queue, and back() below is not this transfer.
    pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(bytes));
    const auto& t = state.outbound.back();
    return pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, t.letter});
  }
  // A DATA acknowledgement carries the hash of that one packet's bytes, not the hash of the whole
  // payload that a SPEC acknowledgement carries.
  AckInfo data_ack(std::uint32_t i, const OutboundTransfer& t) {
    return AckInfo{primitives::blake3(t.packet(i)), i, t.letter};
  }
};

TEST_F(PtFeedback, SpecAckOpensWithABurstAndEachAckReleasesFactorPackets) {
  // 300 KiB makes 300 packets, so the burst stops at 256 and leaves 44 for the acknowledgements to
  // release.
  auto burst = started(300 * 1024);
  OutboundTransfer& t = state.outbound[0];
  EXPECT_EQ(burst.size(), 256u);
  EXPECT_EQ(indexes_of(burst).back(), 255u);
  EXPECT_EQ(t.state, OutboundState::data);
  EXPECT_FALSE(t.burst_pending);

  auto next = pt_on_ack(state, v4_addr(2), data_ack(0, t));
  EXPECT_EQ(indexes_of(next), (std::vector<std::uint32_t>{256}));  // factor 1.99: one, 0.99 carried
  // The factor is now about 1.98, and 0.99 + 1.98 = 2.97 releases two packets and carries 0.97.
  next = pt_on_ack(state, v4_addr(2), data_ack(1, t));
  EXPECT_EQ(indexes_of(next), (std::vector<std::uint32_t>{257, 258}));
  EXPECT_EQ(t.acked, 2u);
  // A repeated acknowledgement changes no counter but still releases packets.
  const float factor = t.factor;
  next = pt_on_ack(state, v4_addr(2), data_ack(1, t));
  EXPECT_EQ(t.acked, 2u);
  EXPECT_EQ(t.factor, factor);
  EXPECT_FALSE(next.empty());
  EXPECT_EQ(count_logged("PT: SPEC ACK received from 10.0.0.2:4383 for stream 'a', starting DATA transfer"), 1u);
}

TEST_F(PtFeedback, FirstRoundTripSampleSetsTheTimeout) {
  struct Case {
    Duration sample;
    Duration rto;
  };
  // The first sample gives srtt = sample and rttvar = sample / 2. The timeout is srtt + 4 x
  // rttvar, three times the sample, held between 100 ms and 10 s: 10 ms gives 30 ms, raised to 100
  // ms, and 5 s gives 15 s, cut to 10 s.
  const Case cases[] = {{10ms, 100ms}, {50ms, 150ms}, {2s, 6s}, {5s, 10s}};
  for (const auto& c : cases) {
    // Each case needs a transfer that has no sample yet, since a second sample is smoothed into
    // the first.
    state.outbound.clear();
    started(3000);
    clock.advance(c.sample);
    const auto& t = state.outbound[0];
    pt_on_ack(state, v4_addr(2), data_ack(0, t));
    EXPECT_EQ(t.srtt, c.sample);
    EXPECT_EQ(t.rttvar, c.sample / 2);
    EXPECT_EQ(t.rto, c.rto) << c.sample.count();
  }
  // A later sample smooths: rttvar from the old srtt, then srtt.
  const auto& t = state.outbound[0];  // srtt 5 s, rttvar 2.5 s; packets 1 and 2 sent 5 s ago
  clock.advance(1s);
  pt_on_ack(state, v4_addr(2), data_ack(1, t));
  // The order matters: with srtt updated first the difference would be |5.125 - 6|, and rttvar
  // would come out 31.25 ms smaller.
  EXPECT_EQ(t.rttvar, 1875ms + 250ms);  // 0.75 x 2.5 + 0.25 x |5 - 6|
  EXPECT_EQ(t.srtt, 5125ms);            // 0.875 x 5 + 0.125 x 6
}

TEST_F(PtFeedback, FactorFollowsTheLossEstimateInSinglePrecision) {
  started(600 * 1024);
  OutboundTransfer& t = state.outbound[0];
  // Slot n holds the value after n acknowledgements, so 600 of them need 601 slots and slot 0
  // stays unused.
  std::vector<float> factor_after(601);
  std::vector<float> loss_after(601);
  for (std::uint32_t i = 0; i < 600; ++i) {
    pt_on_ack(state, v4_addr(2), data_ack(i, t));
    factor_after[i + 1] = t.factor;
    loss_after[i + 1] = t.loss;
  }
  EXPECT_GT(factor_after[119], 1.1f);
  EXPECT_EQ(factor_after[120], 1.1f);
  EXPECT_GT(loss_after[341], 0.1f);  // still shrinking (held at its floor)
  EXPECT_LE(loss_after[342], 0.1f);
  EXPECT_EQ(factor_after[455], 1.1f);
  EXPECT_GE(loss_after[455], 0.01f);
  EXPECT_EQ(factor_after[456], 1.001f * 1.1f);
  // The comparison is exact, so the nested product repeats the order in which the factor is
  // rounded step by step. Multiplying 1.001f by itself first could change the last bit.
  EXPECT_EQ(factor_after[457], 1.001f * (1.001f * 1.1f));
  EXPECT_EQ(count_logged("PT: Progress 100/600 to 10.0.0.2:4383 stream 'a'"), 1u);
  EXPECT_EQ(count_logged("PT: All 600/600 ACK'd to 10.0.0.2:4383 stream 'a'"), 1u);
  EXPECT_EQ(t.state, OutboundState::all_acked);
}

TEST_F(PtFeedback, SummaryOfACompletedTransfer) {
  struct Case {
    Duration elapsed;
    std::string_view line;
  };
  // 1,048,576 bytes are 8,388,608 bits: over 2.5 s that is 3.36 Mbps, shown as 3.4, and over 10 s
  // it is 839 kbps, too little for the Mbps form. The win figure is the factor times 100, so 1.99
  // shows as 199.
  const Case cases[] = {
      {2500ms, "PT: → 10.0.0.2:4383 OK | 3.4 Mbps | 2.5s | 1024B pkt | win 199 | RTT 0ms | 100% util (0 retx)"},
      {10000ms, "PT: → 10.0.0.2:4383 OK | 839 kbps | 10.0s | 1024B pkt | win 199 | RTT 0ms | 100% util (0 retx)"},
  };
  for (const auto& c : cases) {
    state.outbound.clear();
    logging::clear_log();
    started(1048576);
    OutboundTransfer& t = state.outbound[0];
    pt_on_ack(state, v4_addr(2), data_ack(0, t));  // RTT 0, factor 1.99
    clock.advance(c.elapsed);
    pt_on_complete(state, v4_addr(2), DoneInfo{true, t.hash});
    EXPECT_EQ(t.state, OutboundState::done);
    EXPECT_EQ(count_logged(c.line), 1u) << c.line;
    // Completion only marks the transfer, and this tick removes it. The reference t must not be
    // used from here on.
    pt_outbound_tick(state);
    EXPECT_TRUE(state.outbound.empty());
  }
  // No time elapsed leaves nothing to divide by, so the text is a plain zero. In the next call 125
  // bytes in 1 ms are 1000 bits per millisecond, exactly 1 Mbps, which already takes the Mbps
  // form.
  EXPECT_EQ(pt_rate_text(1048576, 0), "0 kbps");
  EXPECT_EQ(pt_rate_text(125, 1), "1.0 Mbps");
}

TEST_F(PtFeedback, DoneMatchesByPeerAndHash) {
  started(2000);
  OutboundTransfer& t = state.outbound[0];
  // First the right hash from another peer, then the right peer with another hash. Both parts must
  // match, so the transfer stays in data.
  pt_on_complete(state, v4_addr(3), DoneInfo{true, t.hash});
  pt_on_complete(state, v4_addr(2), DoneInfo{true, filled(1)});
  EXPECT_EQ(t.state, OutboundState::data);
  pt_on_complete(state, v4_addr(2), DoneInfo{false, t.hash});
  EXPECT_EQ(t.state, OutboundState::failed);
  EXPECT_EQ(count_logged("PT: COMPLETE verification failed"), 1u);
  EXPECT_EQ(count_logged("PT: → 10.0.0.2:4383 FAILED verification (2 packets, 2000 bytes)"), 1u);
}

TEST_F(PtFeedback, ControlDocumentsActOnlyOnTransfersVerifiedAtTheirSource) {
  // To 10.0.0.2 announced and answered; to 10.0.0.3 announced, never answered.
  started(3000);
  // The second argument gives this payload other bytes and so another hash, which lets a document
  // name one transfer and not the other.
  pt_send_or_queue(state, v4_addr(3), std::nullopt, frame_bytes(3000, 2));
  const Hash32 answered = state.outbound[0].hash;
  const Hash32 waiting = state.outbound[1].hash;
  const SocketAddr relay = SocketAddr::v4({0, 0, 0, 0}, 0);
  struct Case {
    const char* what;
    Source from;
    Hash32 named;
    std::size_t outbound_left;
  };
  // The cases share one state and run in order. The accepted one comes last because it marks the
  // transfer failed and then removes it.
  const Case cases[] = {
      {"the address never answered the announcement", v4_addr(3), answered, 2},
      {"a stranger", v4_addr(9), answered, 2},
      {"another port", v4_addr(2, 4384), answered, 2},
      {"through the relay", Source{relay, filled(2)}, answered, 2},
      {"the answering address naming no transfer of ours", v4_addr(2), filled(7), 2},
      {"the answering address naming the transfer", v4_addr(2), answered, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // outbound_left is 1 only in the accepted case, so it also tells whether this source may act
    // at all.
    EXPECT_EQ(pt_on_nak(state, c.from, c.named, std::vector<std::uint32_t>{0, 1}).empty(), c.outbound_left != 1);
    pt_on_complete(state, c.from, DoneInfo{false, waiting});
    pt_on_complete(state, c.from, DoneInfo{false, c.named});
    // Read before the abort below, which removes this entry and moves the other transfer to index
    // 0.
    EXPECT_EQ(state.outbound[0].state == OutboundState::failed, c.outbound_left == 1);
    EXPECT_EQ(state.outbound[1].state, OutboundState::spec);
    pt_on_ctrl(state, c.from, c.named, 3);
    EXPECT_EQ(state.outbound.size(), c.outbound_left);
  }
  EXPECT_EQ(state.outbound[0].peer, v4_addr(3));
}

TEST_F(PtFeedback, AbortRemovesTheNamedTransferInEitherDirectionWithThatPeer) {
  started(2000);
  const Hash32 ours = state.outbound[0].hash;
  // The same payload as the first transfer and so the same hash: only the peer tells the two apart
  // when the abort arrives.
  pt_send_or_queue(state, v4_addr(3), std::nullopt, frame_bytes(2000));
  pt_on_spec(state, v4_addr(2), SpecInfo{filled(1), 2, 2000, 1024, 'a'});
  pt_on_spec(state, v4_addr(3), SpecInfo{filled(2), 2, 2000, 1024, 'a'});
  // These codes ask for a pause, a resume and a slower rate. They leave the transfer in the list;
  // code 3 is the one that removes it.
  for (std::uint8_t code : {0, 1, 2}) pt_on_ctrl(state, v4_addr(2), ours, code);
  pt_on_ctrl(state, v4_addr(2), filled(2), 3);  // the transfer announced from 10.0.0.3
  pt_on_ctrl(state, v4_addr(2), filled(9), 0);  // no transfer: not even logged
  EXPECT_EQ(state.outbound.size(), 2u);
  EXPECT_EQ(state.inbound.size(), 2u);
  EXPECT_LT(state.outbound[0].factor, 1.99f);  // slowed down
  pt_on_ctrl(state, testing::mapped_addr(2), ours, 3);
  ASSERT_EQ(state.outbound.size(), 1u);
  ASSERT_EQ(state.inbound.size(), 2u);
  pt_on_ctrl(state, testing::mapped_addr(2), filled(1), 3);
  ASSERT_EQ(state.inbound.size(), 1u);
  EXPECT_EQ(state.outbound[0].peer, v4_addr(3));
  EXPECT_EQ(state.inbound[0].sender, v4_addr(3));
  EXPECT_EQ(count_logged("PT: Peer 10.0.0.2:4383 requested pause"), 1u);
  EXPECT_EQ(count_logged("PT: Peer 10.0.0.2:4383 requested resume"), 1u);
  EXPECT_EQ(count_logged("PT: Slowing down to 10.0.0.2:4383"), 1u);
}

TEST_F(PtFeedback, SpecAckFromAnotherAddressMovesTheOnlyWaitingTransfer) {
  pt_send_or_queue(state, v4_addr(2), v4_addr(3), frame_bytes(2000));
  const Hash32 hash = state.outbound[0].hash;
  EXPECT_EQ(pt_on_ack(state, v4_addr(9), AckInfo{hash, kSpecIndex, 'a'}).size(), 2u);
  EXPECT_EQ(state.outbound[0].peer, v4_addr(9));
  EXPECT_FALSE(state.outbound[0].path);
  EXPECT_EQ(count_logged("PT: SPEC ACK arrived on alternate path 10.0.0.9:4383 (was 10.0.0.2:4383) for stream 'a'"), 1u);
}

TEST_F(PtFeedback, SpecAckMatchingTwoWaitingTransfersIsUnknown) {
  // One payload to two peers gives two transfers with the same hash, and both get letter 'a'
  // because letters are counted per peer. An acknowledgement from a third address fits both, so it
  // starts neither.
  const auto payload = frame_bytes(2000);
  pt_send_or_queue(state, v4_addr(2), std::nullopt, payload);
  pt_send_or_queue(state, v4_addr(3), std::nullopt, payload);
  EXPECT_TRUE(pt_on_ack(state, v4_addr(4), AckInfo{primitives::blake3(payload), kSpecIndex, 'a'}).empty());
  EXPECT_EQ(state.outbound[0].state, OutboundState::spec);
  EXPECT_EQ(state.outbound[1].state, OutboundState::spec);
  EXPECT_EQ(count_logged("PT: SPEC ACK from 10.0.0.4:4383 for unknown stream 'a'"), 1u);
}

TEST_F(PtFeedback, AcknowledgementsMustNameTheRightHash) {
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(3000));
  OutboundTransfer& t = state.outbound[0];
  // A SPEC acknowledgement with another hash neither starts nor moves the transfer.
  EXPECT_TRUE(pt_on_ack(state, v4_addr(66), AckInfo{filled(0xEE), kSpecIndex, 'a'}).empty());
  EXPECT_TRUE(pt_on_ack(state, v4_addr(2), AckInfo{filled(0xEE), kSpecIndex, 'a'}).empty());
  EXPECT_EQ(t.state, OutboundState::spec);
  EXPECT_EQ(t.peer, v4_addr(2));

  ASSERT_EQ(pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'}).size(), 3u);
  // A DATA acknowledgement from elsewhere without the packet's hash: ignored, nothing moves.
  EXPECT_TRUE(pt_on_ack(state, v4_addr(66), AckInfo{filled(0xEE), 0, 'a'}).empty());
  // This is the hash of a real packet under the wrong index: the hash is compared with the packet
  // that the index names.
  EXPECT_TRUE(pt_on_ack(state, v4_addr(66), AckInfo{primitives::blake3(t.packet(1)), 0, 'a'}).empty());
  EXPECT_TRUE(pt_on_ack(state, v4_addr(66), AckInfo{t.hash, 7, 'a'}).empty());  // past the count
  EXPECT_EQ(t.peer, v4_addr(2));
  EXPECT_EQ(t.acked, 0u);
  // With the packet's hash it counts, and may move the transfer.
  pt_on_ack(state, v4_addr(67), data_ack(0, t));
  EXPECT_EQ(t.acked, 1u);
  EXPECT_EQ(t.peer, v4_addr(67));
  EXPECT_EQ(count_logged("PT: ACK for stream 'a' arrived from 10.0.0.67:4383 (transfer aimed at 10.0.0.2:4383)"), 1u);
}

TEST_F(PtFeedback, LateSpecAckLeavesADeliveredTransferAlone) {
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(2000));
  OutboundTransfer& t = state.outbound[0];
  pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'});
  pt_on_ack(state, v4_addr(2), data_ack(0, t));
  pt_on_ack(state, v4_addr(2), data_ack(1, t));
  ASSERT_EQ(t.state, OutboundState::all_acked);
  // A repeated SPEC acknowledgement must not take the transfer back to data, or the burst would go
  // out again for a payload that has already arrived.
  EXPECT_TRUE(pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'}).empty());
  EXPECT_EQ(t.state, OutboundState::all_acked);
  pt_on_complete(state, v4_addr(2), DoneInfo{true, t.hash});
  EXPECT_TRUE(pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'}).empty());
  EXPECT_EQ(t.state, OutboundState::done);
  pt_outbound_tick(state);
  EXPECT_EQ(count_logged("timed out"), 0u);
}

TEST_F(PtFeedback, NakResendsOnlyUnacknowledgedPacketsOnceEach) {
  started(600 * 1024);  // 256 sent
  OutboundTransfer& t = state.outbound[0];
  // With the factor falling from 1.99 to about 1.90, the ten acknowledgements add up to 19.46 and
  // release 19 packets. So 275 have been sent, and 265 of them are unacknowledged.
  for (std::uint32_t i = 3; i < 13; ++i) pt_on_ack(state, v4_addr(2), data_ack(i, t));
  ASSERT_GT(t.next_index - 10, 256u);  // more unacknowledged packets than one pt_nak may resend
  const std::size_t in_flight = t.in_flight.size();
  const std::vector<std::uint32_t> nak = {3, 15, 15, 17, 400, 999999, 15};
  EXPECT_TRUE(pt_on_nak(state, v4_addr(2), filled(7), nak).empty());  // names no transfer
  auto resent = pt_on_nak(state, v4_addr(2), t.hash, nak);
  // 3 is acknowledged, 400 never sent, 999999 past the count, 15 asked three times.
  EXPECT_EQ(indexes_of(resent), (std::vector<std::uint32_t>{15, 17}));
  // A resent packet was already in flight and gets no second entry. The log line below counts the
  // seven indexes asked for, not the two resent.
  EXPECT_EQ(t.in_flight.size(), in_flight);
  EXPECT_EQ(t.retransmits, 2u);
  EXPECT_EQ(count_logged("PT: NAK received from 10.0.0.2:4383 - retransmitting 7 packets"), 1u);

  // A spoofed pt_nak naming every packet many times resends at most 256.
  std::vector<std::uint32_t> all;
  // 2400 indexes in all, of which 265 distinct ones can be resent. Dropping repeats is therefore
  // not enough, and the cap has to cut the last nine.
  for (int round = 0; round < 4; ++round) {
    for (std::uint32_t i = 0; i < 600; ++i) all.push_back(i);
  }
  resent = pt_on_nak(state, v4_addr(2), t.hash, all);
  EXPECT_EQ(resent.size(), kMaxNakResends);
  const auto resent_indexes = indexes_of(resent);
  for (std::uint32_t i = 3; i < 13; ++i) EXPECT_EQ(std::count(resent_indexes.begin(), resent_indexes.end(), i), 0);
  EXPECT_EQ(t.in_flight.size(), in_flight);
  EXPECT_TRUE(pt_on_nak(state, v4_addr(9), t.hash, all).empty());  // no transfer to that peer
}

TEST_F(PtFeedback, AFactorOutOfRangeReleasesWithinBounds) {
  started(300 * 1024);
  OutboundTransfer& t = state.outbound[0];
  // Converting NaN or a value as large as 1e30 to an integer is undefined in C++, so the release
  // count has to be bounded before the conversion. NaN releases nothing.
  t.factor = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(pt_on_ack(state, v4_addr(2), data_ack(0, t)).empty());
  t.factor = 1e30f;
  t.carry = 0.0f;
  // Between 0.01 and 0.1 the loss estimate neither shrinks nor grows the factor, so the huge value
  // set above is the one used.
  t.loss = 0.05f;
  EXPECT_EQ(pt_on_ack(state, v4_addr(2), data_ack(1, t)).size(), 300u - 256u);  // what is left, no more
  pt_on_complete(state, v4_addr(2), DoneInfo{true, t.hash});
  // The factor times 100 does not fit the printed number, which stops at the largest 32-bit value.
  EXPECT_EQ(count_logged("| win 4294967295 |"), 1u);
}

}  // namespace
}  // namespace qorvat::network::pt
