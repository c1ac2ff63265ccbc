#include "qorvat/network/status/peer_frames.hpp"

#include <gtest/gtest.h>

#include <variant>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;

TEST(SignFrame, AProbeNamesItsProberItsMomentAndItsTarget) {
  const auto identity = primitives::Ed25519KeyPair::from_seed(filled(0x21));
  const Key32 own = identity.public_key();
  base::ManualClock clock;
  const SignedProbe a = sign_frame(identity, own, filled(0x01), clock);
  const SignedProbe same_moment_other_target = sign_frame(identity, own, filled(0x02), clock);
  clock.advance(std::chrono::milliseconds(1));
  const SignedProbe later = sign_frame(identity, own, filled(0x01), clock);
  EXPECT_NE(a.hash, same_moment_other_target.hash);
  EXPECT_NE(a.hash, later.hash);

  auto parsed = wire::parse_punch_message(a.datagram);
  ASSERT_TRUE(parsed);
  const auto& punch = std::get<wire::Punch>(*parsed);
  EXPECT_EQ(punch.head.signer, own);
  EXPECT_EQ(punch.head.provenance, a.hash);
  base::Bytes in(own.begin(), own.end());
  for (int i = 0; i < 8; ++i) in.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(punch.head.timestamp) >> (8 * i)));
  const Key32 target = filled(0x01);
  in.insert(in.end(), target.begin(), target.end());
  EXPECT_EQ(a.hash, primitives::blake3(in));
  EXPECT_TRUE(primitives::ed25519_verify(own, a.hash, punch.head.signature));
}

TEST(BuildPeerFrame, TheSealedTailOpensToItsRowsTipAndBuildText) {
  wire::SyncRow with_era;
  with_era.token = filled(0x31);
  with_era.time = 1000;
  with_era.second_hash = filled(0x32);
  with_era.number = 7;
  with_era.era = 9;
  with_era.era_tag = 3;
  with_era.lane_heads = {{filled(0x33), 1100}, {filled(0x34), 1200}};
  wire::SyncRow no_era = with_era;
  no_era.token = filled(0x41);
  no_era.era = 0;
  no_era.era_tag = 0;
  no_era.lane_heads = {{filled(0x42), 1300}};

  const Key32 key = filled(0x55);
  auto sealed = build_peer_frame(key, {with_era, no_era}, 77, std::string("v0.118.0 · abc · redox x86_64"));
  ASSERT_TRUE(sealed) << sealed.error();
  auto opened = wire::open_pongsec(*sealed, key);
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(opened->sync_rows, (std::vector<wire::SyncRow>{with_era, no_era}));
  EXPECT_EQ(opened->ftip, 77);
  EXPECT_EQ(opened->abt, "v0.118.0 · abc · redox x86_64");
  EXPECT_FALSE(opened->name);
  EXPECT_FALSE(opened->apin);

  // Without a tip or a build text those fields are left out; the seal adds 40 bytes.
  auto bare = build_peer_frame(key, {no_era}, std::nullopt, std::nullopt);
  ASSERT_TRUE(bare);
  auto bare_opened = wire::open_pongsec(*bare, key);
  ASSERT_TRUE(bare_opened);
  EXPECT_FALSE(bare_opened->ftip);
  EXPECT_FALSE(bare_opened->abt);
  wire::PongSec only_rows;
  only_rows.sync_rows = {no_era};
  EXPECT_EQ(bare->size(), qxd::encode_section_bytes(wire::pongsec_section(only_rows)).size() + 40);
  EXPECT_FALSE(wire::open_pongsec(*bare, filled(0x56))) << "another key does not open it";
}

TEST(PeerFrameTables, CopiesAndLookUpsSeeTheLatestReplacement) {
  SyncRowTable table;
  EXPECT_TRUE(sibling_table_entries(table).empty());
  wire::SyncRow r;
  r.token = filled(1);
  table.replace({r});
  auto copy = sibling_table_entries(table);
  table.replace({});
  EXPECT_EQ(copy, std::vector<wire::SyncRow>{r});
  DeviceList devices;
  devices.replace({filled(2)});
  EXPECT_TRUE(device_listed(devices, filled(2)));
  EXPECT_FALSE(device_listed(devices, filled(3)));
}

}  // namespace
}  // namespace qorvat::network::status
