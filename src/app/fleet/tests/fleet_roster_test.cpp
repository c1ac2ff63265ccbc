// The fleet roster rows: one per friend in contact order, then one tombstone
// per booted friend that is not a friend again; siblings never listed.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/fleet/fleet_push.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using base::testing::filled;

std::array<std::uint8_t, 64> filled64(std::uint8_t v) {
  std::array<std::uint8_t, 64> a;
  a.fill(v);
  return a;
}

// Each field is filled from a different offset of the tag, so a row that copies the wrong field
// does not match. Tag 0x20, which is 32, gives a hash of 0x20 bytes, an identity key of 0x21, a
// device key of 0x22, a signature of 0x23 and an owner of 0x24, with added 132, updated 232 and
// the name "friend 32".
types::Contact friend_of(std::uint8_t tag) {
  types::Contact c;
  c.identity_hash = filled(tag);
  c.identity_key = filled(tag + 1);
  c.pubkey = filled(tag + 2);
  c.identity_signature = filled64(tag + 3);
  c.ceremony_owner = filled(tag + 4);
  c.published_name = "friend " + std::to_string(tag);
  c.added = 100 + tag;
  c.roster_updated = 200 + tag;
  c.trust_level = 2;
  return c;
}

// Differs from friend_of(tag) in the flag alone, so the flag must be what keeps it out of the
// roster.
types::Contact sibling_of(std::uint8_t tag) {
  types::Contact c = friend_of(tag);
  c.sibling = true;
  return c;
}

// Shares its hash and party bytes with friend_of(tag), so booted(0x20, 5) and friend_of(0x20)
// stand for the same person.
storage::BootedRow booted(std::uint8_t tag, std::int64_t at) { return {filled(tag), filled(tag + 1), at}; }

// The row expected for friend_of(tag): its handle hash, party, device key,
// ceremony owner and pin; zero device and owner when it has none.
zemk::RosterRow expected_row(std::uint8_t tag, bool keyed = true, bool woven = false) {
  zemk::RosterRow r;
  r.proof = filled(tag);
  r.party = filled(tag + 1);
  if (keyed) {
    r.device = filled(tag + 2);
    r.owner = filled(tag + 4);
  }
  r.pin = filled64(tag + 3);
  r.added = 100 + tag;
  r.updated = 200 + tag;
  r.woven = woven;
  r.trust = 2;
  r.name = "friend " + std::to_string(tag);
  return r;
}

// Fields not set here keep their defaults, which the second test checks one by one.
zemk::RosterRow tombstone_of(const storage::BootedRow& b) {
  zemk::RosterRow r;
  r.proof = b.hp;
  r.party = b.pid;
  r.updated = b.at;
  r.tombstone = true;
  return r;
}

class FleetRoster : public testing::TickTest {};

TEST_F(FleetRoster, FriendsThenTombstonesOfThoseNotFriendsAgain) {
  types::Contact keyless = friend_of(0x30);
  keyless.pubkey.reset();
  keyless.ceremony_owner.reset();
  // These two contacts split the flags: one has the chain flag with the owner flag off, the other
  // sets the owner flag alone. Both are expected as woven, so either flag is enough.
  types::Contact woven = friend_of(0x40);
  woven.chain_woven = true;
  woven.owner_woven = false;
  types::Contact owner_woven = friend_of(0x50);
  owner_woven.owner_woven = true;
  struct Case {
    const char* name;
    std::vector<types::Contact> contacts;
    std::vector<storage::BootedRow> booted;
    std::vector<zemk::RosterRow> rows;
  };
  // The tombstone times run 9 then 7, so a roster sorted by rising time would fail. In the case of
  // the friend added again, the middle tombstone drops out and its neighbours keep their order.
  const std::vector<Case> cases = {
      {"siblings are never listed", {sibling_of(0x10), friend_of(0x20), sibling_of(0x60)}, {},
       {expected_row(0x20)}},
      {"a friend without a device key has a zero one", {keyless}, {}, {expected_row(0x30, false)}},
      {"a chain woven is woven whatever the owner flag", {woven, owner_woven}, {},
       {expected_row(0x40, true, true), expected_row(0x50, true, true)}},
      {"with no contacts every tombstone is listed, in order", {}, {booted(0x70, 9), booted(0x80, 7)},
       {tombstone_of(booted(0x70, 9)), tombstone_of(booted(0x80, 7))}},
      {"a friend added again is listed once, as the friend",
       {friend_of(0x20)},
       {booted(0x70, 9), booted(0x20, 5), booted(0x80, 7)},
       {expected_row(0x20), tombstone_of(booted(0x70, 9)), tombstone_of(booted(0x80, 7))}},
      {"a sibling with the booted hash does not hide the tombstone", {sibling_of(0x70)}, {booted(0x70, 9)},
       {tombstone_of(booted(0x70, 9))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both lists are replaced for each case, so no contact or tombstone is left over from the case
    // before.
    app->contacts = c.contacts;
    app->booted_contacts = c.booted;
    EXPECT_EQ(collect_fleet_roster(*app), c.rows);
  }
}

// The tombstone row's fields, spelled out once against the ones the fleet reads.
TEST_F(FleetRoster, ATombstoneCarriesOnlyTheHashThePartyAndTheRemovalTime) {
  app->booted_contacts = {booted(0x70, 1234)};
  const std::vector<zemk::RosterRow> rows = collect_fleet_roster(*app);
  // Fatal on a wrong count, because rows[0] below needs a row to exist.
  ASSERT_EQ(rows.size(), 1u);
  const zemk::RosterRow& r = rows[0];
  EXPECT_TRUE(r.tombstone);
  EXPECT_EQ(r.proof, filled(0x70));
  EXPECT_EQ(r.party, filled(0x71));
  EXPECT_EQ(r.updated, 1234);
  EXPECT_EQ(r.added, 0);
  EXPECT_TRUE(r.name.empty());
  EXPECT_EQ(r.device, zemk::Bytes32{});
  EXPECT_EQ(r.owner, zemk::Bytes32{});
  EXPECT_EQ(r.pin, zemk::Bytes64{});
  EXPECT_FALSE(r.woven);
  EXPECT_EQ(r.trust, 0);
}

}  // namespace
}  // namespace qorvat::ui::sync
