/*
 * Exercises the receiving half of the transfer layer by calling it directly, without sockets. A
 * test announces a transfer with pt_on_spec, feeds hand-built DATA packets to pt_on_data, and
 * checks the returned ack and done documents, the transfer list and the log. The fixture's helpers
 * cut a payload into packets and decode the control documents. Because the packet token comes from
 * the announced hash, it can be kept correct while the address, index or contents are made wrong.
 */
#include "qorvat/network/pt/buffer.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/feedback.hpp"
#include "qorvat/network/pt/inbound.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::pt {
namespace {

using testing::frame_bytes;
using testing::mapped_addr;
using testing::v4_addr;

// A control document as the sender reads it: kind, hp and the entry's numbers.
struct Control {
  ControlKind kind{};
  Hash32 hash{};
  std::vector<std::uint64_t> values;
};
// A document that fails to parse yields a default Control after a recorded failure, so the
// caller's comparisons fail too instead of the test crashing.
Control read_control(const base::Bytes& d) {
  Control c;
  auto header = qxd::QxdHeader::parse(d);
  EXPECT_TRUE(header);
  if (!header) return c;
  auto m = find_pt_control(*header);
  EXPECT_TRUE(m && m->hash);
  if (!m || !m->hash) return c;
  c.kind = m->kind;
  c.hash = *m->hash;
  // A value that is no u64 becomes the largest one, which matches none of the values expected in
  // these tests.
  for (const auto& v : m->values) c.values.push_back(v.try_u64().value_or(~0ull));
  return c;
}

struct PtBuffer : testing::PtTest {
  // Announces `payload` in packets of `psize` from `from` on stream `sid`.
  SpecInfo announce(const base::Bytes& payload, const SocketAddr& from, std::uint8_t sid = 'a',
                    std::uint16_t psize = 1024) {
    // The count follows from size and packet size: 3000 bytes at 1024 make 3 packets, the last
    // with 952 bytes.
    const SpecInfo spec{primitives::blake3(payload), packet_count(payload.size(), psize),
                        static_cast<std::uint32_t>(payload.size()), psize, sid};
    // A non-empty answer is how these tests see that the announcement was accepted.
    EXPECT_FALSE(pt_on_spec(state, from, spec).empty());
    return spec;
  }
  // Packet `i` of `payload`, with the token of the transfer announced for `announced`.
  static base::Bytes packet_of(const base::Bytes& payload, std::uint32_t i, const Hash32& announced,
                               std::uint8_t sid = 'a', std::size_t psize = 1024) {
    // Clamped to the payload's end, so an index past the last packet gives an empty body rather
    // than an out-of-range slice. For 3000 bytes, index 3 would start at 3072 and is cut to 3000,
    // leaving 0 bytes.
    const std::size_t at = std::min<std::size_t>(std::size_t{i} * psize, payload.size());
    const std::size_t n = std::min(psize, payload.size() - at);
    return build_data_packet(base::ByteView(payload).subspan(at, n), i, sid, data_token(announced));
  }
  static base::Bytes packet(const base::Bytes& payload, std::uint32_t i, std::uint8_t sid = 'a',
                            std::size_t psize = 1024) {
    return packet_of(payload, i, primitives::blake3(payload), sid, psize);
  }
  const InboundTransfer& only() {
    EXPECT_EQ(state.inbound.size(), 1u);
    return state.inbound.front();
  }
};

TEST_F(PtBuffer, PacketsInAnyOrderCompleteWithAckDoneAndOnePayload) {
  const base::Bytes payload = frame_bytes(5000, 3);
  const SocketAddr from = v4_addr(7);
  announce(payload, from);
  // The 40 ms pass between the announcement and the first packet, and come back below as the
  // transfer's elapsed time.
  clock.advance(std::chrono::milliseconds(40));
  // Index 2 is left out, so the gap in the middle, not the highest index, decides when the
  // transfer completes. Packet 4 is the short one: 5000 - 4 * 1024 = 904 bytes.
  const std::uint32_t order[] = {4, 0, 3, 1};
  for (std::uint32_t i : order) {
    const DataReply r = pt_on_data(state, packet(payload, i), from);
    const Control ack = read_control(r.ack);
    EXPECT_EQ(ack.kind, ControlKind::ack);
    EXPECT_EQ(ack.values, (std::vector<std::uint64_t>{'a', i}));
    const base::Bytes p = packet(payload, i);
    // The ack's hash covers the body alone. The 2 skips the stream letter and the index, which
    // takes one byte for values this small.
    EXPECT_EQ(ack.hash, primitives::blake3(base::ByteView(p).subspan(2 + kDataTokenSize)));
    EXPECT_TRUE(r.done.empty());
    EXPECT_FALSE(r.completed);
  }
  const DataReply last = pt_on_data(state, packet(payload, 2), from);
  EXPECT_EQ(read_control(last.ack).values, (std::vector<std::uint64_t>{'a', 2}));
  const Control done = read_control(last.done);
  EXPECT_EQ(done.kind, ControlKind::done);
  // The value 1 reports a verified payload; a mismatch is answered with 0.
  EXPECT_EQ(done.values, std::vector<std::uint64_t>{1});
  EXPECT_EQ(done.hash, primitives::blake3(payload));
  ASSERT_TRUE(last.completed);
  EXPECT_EQ(last.completed->payload, payload);
  EXPECT_EQ(last.completed->count, 5u);
  EXPECT_EQ(last.completed->elapsed, std::chrono::milliseconds(40));
  // A verified transfer leaves the list, whereas a failed one stays in it.
  EXPECT_TRUE(state.inbound.empty());
  EXPECT_EQ(count_logged("PT: Transfer verified successfully"), 1u);
}

TEST_F(PtBuffer, ADuplicateIsCountedAndAcknowledgedWithTheSameHash) {
  const base::Bytes payload = frame_bytes(3000);
  announce(payload, v4_addr(7));
  const DataReply first = pt_on_data(state, packet(payload, 1), v4_addr(7));
  const DataReply again = pt_on_data(state, packet(payload, 1), v4_addr(7));
  // The repeated ack has to name the same packet hash, so a sender that missed the first can match
  // the second just as well.
  EXPECT_EQ(read_control(first.ack).hash, read_control(again.ack).hash);
  // The repeat must not raise the received count, or a transfer could look complete with a packet
  // still missing.
  EXPECT_EQ(only().received, 1u);
  EXPECT_EQ(only().duplicates, 1u);
  // An index past the count is a duplicate too, and acknowledged.
  const DataReply past = pt_on_data(state, packet_of(base::Bytes{1}, 3, primitives::blake3(payload)), v4_addr(7));
  EXPECT_FALSE(past.ack.empty());
  EXPECT_EQ(only().duplicates, 2u);
  EXPECT_EQ(only().received, 1u);
}

TEST_F(PtBuffer, MalformedIndexesAreDroppedWithoutAnAnswer) {
  const base::Bytes payload = frame_bytes(3000);
  // The valid token goes into the malformed cases too, so that the index alone is the reason for a
  // refusal.
  const DataToken token = data_token(announce(payload, v4_addr(7)).hash);
  // Appends the token and a single body byte, 9, to the given letter and index bytes.
  const auto with_token = [&](base::Bytes head) {
    head.insert(head.end(), token.begin(), token.end());
    head.push_back(9);
    return head;
  };
  // A complete packet with index 2. The case below keeps its first 9 bytes: the letter, the index
  // and 7 bytes of token.
  const base::Bytes cut = with_token({'a', 0x02});
  struct Case {
    const char* what;
    base::Bytes datagram;
    bool taken;
  };
  const Case cases[] = {
      {"five index bytes", with_token({'a', 0x81, 0x80, 0x80, 0x80, 0x00}), true},  // index 1
      {"a fifth byte with its high bit", with_token({'a', 0x80, 0x80, 0x80, 0x80, 0x80}), false},
      {"an index running off the end", {'a', 0x80, 0x80}, false},
      {"the letter alone", {'a'}, false},
      {"the token cut short", base::Bytes(cut.begin(), cut.begin() + 9), false},
      {"another transfer's token", build_data_packet(base::Bytes{9}, 1, 'a', data_token(primitives::blake3(base::Bytes{1}))),
       false},
  };
  for (const auto& c : cases) {
    const DataReply r = pt_on_data(state, c.datagram, v4_addr(7));
    EXPECT_EQ(!r.ack.empty(), c.taken) << c.what;
    if (c.taken) {
      // Each index byte carries seven bits, lowest first, and its high bit says another follows.
      // 0x81 gives 1, the padding bytes add zero and 0x00 ends it, so the long form still reads as
      // 1.
      EXPECT_EQ(read_control(r.ack).values, (std::vector<std::uint64_t>{'a', 1})) << c.what;
    }
  }
  // The accepted packet is the one that counts; the refused ones show up neither here nor among
  // the duplicates.
  EXPECT_EQ(only().received, 1u);
  EXPECT_EQ(only().duplicates, 0u);
}

TEST_F(PtBuffer, DataFromAnotherAddressIsDroppedUnansweredAndChangesNoTransfer) {
  const base::Bytes payload = frame_bytes(3000);
  announce(payload, v4_addr(7));
  announce(frame_bytes(3000, 9), v4_addr(8), 'b');
  // In order: an unrelated host, the announcing host on another port, and a host that has a
  // transfer of its own on stream 'b'. The token is right in all three, so the address alone
  // decides.
  for (const SocketAddr& from : {v4_addr(9, 5000), v4_addr(7, 4384), v4_addr(8)}) {
    const DataReply r = pt_on_data(state, packet(payload, 0), from);
    EXPECT_TRUE(r.ack.empty()) << from.to_text();
    EXPECT_TRUE(r.done.empty());
  }
  for (const auto& in : state.inbound) EXPECT_EQ(in.received, 0u);
  EXPECT_EQ(state.inbound.front().sender, v4_addr(7));
  // The mapped form of the announcing address is that address.
  EXPECT_FALSE(pt_on_data(state, packet(payload, 0), mapped_addr(7)).ack.empty());
}

TEST_F(PtBuffer, ATransferMovesOnlyWhenItsAnnouncingKeySignedFromTheNewAddress) {
  const Key32 friend_key = base::testing::filled(0x31);
  const base::Bytes payload = frame_bytes(3000);
  const SpecInfo spec{primitives::blake3(payload), 3, 3000, 1024, 'a'};
  // The announcement below is stamped one second before `now`, which leaves room for a move stamp
  // that is newer than it yet inside the window.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  const std::int64_t second = qxd::OrvenTime::ticks_per_second;
  ASSERT_FALSE(pt_on_spec(state, v4_addr(7), spec, friend_key, now - second).empty());
  EXPECT_FALSE(pt_on_data(state, packet(payload, 0), v4_addr(7)).ack.empty());
  struct Case {
    const char* what;
    Key32 key;
    std::int64_t stamp;
  };
  // Each case breaks one condition. The key must be the announcing one, the stamp must be strictly
  // newer than the announcement's, and it may lie at most kMoveWindow from the clock on either
  // side; the last two cases miss that by one second.
  const Case refused[] = {
      {"another key", base::testing::filled(0x32), now},
      {"as old as the announcement", friend_key, now - second},
      {"older than the window", friend_key, now - (kMoveWindow.count() + 1) * second},
      {"further ahead than the window", friend_key, now + (kMoveWindow.count() + 1) * second},
  };
  for (const Case& c : refused) EXPECT_EQ(pt_migrate_inbound(state, c.key, v4_addr(9, 5000), c.stamp), 0u) << c.what;
  // After the refusals the new address is still a stranger. The same packet 1 is accepted from
  // there once the move has happened.
  EXPECT_TRUE(pt_on_data(state, packet(payload, 1), v4_addr(9, 5000)).ack.empty());
  // The result is the number of transfers moved. The stamp `now` is one second newer than the
  // announcement's; used a second time it is no longer newer, so the next call has to give 0.
  EXPECT_EQ(pt_migrate_inbound(state, friend_key, v4_addr(9, 5000), now), 1u);
  // The same signed packet replayed from anywhere else moves it no further.
  EXPECT_EQ(pt_migrate_inbound(state, friend_key, v4_addr(66, 999), now), 0u);
  EXPECT_EQ(only().sender, v4_addr(9, 5000));
  EXPECT_EQ(count_logged("PT: stream 'a' of 10.0.0.7:4383 moved to 10.0.0.9:5000 - its announcing key signed from there"),
            1u);
  EXPECT_TRUE(pt_on_data(state, packet(payload, 1), v4_addr(7)).ack.empty());  // the old address no longer
  EXPECT_FALSE(pt_on_data(state, packet(payload, 1), v4_addr(9, 5000)).ack.empty());
  // Packet 0 came from the old address and packets 1 and 2 from the new one, so completing shows
  // that a move keeps what was already stored.
  const DataReply last = pt_on_data(state, packet(payload, 2), v4_addr(9, 5000));
  ASSERT_TRUE(last.completed);
  EXPECT_EQ(last.completed->payload, payload);
}

TEST_F(PtBuffer, TheRelaysSourceTakesDataOnlyForTheKeyThatSignedItsEnvelope) {
  // This address does not tell one relayed sender from another, so the key in Source has to.
  const SocketAddr relay = SocketAddr::v4({0, 0, 0, 0}, 0);
  const Key32 friend_key = base::testing::filled(0x31);
  const base::Bytes payload = frame_bytes(2000);
  const SpecInfo spec{primitives::blake3(payload), 2, 2000, 1024, 'a'};
  ASSERT_FALSE(pt_on_spec(state, Source{relay, friend_key}, spec, friend_key).empty());
  // First without any key, then with the wrong one: neither may reach the transfer, although
  // address and token match.
  EXPECT_TRUE(pt_on_data(state, packet(payload, 0), relay).ack.empty());
  EXPECT_TRUE(pt_on_data(state, packet(payload, 0), Source{relay, base::testing::filled(0x32)}).ack.empty());
  // A control message from the wrong key must leave the transfer in place. The same hash and value
  // from the right key remove it at the end of the test.
  pt_on_ctrl(state, Source{relay, base::testing::filled(0x32)}, spec.hash, 3);
  ASSERT_EQ(state.inbound.size(), 1u);
  EXPECT_EQ(only().received, 0u);
  EXPECT_FALSE(pt_on_data(state, packet(payload, 0), Source{relay, friend_key}).ack.empty());
  pt_on_ctrl(state, Source{relay, friend_key}, base::testing::filled(0x99), 3);  // names another transfer
  ASSERT_EQ(state.inbound.size(), 1u);
  pt_on_ctrl(state, Source{relay, friend_key}, spec.hash, 3);
  EXPECT_TRUE(state.inbound.empty());
}

TEST_F(PtBuffer, TwoUnfinishedTransfersOfTheStreamMakeAStrangersDataAmbiguous) {
  // Both transfers use the default stream 'a'. The packet sent below carries the first one's valid
  // token but comes from a third address, so it may be credited to neither.
  announce(frame_bytes(3000, 1), v4_addr(7));
  announce(frame_bytes(3000, 2), v4_addr(8));
  const DataReply r = pt_on_data(state, packet(frame_bytes(3000, 1), 0), v4_addr(9));
  EXPECT_TRUE(r.ack.empty());
  EXPECT_TRUE(r.done.empty());
  for (const auto& in : state.inbound) EXPECT_EQ(in.received, 0u);
  EXPECT_EQ(count_logged("path-migrated"), 0u);
}

TEST_F(PtBuffer, TheLastPacketIsCutAtTheTotalAndOffsetsTakeTheAnnouncedPacketSize) {
  // 10 bytes in packets of 4: offsets 0, 4 and 8; the last packet's extra bytes are not stored.
  const base::Bytes payload = {0x52, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  announce(payload, v4_addr(7), 'a', 4);
  const DataToken token = data_token(primitives::blake3(payload));
  pt_on_data(state, build_data_packet(base::Bytes{0x52, 1, 2, 3}, 0, 'a', token), v4_addr(7));
  pt_on_data(state, build_data_packet(base::Bytes{4, 5, 6, 7}, 1, 'a', token), v4_addr(7));
  // The offset is the index times the announced size, 2 * 4 = 8. Taking the received length of 5
  // instead would give 10, already past the end. From offset 8 there is room for 10 - 8 = 2 bytes,
  // so the three 0xEE bytes are cut off.
  const DataReply r = pt_on_data(state, build_data_packet(base::Bytes{8, 9, 0xEE, 0xEE, 0xEE}, 2, 'a', token), v4_addr(7));
  // Completion requires the hash to match, so this also shows that the extra bytes did not reach
  // the payload.
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.completed->payload, payload);
}

TEST_F(PtBuffer, ProgressLinesAtEveryFiftiethPacketAndTheLast) {
  // Exactly 120 full packets, so the last line, at 120, is not a multiple of 50 and tests the
  // final-packet rule by itself.
  const base::Bytes payload = frame_bytes(120 * 1024);
  announce(payload, v4_addr(7));
  for (std::uint32_t i = 0; i < 100; ++i) pt_on_data(state, packet(payload, i), v4_addr(7));
  EXPECT_EQ(count_logged("PT: Received 50/120 from 10.0.0.7:4383 stream 'a'"), 1u);
  EXPECT_EQ(count_logged("PT: Received 100/120 from 10.0.0.7:4383 stream 'a'"), 1u);
  pt_on_data(state, packet(payload, 99), v4_addr(7));  // a duplicate while at 100 repeats it
  EXPECT_EQ(count_logged("PT: Received 100/120"), 2u);
  for (std::uint32_t i = 100; i < 120; ++i) pt_on_data(state, packet(payload, i), v4_addr(7));
  EXPECT_EQ(count_logged("PT: Received 120/120 from 10.0.0.7:4383 stream 'a'"), 1u);
  // One line each at 50, 100 and 120, plus the repeat caused by the duplicate at 100.
  EXPECT_EQ(count_logged("/120 from"), 4u);
}

TEST_F(PtBuffer, AMismatchAnswersDoneNotOkAgainForEveryLaterDatagram) {
  base::Bytes payload = frame_bytes(2000);
  const SpecInfo spec = announce(payload, v4_addr(7));
  // The token still comes from spec.hash, so the altered packets are accepted and stored, and the
  // fault appears at the final hash check.
  payload[5] ^= 1;  // what arrives is not what was announced
  pt_on_data(state, packet_of(payload, 0, spec.hash), v4_addr(7));
  const DataReply r = pt_on_data(state, packet_of(payload, 1, spec.hash), v4_addr(7));
  const Control done = read_control(r.done);
  EXPECT_EQ(done.values, std::vector<std::uint64_t>{0});
  // `payload` has been altered by now, so this is the hash of what arrived and not the announced
  // one.
  EXPECT_EQ(done.hash, primitives::blake3(payload));
  EXPECT_FALSE(r.completed);
  EXPECT_EQ(count_logged("PT: Hash mismatch - expected " + base::to_hex(spec.hash) + ", got " +
                         base::to_hex(primitives::blake3(payload))),
            1u);
  // The failed transfer is kept so that a sender that missed the first done gets it again, this
  // time without an ack.
  const DataReply later = pt_on_data(state, packet_of(payload, 0, spec.hash), v4_addr(7));
  EXPECT_TRUE(later.ack.empty());  // no unfinished transfer takes it
  EXPECT_EQ(read_control(later.done).values, std::vector<std::uint64_t>{0});
  EXPECT_EQ(state.inbound.size(), 1u);
}

TEST_F(PtBuffer, AFailedTransferDoesNotHideTheNextOneOfTheSameSenderAndStream) {
  base::Bytes bad = frame_bytes(1500, 1);
  const Hash32 announced = announce(bad, v4_addr(7)).hash;
  // Flipped after the announcement, so the first transfer fails verification and stays listed
  // under this sender and stream.
  bad[3] ^= 1;
  pt_on_data(state, packet_of(bad, 0, announced), v4_addr(7));
  pt_on_data(state, packet_of(bad, 1, announced), v4_addr(7));
  const base::Bytes good = frame_bytes(1500, 2);
  announce(good, v4_addr(7));
  pt_on_data(state, packet(good, 0), v4_addr(7));
  // The failed entry has the same sender and stream 'a', so the lookup must pass over it and reach
  // the new transfer, whose token differs.
  const DataReply r = pt_on_data(state, packet(good, 1), v4_addr(7));
  EXPECT_EQ(read_control(r.done).values, std::vector<std::uint64_t>{1});
  ASSERT_TRUE(r.completed);
  EXPECT_EQ(r.completed->payload, good);
}

TEST_F(PtBuffer, SummaryLineWithRateUtilisationAndDuplicates) {
  struct Case {
    std::uint32_t total;
    std::int64_t ms;
    std::uint32_t count, dups;
    const char* line;
  };
  // Bytes times 8 over milliseconds give kbps: 999 * 8 / 8 = 999, while 1000 reaches the switch to
  // Mbps. In the third case 40000 bits over 2500 ms are 16 kbps, and 5 packets out of 5 + 3
  // received are 62.5%, shown as 62. The last two cover zero time and zero packets, where a plain
  // division would be by zero.
  const Case cases[] = {
      {999, 8, 1, 0, "PT: ← 10.0.0.7:4383 OK | 999 kbps | 0.0s | 1 pkts | 100% util (0 dups)"},
      {1000, 8, 1, 0, "PT: ← 10.0.0.7:4383 OK | 1.0 Mbps | 0.0s | 1 pkts | 100% util (0 dups)"},
      {5000, 2500, 5, 3, "PT: ← 10.0.0.7:4383 OK | 16 kbps | 2.5s | 5 pkts | 62% util (3 dups)"},
      {5000, 0, 5, 0, "PT: ← 10.0.0.7:4383 OK | 0 kbps | 0.0s | 5 pkts | 100% util (0 dups)"},
      {0, 0, 0, 0, "PT: ← 10.0.0.7:4383 OK | 0 kbps | 0.0s | 0 pkts | 100% util (0 dups)"},
  };
  for (const auto& c : cases) {
    log_transfer_summary(CompletedTransfer{{}, v4_addr(7), c.count, c.total, c.dups, std::chrono::milliseconds(c.ms)});
    // The log keeps the lines of earlier cases, so each expected line has to be distinct for the
    // count to be 1.
    EXPECT_EQ(count_logged(c.line), 1u) << c.line;
  }
}

}  // namespace
}  // namespace qorvat::network::pt
