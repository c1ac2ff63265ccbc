/*
 * Checks the frames and small shared tables behind peer status messages. A signed probe is taken
 * apart and its hash and signature recomputed, and a pong tail is sealed, opened and compared with
 * what went in. The remaining tests set profile slots and device tables, then replace their
 * contents to see what readers get before and after.
 */
#include "qorvat/network/status/peer_frames.hpp"

#include <gtest/gtest.h>

#include <string>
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
  // The smallest step tried: signer and target stay the same, so only the timestamp can make the
  // hash differ.
  clock.advance(std::chrono::milliseconds(1));
  const SignedProbe later = sign_frame(identity, own, filled(0x01), clock);
  EXPECT_NE(a.hash, same_moment_other_target.hash);
  EXPECT_NE(a.hash, later.hash);

  auto parsed = wire::parse_punch_message(a.datagram);
  ASSERT_TRUE(parsed);
  const auto& punch = std::get<wire::Punch>(*parsed);
  EXPECT_EQ(punch.head.signer, own);
  EXPECT_EQ(punch.head.provenance, a.hash);
  // Rebuilds the hashed bytes independently: signer key, timestamp as 8 bytes with the lowest
  // first, then target key. A timestamp of 0x0102 gives 02 01 and six zero bytes. The parsed
  // timestamp is used because the hash covers exactly what was sent.
  base::Bytes in(own.begin(), own.end());
  for (int i = 0; i < 8; ++i) in.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(punch.head.timestamp) >> (8 * i)));
  const Key32 target = filled(0x01);
  in.insert(in.end(), target.begin(), target.end());
  EXPECT_EQ(a.hash, primitives::blake3(in));
  EXPECT_TRUE(primitives::ed25519_verify(own, a.hash, punch.head.signature));
}

wire::SyncRow row_with_era() {
  wire::SyncRow r;
  r.token = filled(0x31);
  r.time = 1000;
  r.second_hash = filled(0x32);
  r.number = 7;
  r.era = 9;
  r.era_tag = 3;
  r.lane_heads = {{filled(0x33), 1100}, {filled(0x34), 1200}};
  return r;
}

wire::SyncRow row_without_era() {
  wire::SyncRow r = row_with_era();
  r.token = filled(0x41);
  // Era and tag are cleared together, since the field-name check below expects neither to be
  // written.
  r.era = 0;
  r.era_tag = 0;
  r.lane_heads = {{filled(0x42), 1300}};
  return r;
}

TEST(BuildPeerFrame, TheSealedTailOpensToEveryFieldAndIsFortyBytesLonger) {
  PongTailRecord tail;
  tail.sync_rows = {row_with_era(), row_without_era()};
  tail.name = "Ada";
  // The optional must hold a value before fill can reach through it.
  tail.apin = wire::Sig64{};
  tail.apin->fill(0x66);
  tail.locks = {filled(0x71), filled(0x72)};
  tail.abt = "v0.118.0 · abc · redox x86_64";
  tail.ftip = 77;
  tail.brd = 2;
  const Key32 key = filled(0x55);
  auto sealed = build_peer_frame(tail, key);
  ASSERT_TRUE(sealed) << sealed.error();
  auto opened = wire::open_pongsec(*sealed, key);
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_EQ(*opened, tail);
  // The unsealed section is encoded again from the same tail, so the difference in size is what
  // sealing adds.
  EXPECT_EQ(sealed->size(), qxd::encode_section_bytes(wire::pongsec_section(tail)).size() + 40);
  EXPECT_FALSE(wire::open_pongsec(*sealed, filled(0x56))) << "another key does not open it";

  // A row without an era writes its sync and lane-head fields and no era field.
  PongTailRecord one_row;
  one_row.sync_rows = {row_without_era()};
  const qxd::QxdSection section = wire::pongsec_section(one_row);
  std::vector<std::string> names;
  for (const auto& f : section.fields) names.push_back(f.name);
  // One row with one lane head gives exactly these two names, in this order.
  EXPECT_EQ(names, (std::vector<std::string>{"sync", "lhead"}));
}

TEST(ProfileSlots, AnEmptyNameAndAnAllZeroPinReadAsNothing) {
  ProfileSlots slots;
  EXPECT_FALSE(slots.read_profile_name());
  EXPECT_FALSE(slots.read_avatar_pin());
  slots.set_profile_name(base::testing::text("Ada"));
  ProfileSlots::AvatarPin pin{};
  // Only the last index is set, so an emptiness check that stopped before byte 63 would take this
  // pin for none.
  pin[63] = 1;
  slots.publish_avatar_pin(pin);
  EXPECT_EQ(slots.read_profile_name(), base::testing::text("Ada"));
  EXPECT_EQ(slots.read_avatar_pin(), pin);
  slots.set_profile_name({});
  slots.publish_avatar_pin(ProfileSlots::AvatarPin{});
  EXPECT_FALSE(slots.read_profile_name());
  EXPECT_FALSE(slots.read_avatar_pin());
}

TEST(PeerFrameTables, CopiesAndLookUpsSeeTheLatestReplacement) {
  SyncRowTable table;
  EXPECT_TRUE(copy_sync_records(table).empty());
  const wire::SyncRow r = row_with_era();
  table.replace({r});
  // Taken before the table is emptied, and compared after, so the copy must not depend on the
  // table's later contents.
  auto copy = copy_sync_records(table);
  table.replace({});
  EXPECT_EQ(copy, std::vector<wire::SyncRow>{r});
  DeviceList devices;
  devices.replace({filled(2)});
  EXPECT_TRUE(is_sibling_device(devices, filled(2)));
  EXPECT_FALSE(is_sibling_device(devices, filled(3)));
  LockedOutList locked;
  locked.replace({filled(4), filled(5)});
  auto keys = read_locked_out_devices(locked);
  locked.replace({});
  EXPECT_EQ(keys, (std::vector<Key32>{filled(4), filled(5)}));
}

}  // namespace
}  // namespace qorvat::network::status
