// The group operations the mint, the saving of group state and the actions
// share, and the parking of an offer.

#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/conversation/control_value.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/bond_offers.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "signed_records_testing.hpp"
#include "yelb/named_lists.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::groups::group_op_cases {
namespace {

using testing::filled;

const Id32 kGroup = filled(0x6A);

// The founder and `others` stand; each vouched for by the founder.
RosterRecords standing(const Id32& founder, std::initializer_list<Id32> others) {
  RosterRecords r;
  r.genesis = testing::genesis(kGroup, founder, 1, 1, "Trail");
  r.insert_member(testing::member(founder, 1, 1));
  r.insert_vouch(testing::vouch(founder, founder, 1, 1));
  for (const Id32& p : others) {
    r.insert_member(testing::member(p, 1, 2));
    r.insert_vouch(testing::vouch(founder, p, 1, 2));
  }
  return r;
}

// The ids go in as 9, 3, 5 and must come out as 3, 5, 9, so callers need not sort them. The fields
// not passed in start out empty or zero, with no pending rows and no lanes, and the record is
// marked as a group.
TEST(GroupOps, ANewGroupRecordHoldsItsMembersAscendingAndATokenOfTheIdAlone) {
  const types::Key32 root(filled(0x11)), history(filled(0x12));
  const auto c = new_molecule(kGroup, {filled(9), filled(3), filled(5)}, root, history, 4, filled(0x13), 77);
  EXPECT_EQ(c.participants, (std::vector<Id32>{filled(3), filled(5), filled(9)}));
  EXPECT_EQ(c.token, types::molecule_token_key(kGroup));
  // This second call swaps the two keys and changes the members, era, lineage and time. The token
  // still matches, so it can be worked out from the group id by someone who holds no key.
  EXPECT_EQ(new_molecule(kGroup, {filled(1)}, history, root, 0, {}, 1).token, c.token);
  EXPECT_EQ(c.friendship_id, kGroup);
  EXPECT_TRUE(c.group);
  EXPECT_EQ(c.braid, 1);
  EXPECT_EQ(c.genesis_osc, 77);
  EXPECT_EQ(c.era_index, 4u);
  EXPECT_EQ(c.era_lineage, filled(0x13));
  EXPECT_EQ(c.lane_root, root);
  EXPECT_EQ(c.history_key, history);
  EXPECT_FALSE(c.pending);
  EXPECT_EQ(c.mutated_osc, 0);
  EXPECT_TRUE(c.pending_rows.empty() && c.kem_sets.empty() && c.lanes.empty());
}

// The title comes from the roster only when its genesis names the group asked about and its
// signature holds. A later title record then takes the place of the genesis title.
TEST(GroupOps, TheVerifiedTitleNeedsTheGroupsOwnSignedGenesis) {
  RosterRecords r = standing(filled(0xF0), {});
  EXPECT_EQ(verified_genesis_title(r, kGroup), "Trail");
  EXPECT_EQ(verified_genesis_title(r, filled(0x6B)), std::nullopt) << "a genesis of another group";
  r.offer_title(testing::title(filled(0xF0), 1, 5, "Renamed"));
  EXPECT_EQ(verified_genesis_title(r, kGroup), "Renamed");
  // The title is changed after signing, so the signature no longer fits. The rename offered before
  // does not help: without a valid genesis the answer is no title at all, not "Renamed".
  r.genesis->gen_title = "forged";
  EXPECT_EQ(verified_genesis_title(r, kGroup), std::nullopt);
  EXPECT_EQ(verified_genesis_title(RosterRecords{}, kGroup), std::nullopt);
  // held_title answers an empty string where verified_genesis_title answers nullopt, so a caller
  // of the former cannot tell a missing title from an empty one.
  EXPECT_EQ(held_title(RosterRecords{}), "");
}

// Five bundles go in and four come out, because the one from the party that left is dropped. Both
// of the other parties have two devices, so the order within a party is tested too.
TEST(GroupOps, StandingBundlesComeInPartyThenDeviceByteOrderAndLeaversAreLeftOut) {
  const Id32 founder = filled(0xF0), low = filled(0x02), gone = filled(0x01);
  RosterRecords r = standing(founder, {low, gone});
  r.insert_leave(testing::leave(gone, 1, 9));
  // Received in no particular order.
  for (auto [party, dev] : {std::pair{founder, 0x30}, {low, 0x40}, {gone, 0x41}, {founder, 0x20}, {low, 0x10}}) {
    r.insert_bundle(testing::bundle(party, static_cast<std::uint8_t>(dev), 3));
  }
  std::vector<PartyDevice> got;
  for (const BundleRecord* b : standing_member_bundles(r)) got.emplace_back(b->b_party, b->b_device);
  std::vector<PartyDevice> want;
  for (auto [party, dev] : {std::pair{low, 0x40}, {low, 0x10}, {founder, 0x30}, {founder, 0x20}}) {
    want.emplace_back(party, testing::device_id(static_cast<std::uint8_t>(dev)));
  }
  // The expected pairs are sorted here because the order of the ids from device_id need not follow
  // the small numbers they are made from.
  std::ranges::sort(want);
  EXPECT_EQ(got, want);
  EXPECT_TRUE(standing_member_bundles(RosterRecords{}).empty());
}

// The search goes by device and ignores the party. Device 7 has a bundle from party 1 and a later
// one from party 2, and era 2 shows that the second is picked. The bundle of device 8 is later
// still but belongs to another device, and device 9 has none, which gives nullopt.
TEST(GroupOps, ADevicesNewestBundleIsTheLatestOfAnyPartyAndNoneWithoutOne) {
  RosterRecords r;
  r.insert_bundle(testing::bundle(filled(1), 7, 5, 1));
  r.insert_bundle(testing::bundle(filled(2), 7, 9, 2));
  r.insert_bundle(testing::bundle(filled(3), 8, 20));
  EXPECT_EQ(newest_bundle_for_device(r, testing::device_id(7))->b_era, 2u);
  EXPECT_EQ(newest_bundle_for_device(r, testing::device_id(9)), std::nullopt);
}

// The record copies the public half of the material and takes its device id from the signing key,
// so the signature can be checked from the record alone.
TEST(GroupOps, OurBundleCarriesTheMaterialsKeysAndVerifiesUnderThisDevice) {
  const types::EraEphemeral material = crypto::clutch::generate_era_ephemerals(0, 0);
  const auto device = testing::device_key(0x3C);
  const BundleRecord b = make_bundle_record(filled(0xB0), 6, material, device, 1234);
  EXPECT_EQ(b.b_party, filled(0xB0));
  EXPECT_EQ(b.b_device, device.public_key());
  EXPECT_EQ(b.b_era, 6u);
  EXPECT_EQ(b.b_set, 7);
  EXPECT_EQ(b.b_osc, 1234);
  EXPECT_EQ(b.b_mlkem, material.public_keys.mlkem);
  EXPECT_EQ(b.b_x, material.public_keys.x25519);
  EXPECT_EQ(b.b_hqc, material.public_keys.hqc);
  EXPECT_TRUE(bundle_signature_ok(b));
  // The id kept with the secrets equals the digest of the three public keys in the record. If the
  // two were computed differently, the secrets could not be matched to the bundle that was sent
  // out.
  EXPECT_EQ(make_bundle_secrets(material, 6).bundle_id,
            molecule_bundle_digest(types::EraKeyMaterial{b.b_mlkem, b.b_x, b.b_hqc}));
}

// Both tables may hold one id more than once, so removal must not stop at the first hit: 1, 2, 1,
// 3 without 1 leaves 2, 3, and 4, 5, 4 without 4 leaves 5.
TEST(GroupOps, RemovingAGroupTakesEveryEntryOfItAndKeepsTheOthersInOrder) {
  types::FriendshipList table;
  for (std::uint8_t v : {1, 2, 1, 3}) table.emplace_back(filled(v), types::FriendshipChains{});
  remove_molecule(table, filled(1));
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].first, filled(2));
  EXPECT_EQ(table[1].first, filled(3));
  std::vector<MoleculeRoster> rosters{{filled(4), {}, {}}, {filled(5), {}, {}}, {filled(4), {}, {}}};
  remove_held_roster(rosters, filled(4));
  ASSERT_EQ(rosters.size(), 1u);
  EXPECT_EQ(rosters[0].molecule_id, filled(5));
}

// Targets and acknowledgers stay in the order given, unsorted, because some rows below check that
// the release does not depend on sorted lists.
types::PendingRow owed(std::int64_t t, std::vector<std::uint8_t> targets, std::vector<std::uint8_t> acked) {
  types::PendingRow row;
  row.orven_time = t;
  for (auto d : targets) row.targets.push_back(filled(d));
  for (auto d : acked) row.acked.push_back(filled(d));
  return row;
}

// A row is released when at least one of its targets is still a member and all such targets have
// acknowledged. Row 7 is owed to C, B and A; C is no member, A and B have acknowledged, so it
// goes. Row 4 is owed to C alone, which leaves nobody to wait for, and it is kept.
TEST(GroupOps, HeldRowsReleaseOnceEveryCurrentDeviceOwedThemAcknowledged) {
  base::ManualClock clock;
  types::FriendshipChains chains;
  chains.group = true;
  chains.pending_rows = {
      owed(1, {0xA, 0xB}, {0xA}),        // B is current and has not acknowledged
      owed(2, {0xA, 0xB}, {0xB, 0xA}),   // both did (stored unsorted)
      owed(3, {0xA, 0xC}, {0xA}),        // C left: A alone is owed
      owed(4, {0xC}, {}),                // owed to a device gone: kept
      owed(5, {}, {}),                   // owed to nobody: kept
      owed(6, {0xB, 0xA}, {0xA}),        // owed in no order, B still owes
      owed(7, {0xC, 0xB, 0xA}, {0xA, 0xB}),  // in no order, both current ones did
  };
  const std::vector<Id32> members{filled(0xA), filled(0xB)};
  EXPECT_EQ(release_acknowledged_rows(chains, members, clock), (std::vector<std::int64_t>{2, 3, 7}));
  std::vector<std::int64_t> left;
  for (const auto& r : chains.pending_rows) left.push_back(r.orven_time);
  EXPECT_EQ(left, (std::vector<std::int64_t>{1, 4, 5, 6}));
  EXPECT_NE(chains.mutated_osc, 0);

  const std::int64_t stamped = chains.mutated_osc;
  // The clock moves on so that a fresh stamp would differ from the old one; without this step a
  // needless stamp could pass unnoticed.
  clock.advance(std::chrono::seconds(5));
  EXPECT_TRUE(release_acknowledged_rows(chains, members, clock).empty());
  EXPECT_EQ(chains.mutated_osc, stamped) << "nothing released, nothing stamped";
  chains.group = false;
  // The same row would be released in a group, as its one target is a member and has acknowledged,
  // so the cleared flag alone holds it back.
  chains.pending_rows = {owed(2, {0xA}, {0xA})};
  EXPECT_TRUE(release_acknowledged_rows(chains, members, clock).empty()) << "not a group";
}

// A row counts as unsent when it is outgoing, undelivered, not a control row, and has text, a
// reference or an attachment. Each case changes the same sendable row, so a failure points to one
// condition.
TEST(GroupOps, UnsentRowsAreOurPlainRowsNotDeliveredWithSomethingToSend) {
  struct Case {
    const char* name;
    void (*shape)(conversation::MessageRow&);
    bool unsent;
  };
  const Case cases[] = {
      {"text", [](conversation::MessageRow&) {}, true},
      {"a reference alone", [](conversation::MessageRow& r) { r.content.clear(), r.ref_kind = 1; }, true},
      {"an attachment alone", [](conversation::MessageRow& r) { r.content.clear(), r.attachment.emplace(); }, true},
      {"empty", [](conversation::MessageRow& r) { r.content.clear(); }, false},
      {"received", [](conversation::MessageRow& r) { r.is_outgoing = false; }, false},
      {"delivered", [](conversation::MessageRow& r) { r.delivered = true; }, false},
      {"a control row",
       [](conversation::MessageRow& r) { r.control = conversation::ControlValue{.tag = 4, .sub_kind = 3}; }, false},
  };
  for (const Case& c : cases) {
    conversation::MessageRow row;
    row.is_outgoing = true;
    row.content = "hi";
    c.shape(row);
    EXPECT_EQ(is_unsent_row(row), c.unsent) << c.name;
  }
}

// The document comes back only when the control is of the Records kind and the group block holds a
// document. The Wrap, Join and plain message cases carry the same document, which shows that its
// presence is not enough.
TEST(GroupOps, ASentRecordsRowGivesBackItsRosterDocumentAndNoOtherPackageDoes) {
  using conversation::MoleculeFrameKind;
  const base::Bytes document{0x51, 0x52, 0x53};
  struct Case {
    const char* name;
    std::optional<MoleculeFrameKind> kind;
    bool group_block;
    std::optional<base::Bytes> records;
    bool gives;
  };
  const Case cases[] = {
      {"a Records row", MoleculeFrameKind::Records, true, document, true},
      {"a Records row whose document failed to encode", MoleculeFrameKind::Records, true, std::nullopt, false},
      {"a Wrap row", MoleculeFrameKind::Wrap, true, document, false},
      {"a Join", MoleculeFrameKind::Join, true, document, false},
      {"a message", std::nullopt, true, document, false},
      {"a Records control without its group block", MoleculeFrameKind::Records, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    conversation::ParsedPackage package;
    if (c.kind) package.control = conversation::molecule_frame_control(*c.kind);
    if (c.group_block) package.group = conversation::GroupBlock{.sender = filled(0xA1), .records = c.records};
    const auto built = conversation::build_message_package(package, {}, 1000);
    ASSERT_TRUE(built) << c.name;
    const std::optional<base::Bytes> got = sent_records_payload(*built);
    EXPECT_EQ(got.has_value(), c.gives) << c.name;
    // The comparison is limited to cases that should give a document, as an unwanted one has
    // already been reported by the check above, and an empty result must not be dereferenced.
    if (got && c.gives) {
      EXPECT_EQ(*got, document) << c.name;
    }
  }
  EXPECT_FALSE(sent_records_payload(document)) << "bytes that are no package";
}

struct ParkTest : yelb::testing::MemoryVaultTest<0x4E> {
  base::ManualClock clock;
};

// Parking does two things: it stores the offer under its group id and adds that id to the offer
// list. Doing it again must replace the first and leave the second alone.
TEST_F(ParkTest, AParkedOfferIsStoredAndListedOnce) {
  BondOffer offer{.group_id = kGroup, .snapshot = standing(filled(0xF0), {}), .sponsor = filled(0xF0), .row_osc = 9};
  ASSERT_TRUE(park_bond_offer(offer, *h.vault, clock));
  // The changed flag tells the two writes apart when the offer is read back.
  offer.accepted = true;
  ASSERT_TRUE(park_bond_offer(offer, *h.vault, clock));
  // The list is checked apart from the offers because loading follows the list entry by entry, so
  // an id listed twice would give the same offer twice.
  EXPECT_EQ(yelb::load_bond_offer_list(*h.vault).value(), std::vector<Id32>{kGroup});
  const std::vector<BondOffer> loaded = load_bond_offers(*h.vault);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_TRUE(loaded[0].accepted) << "the offer itself was stored again";
}

}  // namespace
}  // namespace qorvat::groups::group_op_cases
