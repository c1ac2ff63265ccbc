// An attestation's success: what it installs and starts from the Launch screen,
// what it only merges on a running session, and how it treats armed fleet
// operations, booted rows and a vault bound to someone else.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/encoding.hpp"
#include "launch_fixture.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/zemk/phonebook_client/binding_party.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/launch/attestation.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/app/lifecycle/session_restore.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Hands a finished attestation to on_query_result and checks what the app holds and starts
// afterwards. fresh_app() replaces the session file and the fleet refresh with harmless recorders,
// payload() gives the smallest load, and a test adds to that load or prepares the app and the
// vault before attest(). The started work is read by name through count(), the log through
// lines_starting().
class Attestation : public LaunchFlow {
 protected:
  void fresh_app() override {
    LaunchFlow::fresh_app();
    // Opening yields no roots and saving succeeds without storing, so no session passes from one
    // test to the next through the file.
    app->session_file = {[] { return std::optional<SessionRoots>(); },
                         [](const SessionRoots&) { return std::expected<void, std::string>(); }, [] {}};
    app->fleet_refresh = [this](std::vector<network::Key32> hashes) {
      refreshed.push_back(hashes);
    };
    // An app built anew within a test starts with an empty record.
    refreshed.clear();
    // Fills the handle box, so that the empty box in the first test shows that the attestation
    // cleared it.
    type("alice");
  }

  // The seed filled(0x01) ends up in the session's first two parts and kHash in the third. Tests
  // that bind the vault beforehand use filled(0x01) as well; another value would make it a
  // stranger's vault.
  network::AttestedLoad payload() const {
    network::AttestedLoad load;
    load.handle_proof = kHash;
    load.party_seed = filled(0x01);
    return load;
  }
  // Takes the load by value, so a test can attest the same load twice.
  void attest(network::AttestedLoad load) {
    on_query_result(*app, network::Attested{std::make_shared<const network::AttestedLoad>(std::move(load))});
  }
  // The id follows from the key, the hash does not: contact(0x11, 0x21) gets an id of 0x51 bytes.
  // Tests can therefore give two contacts different keys and the same hash. The cast is needed
  // because the sum is an int.
  static types::Contact contact(std::uint8_t key, std::uint8_t hash, bool sibling = false) {
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(key + 0x40));
    c.identity_key = filled(key);
    c.identity_hash = filled(hash);
    c.sibling = sibling;
    c.clutch_state = types::ClutchState::Complete;
    return c;
  }

  static constexpr std::uint8_t kHashByte = 0x03;
  const network::Key32 kHash = filled(kHashByte);
  // One entry for each call of fleet_refresh, holding the hashes of that call.
  std::vector<std::vector<network::Key32>> refreshed;
};

TEST_F(Attestation, FromLaunchItInstallsTheIdentityStartsTheFleetWorkAndShowsReady) {
  scripted_worker();
  // The screen decides the path: from Launch the result installs the identity and moves on to
  // Ready, while a test that sets Ready first gets a merge.
  show_launch(*app, LaunchStatus::Attesting);
  attest(payload());

  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  EXPECT_EQ(box_text(), "");
  ASSERT_TRUE(app->live_session);
  // The payload carries a single seed, and parts 0 and 1 are both filled from it.
  EXPECT_EQ(app->live_session->parts[0], base::Secret<32>(filled(0x01)));
  EXPECT_EQ(app->live_session->parts[1], base::Secret<32>(filled(0x01)));
  EXPECT_EQ(app->live_session->parts[2], base::Secret<32>(kHash));
  EXPECT_EQ(app->lookup.query->handle_proof(), std::optional<network::Key32>(kHash));
  EXPECT_EQ(types::party_id(app->identity, false),
            std::optional<types::Id32>(primitives::Ed25519KeyPair::from_seed(filled(0x01)).public_key()))
      << "our party id toward friends is known at once";

  // The marker the probe checks: 1, then the handle hash's binding proof.
  auto marker = h.vault->get_device("binding/party");
  // The outer check is for a read that worked, the inner one for an entry that exists.
  ASSERT_TRUE(marker && *marker);
  // One version byte and the 32 bytes of the proof, 33 in all.
  base::Bytes expected{1};
  const base::Secret<32> proof = primitives::blake3_derive_key("qorvat.device_binding.proof.v1", kHash);
  expected.insert(expected.end(), proof.span().begin(), proof.span().end());
  EXPECT_EQ(**marker, expected);

  // Compares handles: the app uses the very vault of the fixture, not a second one with equal
  // content.
  EXPECT_EQ(app->storage, h.vault);
  EXPECT_EQ(app->services->store_for_identity(), h.vault) << "the identity's readers are handed the bound vault";
  EXPECT_FALSE(app->storage_degraded);
  EXPECT_TRUE(app->fleet_events);
  EXPECT_EQ(count("subscription"), 1u);
  EXPECT_EQ(count("fleet push"), 1u);
  for (const char* work : {"avatar sync", "declare", "fleet fetch", "key sync"}) EXPECT_EQ(count(work), 1u) << work;
  EXPECT_TRUE(app->roster_pull_due);
  EXPECT_EQ(app->roster_pull_attempts, 8);
  EXPECT_EQ(refreshed, std::vector<std::vector<network::Key32>>{{kHash}});
  EXPECT_EQ(lines_starting("attestation success: pubkey = ").size(), 1u);
  EXPECT_EQ(lines_starting("FLEET: event subscription started").size(), 1u);

  deattest(*app);
  EXPECT_EQ(app->services->store_for_identity(), nullptr) << "nobody is signed in after a lock";
}

TEST_F(Attestation, OnReadyItOnlyMergesAndASecondResultSubscribesNoMore) {
  app->screen = Screen::ready();
  network::AttestedLoad load = payload();
  load.contacts = {contact(0x11, 0x21)};
  conversation::Conversation conv;
  conv.token = filled(0x61);
  load.conversations = {conv};
  load.friendships.emplace_back(filled(0x71), types::FriendshipChains{});
  attest(load);
  // The same contact, conversation and chain come again, so the totals stay at 1 and the second
  // result logs no merge. The three lines expected below all stem from the first.
  attest(load);

  EXPECT_TRUE(app->screen.is(ScreenTag::ready));
  // The push goes with the step from Launch, where the first test counts one.
  EXPECT_EQ(count("fleet push"), 0u);
  EXPECT_EQ(count("subscription"), 1u);
  EXPECT_EQ(app->contacts.size(), 1u);
  EXPECT_EQ(app->conversations.size(), 1u);
  EXPECT_EQ(app->friendships.size(), 1u);
  EXPECT_EQ(lines_starting("UI: merged "),
            (std::vector<std::string>{"UI: merged 1 new contact(s) from ZEMK (total: 1)",
                                      "UI: merged 1 friendship chain(s) from disk (total: 1)",
                                      "UI: merged 1 conversation(s) from disk (total: 1)"}));
}

TEST_F(Attestation, MergesKeepTheFirstOfEachKeyAndLookOnlyAtFriendsForHandles) {
  app->screen = Screen::ready();
  app->contacts = {contact(0x11, 0x21), contact(0x12, 0x22, true)};
  app->molecules = {groups::MoleculeRoster{filled(0x81), {}}};
  app->bond_offers = {groups::BondOffer{filled(0x91)}};
  network::AttestedLoad load = payload();
  load.contacts = {contact(0x13, 0x21),          // a friend's hash already held
                   contact(0x14, 0x22),          // only a sibling has it: added
                   contact(0x15, 0x23),          // new
                   contact(0x16, 0x23)};         // same hash as the one before: dropped
  // Has the id of the held group but also a title. The held group has none, so a title after the
  // merge would reveal a replacement.
  groups::MoleculeRoster loaded_again{filled(0x81)};
  loaded_again.records.title = groups::TitleRecord{.t_title = "loaded"};
  load.molecules = {{loaded_again, {}}, {groups::MoleculeRoster{filled(0x82)}, {}}};
  groups::RosterRecords offered;
  offered.title = groups::TitleRecord{.t_title = "offered"};
  // The first offer repeats the held id 0x91 with a title added, the second is new.
  load.bond_offers = {groups::BondOffer{filled(0x91), offered}, groups::BondOffer{filled(0x92)}};
  attest(load);

  std::vector<network::Key32> keys;
  for (const auto& c : app->contacts) keys.push_back(c.identity_key);
  // The held contacts keep their places and the added ones follow in the payload's order. Keys are
  // compared because 0x11 and 0x13 share a hash, and the key tells which of them stayed.
  EXPECT_EQ(keys, (std::vector<network::Key32>{filled(0x11), filled(0x12), filled(0x14), filled(0x15)}));
  ASSERT_EQ(app->molecules.size(), 2u);
  EXPECT_FALSE(app->molecules[0].records.title) << "the held group stays";
  // The test prepared no local row for the held group, yet there are two now: the list ends up as
  // long as molecules.
  EXPECT_EQ(app->molecule_locals.size(), 2u);
  ASSERT_EQ(app->bond_offers.size(), 2u);
  EXPECT_FALSE(app->bond_offers[0].snapshot.title) << "the held offer stays";
}

TEST_F(Attestation, ABootedRowReplacesTheLedgersOnlyWhenNewer) {
  app->screen = Screen::ready();
  app->booted_contacts = {{filled(0x01), filled(0xA1), 100}, {filled(0x02), filled(0xA2), 100}};
  network::AttestedLoad load = payload();
  // Rows are matched by their second field and compared by the number. For 0xA1 the held 100 is
  // not below the loaded 100, so 0x01 stays; for 0xA2 101 beats 100 and 0x0E takes over; 0xA3 is
  // not held, so its row is added even with -5.
  load.booted = {{filled(0x0F), filled(0xA1), 100}, {filled(0x0E), filled(0xA2), 101}, {filled(0x0D), filled(0xA3), -5}};
  attest(load);
  EXPECT_EQ(app->booted_contacts,
            (std::vector<storage::BootedRow>{{filled(0x01), filled(0xA1), 100},
                                             {filled(0x0E), filled(0xA2), 101},
                                             {filled(0x0D), filled(0xA3), -5}}));
}

TEST_F(Attestation, AnArmedLockOutOfAnotherIdentityIsDiscarded) {
  app->storage = h.vault;
  ASSERT_TRUE(h.vault->set_identity(filled(0x01)));
  // The second field is the identity the operation was armed for. 0x99 differs from kHash, so the
  // operation is dropped without a marker, a notice or a push; otherwise one person's lock would
  // hit another's fleet.
  app->armed_lockout = ArmedDeviceOp{filled(0xD1), filled(0x99), "laptop"};
  attest(payload());
  EXPECT_FALSE(app->armed_lockout);
  EXPECT_TRUE(locked_device_keys(*app).empty());
  EXPECT_FALSE(app->status_notice);
  // The started work names a device by its fill byte in decimal: 0xD1 is 209, and 0xD2 is 210.
  EXPECT_EQ(count("lock 209"), 0u);
  EXPECT_EQ(lines_starting("FLEET: armed lock-out of laptop DISCARDED").size(), 1u);
}

TEST_F(Attestation, ArmedOperationsOfTheAttestedIdentityAreCarriedOut) {
  app->storage = h.vault;
  ASSERT_TRUE(h.vault->set_identity(filled(0x01)));
  // The phone starts out locked, so the armed unlock has a marker to turn around. The setting's
  // name is the prefix followed by the device key in hex.
  ASSERT_TRUE(set_setting(*app, std::string(kFleetLockPrefix) + base::to_hex(filled(0xD2)),
                          qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(32, 0xD2))));
  app->armed_lockout = ArmedDeviceOp{filled(0xD1), kHash, "laptop"};
  app->armed_unlock = ArmedDeviceOp{filled(0xD2), kHash, "phone"};
  attest(payload());
  EXPECT_FALSE(app->armed_lockout);
  EXPECT_FALSE(app->armed_unlock);
  // The laptop is newly locked, while the phone has left this list and stands among the unlock
  // markers instead.
  EXPECT_EQ(locked_device_keys(*app), std::vector<network::Key32>{filled(0xD1)});
  EXPECT_EQ(fleet_unlock_marker_ids(*app), std::vector<network::Key32>{filled(0xD2)});
  // There is room for one notice, and the one left standing is the unlock's.
  EXPECT_EQ(app->status_notice, std::optional<std::string>("phone reinstated \u2014 it can rejoin the fleet on its next attest."));
  // Each push at its own step, then the re-drives of every marker.
  EXPECT_EQ(count("lock 209"), 2u);
  EXPECT_EQ(count("unlock 210"), 2u);
  EXPECT_EQ(count("settle"), 1u);
  EXPECT_EQ(lines_starting("FLEET: laptop locked out").size(), 1u);
  EXPECT_EQ(lines_starting("FLEET: phone unlock confirmed").size(), 1u);
}

TEST_F(Attestation, WithoutTheSettingsNothingIsReDriven) {
  // Markers stored in the vault, the store itself not loaded.
  ASSERT_TRUE(h.vault->set_identity(filled(0x01)));
  app->storage = h.vault;
  for (std::uint8_t d : {0xD1, 0xD2}) {
    // The value tells the two markers apart: the key's bytes stand for a lock, u0(false) for an
    // unlock.
    ASSERT_TRUE(set_setting(*app, std::string(kFleetLockPrefix) + base::to_hex(filled(d)),
                            d == 0xD1 ? qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(32, d)) : qxd::QxdType::u0(false)));
  }
  // Dropped only after set_setting has written both markers through to the vault. The attestation
  // then brings the storage back but not the settings, which is the state under test.
  app->settings.reset();
  app->storage.reset();
  attest(payload());
  ASSERT_TRUE(app->storage);
  EXPECT_FALSE(app->settings);
  // Compares beginnings, since the device's number follows the word.
  for (const std::string& s : started) EXPECT_FALSE(s.starts_with("lock") || s.starts_with("unlock")) << s;
}

TEST_F(Attestation, AVaultBoundToAnotherIdentityLeavesTheStorageDegradedAndStartsNoSiblingWork) {
  // The payload's seed is filled(0x01), so the vault counts as someone else's. It is not
  // installed, and neither the sibling load nor the fleet refresh runs.
  ASSERT_TRUE(h.vault->set_identity(filled(0x77)));
  attest(payload());
  EXPECT_TRUE(app->storage_degraded);
  EXPECT_FALSE(app->storage);
  EXPECT_TRUE(refreshed.empty());
  EXPECT_TRUE(lines_starting("SIBLING:").empty());
  const auto failed = lines_starting("STORAGE: init failed: ");
  ASSERT_EQ(failed.size(), 1u);
  // Looks for the telling words only, so the rest of the message may change.
  EXPECT_NE(failed[0].find("different identity"), std::string::npos) << failed[0];
}

TEST_F(Attestation, SiblingsLoadFromTheVaultOnlyWhenNoneAreHeld) {
  ASSERT_TRUE(h.vault->set_identity(filled(0x01)));
  types::Contact laptop;
  laptop.sibling = true;
  laptop.pubkey = filled(0xD1);
  // A sibling's id is derived from its device key, and identity_key repeats that id. The handle
  // hash is our own, since both devices belong to one identity.
  laptop.id = types::sibling_party_id(filled(0xD1));
  laptop.identity_key = laptop.id;
  laptop.identity_hash = kHash;
  // Saved to the vault and not put in app->contacts, so the attestation has to load it from there.
  ASSERT_TRUE(storage::save_contact(laptop, *h.vault));

  attest(payload());
  EXPECT_EQ(lines_starting("SIBLING: loaded "),
            std::vector<std::string>{"SIBLING: loaded 1 sibling(s) from local vault on attest"});
  ASSERT_EQ(app->contacts.size(), 1u);
  EXPECT_TRUE(app->contacts[0].sibling);

  attest(payload());
  EXPECT_EQ(lines_starting("SIBLING: loaded ").size(), 1u) << "a sibling is held now";
  EXPECT_EQ(refreshed.size(), 2u) << "the refresh runs either way";
}

TEST_F(Attestation, TheDegradedFlagAndThePeerCountComeFromThePayload) {
  network::AttestedLoad load = payload();
  // With the same vault the first test ends without the degraded flag, so here it comes from the
  // payload.
  load.vault_flag = true;
  load.identities_known = 7;
  load.observed = network::SocketAddr::v4({203, 0, 113, 5}, 4383);
  attest(load);
  EXPECT_TRUE(app->storage_degraded);
  EXPECT_EQ(app->attested_peer_count, 7u);
  EXPECT_EQ(app->reflexive_address, load.observed);
  EXPECT_EQ(lines_starting("TRAVERSE: reflexive address seeded").size(), 1u);
}

}  // namespace
}  // namespace qorvat::ui
