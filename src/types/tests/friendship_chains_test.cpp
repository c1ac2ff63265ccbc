/*
 * Pins down the byte layouts behind the identifiers of friendship chains and the rules for
 * changing their per-lane and pending state. The hashing tests build each input by hand, as a
 * domain tag, a version byte and the ids or keys, and compare its hash with the library's result.
 * The state tests set mutated_osc to 0, or start with it there, and read it after a call, since
 * calls that change nothing must leave it alone.
 */
#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/hardened_hash.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::types {
namespace {

using base::testing::filled;

// The tag is 17 bytes with its version byte, and the 32-byte key brings the input to 49.
TEST(FriendshipChains, EraTagIsTheLittleEndianHeadOfTheHardenedHash) {
  const Id32 key = filled(0x42);
  base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'E', 'R', 'A', '_', 'T', 'A', 'G', '_', 'v', 0x01};
  input.insert(input.end(), key.begin(), key.end());
  ASSERT_EQ(input.size(), 49u);
  const auto h = crypto::hardened_hash(input);
  // h[3] is widened before the shift because a byte promotes to signed int, where 0x80 or more
  // shifted by 24 would reach the sign bit.
  const std::uint32_t want = h[0] | (h[1] << 8) | (h[2] << 16) | (std::uint32_t{h[3]} << 24);
  EXPECT_EQ(era_tag_of_key(key), want);

  FriendshipChains chains;
  // Without a lane root there is no current era, so there is no tag rather than a tag of 0.
  EXPECT_EQ(era_tag(chains), std::nullopt);
  chains.lane_root = base::Secret<32>(std::span<const std::uint8_t, 32>(key));
  EXPECT_EQ(era_tag(chains), want);
  EXPECT_NE(era_tag_of_key(filled(0x43)), want);
}

TEST(FriendshipChains, ConversationTokenSortsItsIdsAndKeepsDuplicates) {
  const Id32 a = filled(0x01), b = filled(0xF0);
  const std::vector<Id32> ab = {a, b}, ba = {b, a}, aab = {a, a, b};
  EXPECT_EQ(conversation_token(ab), conversation_token(ba));
  EXPECT_NE(conversation_token(ab), conversation_token(aab));

  // The string_view length leaves out the literal's terminating zero, so the input ends with the
  // version byte 0x01.
  base::Bytes input(std::string_view("QORVAT_CONVERSATION_TOKEN_v\x01").size());
  std::string_view tag = "QORVAT_CONVERSATION_TOKEN_v\x01";
  std::copy(tag.begin(), tag.end(), input.begin());
  // An empty id list hashes the tag alone.
  EXPECT_EQ(conversation_token({}), crypto::hardened_hash(input));
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), b.begin(), b.end());
  // The input has a before b while the call gets b first, so the two agree only if the function
  // sorts.
  EXPECT_EQ(conversation_token(ba), crypto::hardened_hash(input));
}

TEST(FriendshipChains, FriendshipIdIsThePlainHashOfTheSortedIds) {
  const Id32 a = filled(0x01), b = filled(0xF0);
  const std::vector<Id32> ab = {a, b}, ba = {b, a}, one = {a};
  EXPECT_EQ(compute_friendship_id(ab), compute_friendship_id(ba));
  const std::vector<Id32> aa = {a, a};
  EXPECT_NE(compute_friendship_id(aa), compute_friendship_id(one));  // the same id twice is hashed twice
  // The tag is 20 bytes with version byte 0x02, so one id makes a 52-byte input and two make 84.
  base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'F', 'R', 'I', 'E', 'N', 'D', 'S', 'H', 'I', 'P', '_', 'v', 0x02};
  input.insert(input.end(), a.begin(), a.end());
  EXPECT_EQ(compute_friendship_id(one), primitives::blake3(input));
  input.insert(input.end(), b.begin(), b.end());
  EXPECT_EQ(compute_friendship_id(ba), primitives::blake3(input));
  EXPECT_NE(compute_friendship_id(ab), conversation_token(ab));
  // This key comes from BLAKE3's key derivation mode, with the string as context and the id as key
  // material, not from a tag put in front of the input.
  const auto group = primitives::blake3_derive_key("qorvat.molecule.token.v1", a);
  EXPECT_TRUE(std::equal(group.data(), group.data() + 32, molecule_token_key(a).begin()));
}

// Chains with `n` lanes, labels 1..n; `received` lanes have a receive time.
FriendshipChains with_lanes(std::size_t n, std::vector<std::size_t> received = {}) {
  // Every per-lane vector gets one entry per lane, because the lanes are matched across them by
  // index. The values encode the lane's number: lane 4 has label 5, position 4, era tag 4 and
  // anchor 104, so a lane stays recognisable after others are erased. Entries of received must be
  // below n, as they index directly.
  FriendshipChains c;
  for (std::size_t i = 0; i < n; ++i) {
    c.lane_labels.push_back(filled(static_cast<std::uint8_t>(i + 1)));
    c.positions.push_back(i);
    c.lanes.push_back(Lane{std::nullopt, base::SecretBytes(kLaneWindowBytes, static_cast<std::uint8_t>(i))});
    c.era_tags.push_back(i);
    c.last_ident.push_back({static_cast<std::uint8_t>(i)});
    c.last_received_hash.push_back(std::nullopt);
    c.last_received_time.push_back(std::nullopt);
    c.anchors.push_back(filled(static_cast<std::uint8_t>(100 + i)));
  }
  for (std::size_t i : received) c.last_received_time[i] = 1;
  return c;
}

// Age is the index in the vectors, lower being older. A lane is a candidate only if it has no
// receive time and is not our own, and the eight newest candidates stay.
TEST(FriendshipChains, DroppingDatalessLanesKeepsTheNewestEight) {
  base::ManualClock clock;
  auto eight = with_lanes(8);
  EXPECT_EQ(drop_dataless_lanes(eight, clock), 0u);
  EXPECT_EQ(eight.lane_count(), 8u);
  EXPECT_EQ(eight.mutated_osc, 0);

  // 13 lanes: lanes 2 and 5 received, lane 0 is ours; 10 candidates, the first 2 go.
  auto c = with_lanes(13, {2, 5});
  c.our_label = c.lane_labels[0];
  EXPECT_EQ(drop_dataless_lanes(c, clock), 2u);
  const std::vector<std::uint8_t> kept = {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // lanes 1 and 3 go
  ASSERT_EQ(c.lane_count(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    // Each surviving index i is checked against its old lane number k, so a vector that was not
    // compacted with the others shows up: at i = 1 all of them must hold the values of old lane 2.
    const std::uint8_t k = kept[i];
    EXPECT_EQ(c.lane_labels[i], filled(static_cast<std::uint8_t>(k + 1)));
    EXPECT_EQ(c.positions[i], k);
    EXPECT_EQ(c.lanes[i].window[0], k);
    EXPECT_EQ(c.era_tags[i], k);
    EXPECT_EQ(c.last_ident[i], base::Bytes{k});
    EXPECT_EQ(c.anchors[i], filled(static_cast<std::uint8_t>(100 + k)));
  }
  EXPECT_EQ(c.last_received_time[1], 1);  // lane 2 kept its time
  EXPECT_EQ(c.last_received_time.size(), kept.size());
  EXPECT_EQ(c.last_received_hash.size(), kept.size());
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
}

TEST(FriendshipChains, PendingEraAndRosterChangeOnlyWhenDifferent) {
  base::ManualClock clock;
  FriendshipChains c;
  PendingEra p;
  p.root = Key32(std::span<const std::uint8_t, 32>(filled(3)));
  p.index = 4;
  EXPECT_TRUE(set_pending_era(c, p, clock));
  // Only the index differs from the stored pending era, and that is not enough to replace it: the
  // call returns false and index 4 stays.
  p.index = 5;
  EXPECT_FALSE(set_pending_era(c, p, clock));
  EXPECT_EQ(c.pending->index, 4u);

  const base::Bytes roster = {1, 2};
  set_molecule_roster(c, roster, clock);  // not a group: nothing
  EXPECT_TRUE(c.molecule_roster.empty());
  c.group = true;
  // set_molecule_roster returns nothing the test could read, so the stamp is how it tells a change
  // from a repeat.
  c.mutated_osc = 0;
  set_molecule_roster(c, roster, clock);
  EXPECT_EQ(c.molecule_roster, roster);
  EXPECT_EQ(c.mutated_osc, qxd::OrvenTime::now(clock));
  c.mutated_osc = 0;
  set_molecule_roster(c, roster, clock);
  EXPECT_EQ(c.mutated_osc, 0);
}

TEST(FriendshipChains, AnchorCoversTheLabelAndTheNewerHalfOfTheWindow) {
  Lane lane{std::nullopt, base::SecretBytes(kLaneWindowBytes, 0)};
  const auto a = anchor_hash(filled(1), lane);
  lane.window[0] = 9;  // older half: not covered
  EXPECT_EQ(anchor_hash(filled(1), lane), a);
  lane.window[kLaneWindowBytes / 2] = 9;
  EXPECT_NE(anchor_hash(filled(1), lane), a);
  EXPECT_NE(anchor_hash(filled(2), lane), anchor_hash(filled(1), lane));
  // The hash is nested: the newer half is hashed to 32 bytes first, and the outer input is the
  // 16-byte tag, the label and that digest, 80 bytes in all.
  primitives::Blake3 h;
  const base::Bytes tag = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'A', 'N', 'C', 'H', 'O', 'R', '_', 'v', 0x02};
  const Id32 label = filled(1);
  h.update(tag).update(label).update(primitives::blake3(base::ByteView(lane.window.data() + kLaneWindowBytes / 2,
                                                                       kLaneWindowBytes / 2)));
  EXPECT_EQ(anchor_hash(filled(1), lane), h.finalize());
}

}  // namespace
}  // namespace qorvat::types
