#include "qorvat/types/ceremony_record.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/system_hash.hpp"

namespace qorvat::types {
namespace {

using base::testing::filled;

// The id as written: BLAKE3 of the tag, version 2 and the ordered keys, then the
// system hash of that and the sorted provenances.
Id32 id_as_written(const Id32& low, const Id32& high, std::vector<Id32> sorted) {
  base::Bytes h1_input;
  const std::string_view tag = "QORVAT_CEREMONY_v";
  h1_input.insert(h1_input.end(), tag.begin(), tag.end());
  h1_input.push_back(2);
  h1_input.insert(h1_input.end(), low.begin(), low.end());
  h1_input.insert(h1_input.end(), high.begin(), high.end());
  EXPECT_EQ(h1_input.size(), 82u);
  const auto h1 = primitives::blake3(h1_input);
  base::Bytes input(h1.begin(), h1.end());
  for (const Id32& p : sorted) input.insert(input.end(), p.begin(), p.end());
  return crypto::system_hash(input);
}

TEST(CeremonyRecord, TheIdIgnoresTheOrderOfKeysAndProvenancesAndOneProvenanceIsDefined) {
  const Id32 low = filled(0x10), high = filled(0x90), p1 = filled(0x01), p2 = filled(0x7F), p3 = filled(0xF0);
  const Id32 want = id_as_written(low, high, {p1, p2, p3});
  const std::vector<std::vector<Id32>> orders = {{p1, p2, p3}, {p3, p1, p2}, {p2, p3, p1}};
  for (const auto& order : orders) {
    EXPECT_EQ(ceremony_id_digest(low, high, order), want);
    EXPECT_EQ(ceremony_id_digest(high, low, order), want);
  }
  const std::array<Id32, 1> one{p2};
  EXPECT_EQ(ceremony_id_digest(high, low, one), id_as_written(low, high, {p2}));
  EXPECT_NE(ceremony_id_digest(low, high, one), want);
}

TEST(CeremonyRecord, RecordingProvenancesKeepsEachSidesLatestOnce) {
  Contact c;
  const Id32 ours1 = filled(1), ours2 = filled(2), theirs = filled(3);
  struct Step {
    Id32 provenance;
    bool ours;
    bool changed;
    std::vector<Id32> list;
  };
  const Step steps[] = {
      {ours1, true, true, {ours1}},
      {ours1, true, false, {ours1}},            // the same offer again
      {theirs, false, true, {ours1, theirs}},
      {ours2, true, true, {theirs, ours2}},     // a re-offer replaces ours
      {theirs, false, false, {theirs, ours2}},
      {ours2, false, true, {ours2}},            // their new value already listed: theirs left
  };
  for (const Step& s : steps) {
    EXPECT_EQ(record_offer_provenance(c, s.provenance, s.ours), s.changed) << int{s.provenance[0]};
    EXPECT_EQ(c.round.offer_provenances, s.list) << int{s.provenance[0]};
  }
  EXPECT_EQ(c.round.our_offer_provenance, ours2);
  EXPECT_EQ(c.round.their_offer_provenance, ours2);
}

TEST(CeremonyRecord, FreshSlotsGoLowPartyFirst) {
  struct Case {
    std::uint8_t ours, theirs, first, second;
  };
  for (const Case k : {Case{0x01, 0x02, 0x01, 0x02}, Case{0x02, 0x01, 0x01, 0x02}, Case{0x05, 0x05, 0x05, 0x05}}) {
    Contact c;
    c.identity_key = filled(k.theirs);
    c.round.slots.push_back(ClutchSlot{.party = filled(0xEE), .offer_device = filled(0xEE)});
    new_ceremony_state(c, filled(k.ours));
    ASSERT_EQ(c.round.slots.size(), 2u);
    EXPECT_EQ(c.round.slots[0], ClutchSlot{.party = filled(k.first)});
    EXPECT_EQ(c.round.slots[1], ClutchSlot{.party = filled(k.second)});
  }
}

TEST(CeremonyRecord, OwnershipElsewhereFollowsTheOwnerAndItsLiveness) {
  const Id32 owner = filled(0x0A), me = filled(0x0B);
  struct Case {
    const char* name;
    bool sibling, has_owner, woven;
    std::optional<Id32> our_key;
    std::vector<SiblingDevice> siblings;
    bool parked;
  };
  const Case cases[] = {
      {"a sibling contact", true, true, true, me, {}, false},
      {"no owner", false, false, true, me, {}, false},
      {"we own it", false, true, true, owner, {}, false},
      {"woven owner offline", false, true, true, me, {{false, owner, true}}, true},
      {"departed owner", false, true, false, me, {{true, filled(0x0C), true}}, false},
      {"owner online", false, true, false, me, {{true, owner, true}}, true},
      {"owner never heard", false, true, false, me, {{false, owner, false}}, true},
      {"owner offline and heard", false, true, false, std::nullopt, {{false, owner, true}}, false},
  };
  for (const Case& k : cases) {
    Contact c;
    c.sibling = k.sibling;
    if (k.has_owner) c.ceremony_owner = owner;
    c.owner_woven = k.woven;
    EXPECT_EQ(ceremony_owned_elsewhere(c, k.our_key, k.siblings), k.parked) << k.name;
  }
}

TEST(CeremonyRecord, FleetSiblingsAreTheSiblingContactsWithADeviceKey) {
  std::vector<Contact> contacts(4);
  contacts[0].sibling = true;  // no device key
  contacts[1].sibling = true;
  contacts[1].pubkey = filled(0x21);
  contacts[1].online = true;
  contacts[2].pubkey = filled(0x22);  // a friend
  contacts[3].sibling = true;
  contacts[3].pubkey = filled(0x23);
  contacts[3].presence_heard = true;
  EXPECT_EQ(fleet_sibling_devices(contacts),
            (std::vector<SiblingDevice>{{true, filled(0x21), false}, {false, filled(0x23), true}}));
  EXPECT_TRUE(fleet_sibling_devices({}).empty());
}

TEST(CeremonyRecord, AResetEndsTheRoundAndKeepsWhatOutlivesIt) {
  Contact c;
  c.clutch_state = ClutchState::Complete;
  c.friendship_id = filled(0x31);
  c.ceremony_owner = filled(0x32);
  c.owner_woven = true;
  c.roster_updated = 77;
  c.keygen_in_flight = true;
  c.keygen_handle = std::make_shared<KeygenProgress>();
  c.completed_their_hqc_prefix = std::array<std::uint8_t, 8>{1};
  CeremonyRound& r = c.round;
  r.keypairs.emplace().x25519_secret = base::Secret<32>(filled(0x33));
  r.round_opened_at = 5;
  new_ceremony_state(c, filled(0x34));
  r.offer_provenances = {filled(0x35)};
  r.our_offer_provenance = r.their_offer_provenance = r.ceremony_id = filled(0x35);
  r.queued_kem_response.emplace();
  r.offer_sent = r.eggs_produced = r.early_proof_held = r.encap_in_flight = r.decap_in_flight = true;
  r.completion_running = true;
  r.our_proof = r.early_proof = filled(0x36);
  r.early_proof_round = filled(0x37);
  r.proof_resends_left = 5;
  r.id_mismatch_count = r.offerless_ping_cycles = 9;
  const auto now = std::chrono::steady_clock::time_point{std::chrono::seconds(3)};
  r.completion_done_at = r.claim_deferred_since = now;

  reset_ceremony_state(c);

  CeremonyRound kept;
  kept.completion_running = true;
  kept.our_proof = kept.early_proof = filled(0x36);
  kept.early_proof_round = filled(0x37);
  kept.proof_resends_left = 5;
  kept.completion_done_at = kept.claim_deferred_since = now;
  EXPECT_EQ(c.round, kept);
  EXPECT_EQ(c.clutch_state, ClutchState::Pending);
  EXPECT_FALSE(c.completed_their_hqc_prefix);
  EXPECT_EQ(c.friendship_id, filled(0x31));
  EXPECT_EQ(c.ceremony_owner, filled(0x32));
  EXPECT_TRUE(c.owner_woven);
  EXPECT_EQ(c.roster_updated, 77);
  EXPECT_TRUE(c.keygen_in_flight && c.keygen_handle);
}

}  // namespace
}  // namespace qorvat::types
