// The fold of our own fleet chain: the sibling contacts follow the member
// devices, a countersigned departure ends the session, the fleet tip only
// grows, the phonebook registry follows a changed member list; and a report
// saying nothing of our fleet changes nothing.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "fleet_app_fixture.hpp"
#include "sibling_apps_fixture.hpp"
#include "qorvat/storage/clutch_records.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "zemk/fleet_sign.hpp"
#include "zemk/testing/fleet_fixtures.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// Each test hands hand-built reports straight to `apply_fold_reports` and looks at the contacts,
// the vault and the recorders. The registry task and the forgetting of the session file are
// replaced by recorders, so a run of either shows up as an entry or a count.
class OwnFleetFold : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    // The app is replaced here, so every seam has to be set after this line or it would be lost
    // with the old app. Services and storage share one vault, which the fixture can still read
    // when a test takes `storage` away.
    app = make_test_app(services_with_keys(clock, vault.vault));
    app->storage = vault.vault;
    app->live_session = test_roots();
    app->phonebook_seams.registry_task = [this](ui::IdentitySnapshot, Key handle, std::vector<Key> members) {
      registry_runs.emplace_back(handle, std::move(members));
    };
    app->session_file.forget = [this] { ++forgotten; };
  }
  Key ours() const { return app->services->device_keys()->ed25519_public_key(); }
  // Our own key is not added for the caller, so a test can leave it out to stand for a device that
  // has left the fleet. The closing `true` marks the chain as present; reports of a missing chain
  // or a failed fetch are built by hand.
  ui::FoldReport own(std::vector<Key> members, std::int64_t tip = 3) const {
    return ui::FoldReport{std::move(members), filled(0x03), tip, filled(0x0E), true};
  }
  // Adds the contact in memory only; a test that checks stored records must save it itself. The id
  // comes from the device key alone, which lets tests work out a sibling's record keys without the
  // contact.
  types::Contact& add_sibling(const Key& device, std::optional<Key> friendship = std::nullopt) {
    types::Contact s;
    s.sibling = true;
    s.pubkey = device;
    s.id = types::sibling_party_id(device);
    s.identity_key = s.id;
    s.identity_hash = filled(0x03);
    s.friendship_id = friendship;
    app->contacts.push_back(std::move(s));
    return app->contacts.back();
  }
  // A sibling without a device key shows up as an all-zero key instead of being passed over, so
  // one that wrongly survived a fold would break the comparison. The order is that of the
  // contacts.
  std::vector<Key> sibling_keys() const {
    std::vector<Key> out;
    for (const types::Contact& c : app->contacts) {
      if (c.sibling) out.push_back(c.pubkey.value_or(Key{}));
    }
    return out;
  }
  bool has(const yelb::EntryKey& key) { return vault.vault->get(key).value().has_value(); }
  std::int64_t tip() const { return app->services->network_tables().fleet_tip->load(); }

  yelb::MemoryVaultHandle vault;
  std::vector<std::pair<Key, std::vector<Key>>> registry_runs;
  int forgotten = 0;
};

// The Part's edge cases, one fold pass each from the same start: two sibling
// contacts (0xA1 with a friendship, 0xA2) and, where named, one without a key.
TEST_F(OwnFleetFold, SiblingsFollowTheFoldedMembers) {
  struct Case {
    const char* name;
    std::vector<Key> members;  // besides ours, which every report holds
    bool keyless_sibling;
    std::vector<Key> siblings_after;
  };
  const Key a1 = filled(0xA1), a2 = filled(0xA2), a3 = filled(0xA3);
  // In the second case the report holds our key, A1, A2 and A3: A1 and A2 stay in place, A3 is
  // appended, and our own key never becomes a sibling. In the last, A1 and A2 are both members, so
  // only the contact without a key goes.
  const std::vector<Case> cases = {
      {"only our key: every sibling goes", {}, false, {}},
      {"a new member becomes a sibling", {a1, a2, a3}, false, {a1, a2, a3}},
      {"a member gone takes its sibling", {a2}, false, {a2}},
      {"a sibling without a device key goes", {a1, a2}, true, {a1, a2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same two siblings, because the fold before it has changed the
    // contacts.
    app->contacts.clear();
    logging::clear_log();
    add_sibling(a1, filled(0xF1));
    add_sibling(a2);
    if (c.keyless_sibling) app->contacts.emplace_back().sibling = true;
    std::vector<Key> members = {ours()};
    members.insert(members.end(), c.members.begin(), c.members.end());
    ui::apply_fold_reports(*app, {own(members)});
    EXPECT_EQ(sibling_keys(), c.siblings_after);
  }
}

TEST_F(OwnFleetFold, AnAddedSiblingIsStoredAndARemovedOneTakesItsRecordsAlong) {
  // One sibling goes, one stays and one joins in a single report, so removal and addition are both
  // checked against the same stored list.
  const Key gone = filled(0xA1), kept = filled(0xA2), joined = filled(0xA3);
  const Key party = types::sibling_party_id(gone);
  add_sibling(gone, filled(0xF1));
  add_sibling(kept);
  ASSERT_TRUE(storage::save_contact(app->contacts[0], *vault.vault));
  ASSERT_TRUE(storage::save_contact(app->contacts[1], *vault.vault));
  // The removed sibling's records lie under two different ids: state and key pairs under its party
  // id, chains under its friendship id. A removal that used only one of them would leave records
  // behind. The bytes stored here are arbitrary, since only their presence is checked.
  ASSERT_TRUE(vault.vault->put(storage::entry_key("keypairs", party), base::Bytes{1}));
  ASSERT_TRUE(vault.vault->put(storage::entry_key(storage::entry_names::chains, filled(0xF1)), base::Bytes{2}));
  app->friendships.emplace_back(filled(0xF1), types::FriendshipChains{});
  // No sibling holds friendship F2, so it must outlast the removal that takes F1 away.
  app->friendships.emplace_back(filled(0xF2), types::FriendshipChains{});

  ui::apply_fold_reports(*app, {own({ours(), kept, joined})});

  EXPECT_EQ(sibling_keys(), (std::vector<Key>{kept, joined}));
  EXPECT_EQ(yelb::load_sibling_list(*vault.vault).value(), (std::vector<yelb::ListId>{kept, joined}));
  EXPECT_FALSE(has(storage::entry_key(storage::entry_names::state, party)));
  EXPECT_FALSE(has(storage::entry_key("keypairs", party)));
  EXPECT_FALSE(has(storage::entry_key(storage::entry_names::chains, filled(0xF1))));
  ASSERT_EQ(app->friendships.size(), 1u);
  EXPECT_EQ(app->friendships[0].first, filled(0xF2));
  // A new sibling is appended, so the last contact is the one the fold made.
  const types::Contact& added = app->contacts.back();
  EXPECT_EQ(added.id, types::sibling_party_id(joined));
  EXPECT_EQ(added.identity_hash, filled(0x03));
  EXPECT_EQ(added.trust_level, 3);
  EXPECT_TRUE(has(storage::entry_key(storage::entry_names::state, added.id)));
  EXPECT_EQ(lines_starting("SIBLING: reconciled +1").size(), 1u);
  EXPECT_EQ(lines_starting("SIBLING: reconciled -1").size(), 1u);
  EXPECT_EQ(lines_starting("ERA: heavy weave armed").size(), 1u);
}

TEST_F(OwnFleetFold, WithTheVaultClosedSiblingsChangeOnlyInMemory) {
  // Only the app loses its storage; the vault handle stays open, so the test can show that the
  // stored list still names A1 while the contacts have moved on to A2.
  app->storage.reset();
  add_sibling(filled(0xA1));
  ASSERT_TRUE(yelb::save_sibling_list(*vault.vault, {filled(0xA1)}));
  ui::apply_fold_reports(*app, {own({ours(), filled(0xA2)})});
  EXPECT_EQ(sibling_keys(), std::vector<Key>{filled(0xA2)});
  EXPECT_EQ(yelb::load_sibling_list(*vault.vault).value(), std::vector<yelb::ListId>{filled(0xA1)});
}

// A service that answers "no chain", or a chain without members, must not
// strip this device of its siblings nor complete a pending departure.
TEST_F(OwnFleetFold, AReportWithoutOurFleetRemovesNothingAndWipesNothing) {
  int wiped = 0;
  app->dispatch_seams.clean_device = [&](ui::QorvatApp&) { ++wiped; };
  add_sibling(filled(0xA1), filled(0xF1));
  ASSERT_TRUE(storage::save_contact(app->contacts[0], *vault.vault));
  // A pending departure with the wipe flag makes a misread report as costly as it can be: taking
  // either one for an approval would end the session and call the cleaning seam.
  app->own_departure.emplace().wipe_on_completion = true;
  // The first report says there is no chain; the second says the chain is present but lists
  // nobody. Our key is missing from both, so its absence alone must not count as a departure.
  ui::FoldReport absent{{}, filled(0x03), 0, {}, false};
  ui::FoldReport empty = own({});
  for (const ui::FoldReport& report : {absent, empty}) {
    ui::apply_fold_reports(*app, {report});
    EXPECT_EQ(sibling_keys(), std::vector<Key>{filled(0xA1)});
    EXPECT_TRUE(has(storage::entry_key(storage::entry_names::state, types::sibling_party_id(filled(0xA1)))));
    EXPECT_TRUE(app->own_departure);
    EXPECT_EQ(wiped, 0);
    EXPECT_TRUE(app->live_session);
    EXPECT_TRUE(registry_runs.empty()) << "an empty member list is never published";
  }
}

TEST_F(OwnFleetFold, ADepartureIsApprovedOnlyWhenOurKeyLeftAPresentChain) {
  add_sibling(filled(0xA1));
  add_sibling(filled(0xA2));
  app->own_departure.emplace();
  // Our key still in the fold: no approval, the removals run.
  ui::apply_fold_reports(*app, {own({ours(), filled(0xA1)})});
  EXPECT_TRUE(app->own_departure);
  EXPECT_EQ(sibling_keys(), std::vector<Key>{filled(0xA1)});

  // Our key gone: approved; that report's removals are skipped.
  ASSERT_TRUE(vault.vault->put_device(storage::kRebootCapsuleEntry, base::Bytes{9}));
  // The session, the identity seed, the session file and the reboot capsule must all go in this
  // one pass, since any of them left behind would keep part of the departed session.
  ui::apply_fold_reports(*app, {own({filled(0xA3)})});
  EXPECT_FALSE(app->own_departure);
  EXPECT_EQ(lines_starting("SECURITY: departure approved by a sibling").size(), 1u);
  // A1 is not in the report and would normally be removed, but it stays because approval skips the
  // removals. Additions still run, so A3 joins it.
  EXPECT_EQ(sibling_keys(), (std::vector<Key>{filled(0xA1), filled(0xA3)}));
  EXPECT_FALSE(app->live_session);
  EXPECT_FALSE(app->identity.user_identity_seed);
  EXPECT_EQ(forgotten, 1);
  EXPECT_FALSE(vault.vault->get_device(storage::kRebootCapsuleEntry).value())
      << "the reboot capsule would bring the departed session back";
  EXPECT_TRUE(app->screen.is(ui::ScreenTag::launch));
}

TEST_F(OwnFleetFold, AnApprovedDepartureWithTheWipeFlagCleansTheDevice) {
  int wiped = 0;
  // The seam only counts, so the test can see the wipe being asked for without any device being
  // cleaned.
  app->dispatch_seams.clean_device = [&](ui::QorvatApp&) { ++wiped; };
  app->own_departure.emplace().wipe_on_completion = true;
  ui::apply_fold_reports(*app, {own({filled(0xA3)})});
  EXPECT_EQ(wiped, 1);
  EXPECT_EQ(log_lines_starting("SECURITY: departure approved by a sibling \u2014 we are de-folded; wiping").size(), 1u);
}

TEST_F(OwnFleetFold, TheFleetTipOnlyGrowsAndTheRegistryFollowsAChangedMemberList) {
  const std::vector<Key> members = {ours(), filled(0xA1)};
  // Both reports go through one pass with the older tip last: 5 is taken, then 4 must not lower
  // it. Their member lists are equal, so only the first counts as a change.
  ui::apply_fold_reports(*app, {own(members, 5), own(members, 4)});
  EXPECT_EQ(tip(), 5);
  EXPECT_EQ(app->fleet_member_keys, members);
  ASSERT_EQ(registry_runs.size(), 1u) << "the second report with the same list starts no registry task";
  EXPECT_EQ(registry_runs[0], std::make_pair(filled(0x03), members));

  // Now the tip rises to 6 and the list shrinks to our key, so the registry task runs a second
  // time with the shorter list.
  ui::apply_fold_reports(*app, {own({ours()}, 6)});
  EXPECT_EQ(tip(), 6);
  ASSERT_EQ(registry_runs.size(), 2u);
  EXPECT_EQ(registry_runs[1].second, std::vector<Key>{ours()});
}

TEST_F(OwnFleetFold, AFailedFetchOnlyLeavesTheRefreshesInFlight) {
  add_sibling(filled(0xA1));
  // Two refreshes of the same identity are in flight, and one report may settle only one of them;
  // clearing by identity would drop both.
  app->folds_in_flight = {{filled(0x03), clock.monotonic_now()}, {filled(0x03), clock.monotonic_now()}};
  // A tip of -1 with no chain present stands for a fetch that failed. It must neither reach the
  // stored tip, which stays 0, nor remove the sibling.
  ui::apply_fold_reports(*app, {ui::FoldReport{{}, filled(0x03), -1, {}, false}});
  EXPECT_EQ(app->folds_in_flight.size(), 1u);
  EXPECT_EQ(sibling_keys(), std::vector<Key>{filled(0xA1)});
  EXPECT_EQ(tip(), 0);
}

TEST_F(SiblingApps, AThirdDeviceJoinsBothAsASiblingAndLeavesBothWithItsRecords) {
  const Key a = signer_of(0x3C).ed25519_public_key(), b_key = signer_of(0x3D).ed25519_public_key(),
            c = signer_of(0x3E).ed25519_public_key();
  // The expectations below take seed 3C for the first app's own device, so a fixture with another
  // key stops the test here.
  ASSERT_EQ(app->services->device_keys()->ed25519_public_key(), a);
  chain_of({0x3C, 0x3D});
  refresh_both();
  // Each app lists the other device and never itself, so the same chain gives two different
  // sibling lists.
  EXPECT_EQ(siblings(*app), std::vector<Key>{b_key});
  EXPECT_EQ(siblings(*b), std::vector<Key>{a});

  chain_of({0x3C, 0x3D, 0x3E});
  refresh_both();
  EXPECT_EQ(siblings(*app), (std::vector<Key>{b_key, c}));
  EXPECT_EQ(siblings(*b), (std::vector<Key>{a, c}));
  EXPECT_TRUE(stored(a_vault, c));
  EXPECT_TRUE(stored(b_vault, c));
  EXPECT_EQ(yelb::load_sibling_list(*b_vault.vault).value(), (std::vector<yelb::ListId>{a, c}));

  // The third device leaves by its own signed removal.
  std::vector<zemk::FleetOp> chain = service.fleet_chain(hp).value();
  const zemk::DeviceSigner third = signer_of(0x3E);
  // The removal is signed by the device it removes and carries the hash of the chain's last
  // operation, so it has to be built on the chain just fetched and appended at its end.
  chain.push_back(zemk::sign_fleet_op(third, hp, zemk::fleet_op_hash(chain.back()), zemk::FleetOpKind::remove, c,
                                      qxd::OrvenTime::now(clock), c, zemk::Key32{}, std::nullopt, std::nullopt,
                                      std::nullopt, 1));
  service.store_fleet_chain(hp, chain);
  refresh_both();
  EXPECT_EQ(siblings(*app), std::vector<Key>{b_key});
  EXPECT_EQ(siblings(*b), std::vector<Key>{a});
  EXPECT_FALSE(stored(a_vault, c));
  EXPECT_FALSE(stored(b_vault, c));
  // The stored list must shrink along with the contacts and the record, or it would still name the
  // device that left.
  EXPECT_EQ(yelb::load_sibling_list(*b_vault.vault).value(), std::vector<yelb::ListId>{a});
}

}  // namespace
}  // namespace qorvat::testing
