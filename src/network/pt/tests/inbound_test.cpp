/*
 * Tests how a SPEC announcement becomes an inbound transfer and when it is refused. pt_on_spec
 * checks that the announced sizes agree, replaces an unfinished transfer with the same address and
 * letter, checks the total of announced bytes and then registers the transfer and returns its
 * acknowledgement; an empty result means refusal. pt_outbound_tick later expires transfers that
 * got no data, which gives their share of the cap back.
 */
#include "qorvat/network/pt/inbound.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using testing::v4_addr;

using PtInbound = testing::PtTest;

TEST_F(PtInbound, SpecRegistersAnEmptyBufferAndAnswersWithItsAck) {
  // 2500 bytes need three packets: two of 1024 and one of 452. Count and total have to agree in
  // this way or the announcement is refused.
  const SpecInfo spec{filled(0x42), 3, 2500, 1024, 'c'};
  const auto ack = pt_on_spec(state, v4_addr(2), spec);
  ASSERT_EQ(state.inbound.size(), 1u);
  const auto& in = state.inbound[0];
  EXPECT_EQ(in.buffer.size(), 2500u);
  EXPECT_EQ(in.buffer.allocated(), 0u);  // nothing held before data arrives
  EXPECT_EQ(in.received_bits.size(), 3u);
  EXPECT_EQ(in.letter, 'c');
  EXPECT_EQ(in.sender, v4_addr(2));
  EXPECT_FALSE(in.complete());
  auto header = qxd::QxdHeader::parse(ack);
  ASSERT_TRUE(header);
  auto m = find_pt_control(*header);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, ControlKind::ack);
  EXPECT_EQ(m->hash, spec.hash);
  EXPECT_EQ(m->values[1].try_u64().value_or(0), kSpecIndex);
  EXPECT_EQ(count_logged("PT: Received SPEC from 10.0.0.2:4383 - stream 'c', 3 packets, 2500 bytes, hash 42424242"), 1u);

  const Key32 none{};
  EXPECT_TRUE(pt_find_inbound(state.inbound, spec, none));
  // Hash, letter and announcing key decide the match. Count and total are not compared, so this
  // differing spec still finds the transfer.
  EXPECT_TRUE(pt_find_inbound(state.inbound, SpecInfo{spec.hash, 9, 9000, 1024, 'c'}, none));
  EXPECT_FALSE(pt_find_inbound(state.inbound, SpecInfo{spec.hash, 3, 2500, 1024, 'd'}, none));
  EXPECT_FALSE(pt_find_inbound(state.inbound, SpecInfo{filled(1), 3, 2500, 1024, 'c'}, none));
  EXPECT_FALSE(pt_find_inbound(state.inbound, spec, filled(5)));  // another announcer
}

TEST_F(PtInbound, NewSpecReplacesAnUnfinishedTransferOfTheSameAddressAndLetter) {
  pt_on_spec(state, v4_addr(2), SpecInfo{filled(1), 2, 2000, 1024, 'a'});
  pt_on_spec(state, v4_addr(3), SpecInfo{filled(2), 2, 2000, 1024, 'a'});  // another address: a second one
  EXPECT_EQ(state.inbound.size(), 2u);
  pt_on_spec(state, testing::mapped_addr(2), SpecInfo{filled(3), 2, 2000, 1024, 'a'});
  ASSERT_EQ(state.inbound.size(), 2u);
  EXPECT_EQ(state.inbound[0].hash, filled(2));
  EXPECT_EQ(state.inbound[1].hash, filled(3));
  // A complete one stays.
  state.inbound[1].received = state.inbound[1].count;
  // A finished transfer is not replaced by a new announcement for its address and letter, so a
  // third entry appears.
  pt_on_spec(state, v4_addr(2), SpecInfo{filled(4), 2, 2000, 1024, 'a'});
  EXPECT_EQ(state.inbound.size(), 3u);
}

TEST_F(PtInbound, AnnouncedBuffersStayWithinTheInboundCap) {
  // Sizes that disagree reserve nothing, whatever a caller passes in.
  EXPECT_TRUE(pt_on_spec(state, v4_addr(2), SpecInfo{filled(1), 1, 0xFFFFFFFF, 1024, 'a'}).empty());
  // A packet size of zero must be refused before a packet count is worked out from it.
  EXPECT_TRUE(pt_on_spec(state, v4_addr(2), SpecInfo{filled(1), 2, 1025, 0, 'a'}).empty());
  EXPECT_TRUE(state.inbound.empty());
  EXPECT_EQ(count_logged("PT: SPEC REFUSED from 10.0.0.2:4383 - 1 packets of 1024 bytes do not make 4294967295 bytes"),
            1u);

  // Four transfers at the per-transfer cap fill the inbound cap; a fifth byte more is refused.
  for (std::uint8_t i = 0; i < 4; ++i) {
    EXPECT_FALSE(pt_on_spec(state, v4_addr(2), SpecInfo{filled(i), 65536, kMaxTransferBytes, 1024,
                                                        static_cast<std::uint8_t>('a' + i)})
                     .empty());
  }
  EXPECT_TRUE(pt_on_spec(state, v4_addr(3), SpecInfo{filled(9), 1, 1, 1024, 'a'}).empty());
  EXPECT_EQ(state.inbound.size(), 4u);
  EXPECT_EQ(count_logged("PT: SPEC REFUSED from 10.0.0.3:4383 - 1 more bytes would take inbound buffers past"), 1u);
  // Replacing an unfinished transfer frees its share first.
  EXPECT_FALSE(pt_on_spec(state, v4_addr(2), SpecInfo{filled(8), 65536, kMaxTransferBytes, 1024, 'a'}).empty());
  EXPECT_EQ(state.inbound.size(), 4u);
  // Timed out transfers give their buffers back.
  clock.advance(31s);
  pt_outbound_tick(state);
  EXPECT_TRUE(state.inbound.empty());
  EXPECT_EQ(count_logged("PT: Inbound transfer from 10.0.0.2:4383 timed out"), 4u);
}

TEST(PtInboundText, SignerKeyTexts) {
  std::string ab;
  for (int i = 0; i < 32; ++i) ab += "ab";
  EXPECT_EQ(or_none_text(hex_opt32(std::nullopt)), "none");
  EXPECT_EQ(or_none_text(hex_opt32(filled(0xAB))), ab);
}

}  // namespace
}  // namespace qorvat::network::pt
