// The fleet's lock markers applied whole: the locked set, a self-lock that
// leaves nothing to attest with at the next start, lock-outs renewing every
// friendship once, unlocks, and the unlock acknowledgements of every member.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/storage/reboot_capsule.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/eras/heavy_weave_batch.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// The value of a live lock marker: the locked device's own key. An unlock is written under the
// same setting as u0(false).
qxd::QxdType holding(const Key& k) { return qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(k.begin(), k.end())); }

// Runs the lock rules on a signed-in app with an in-memory vault, so that what a self-lock removes
// can be checked in real storage.
class FleetLockState : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(vault.vault->set_identity(filled(0x02)));
    // Replaces the app the base class made, so the session, settings and hooks below have to be
    // set after this line.
    app = make_test_app(services_with_keys(clock, vault.vault));
    app->storage = vault.vault;
    app->live_session = test_roots();
    // Counts requests to forget the session file; no file is touched.
    app->session_file.forget = [this] { ++forgotten; };
    app->settings.emplace(ours());
    app->reassign_ceremony_owner = [this](ui::AppState&, std::string_view reason) {
      owner_moves.emplace_back(reason);
    };
  }
  Key ours() const { return app->services->device_keys()->ed25519_public_key(); }
  // All markers are written at 1, so a tombstone at 2 is the later write.
  void mark(const std::string& key, qxd::QxdType value) { app->settings->set(key, std::move(value), 1); }
  // The reference points into app->contacts and may dangle once another contact is added, which is
  // why the tests go by index. The order of these calls fixes the indexes.
  types::Contact& sibling(const Key& device) {
    types::Contact& s = app->contacts.emplace_back();
    s.sibling = true;
    s.pubkey = device;
    s.id = types::sibling_party_id(device);
    return s;
  }
  // The friendship id is the contact's fill byte plus one, so 0x10 gets 0x11; keep the bytes of
  // two friends more than one apart. A weave_due of 0 means no weave is due.
  types::Contact& friend_at(std::uint8_t n, std::uint64_t weave_due = 0) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(n);
    c.consent = true;
    c.friendship_id = filled(static_cast<std::uint8_t>(n + 1));
    c.era_weave_due = weave_due;
    return c;
  }

  yelb::MemoryVaultHandle vault;
  int forgotten = 0;
  std::vector<std::string> owner_moves;
};

// Four markers with one flaw at most: a is sound, b's setting name is one digit short, c holds an
// unlock, d was deleted. Only a may count as locked, and only c as unlocked.
TEST_F(FleetLockState, TheLockedSetHoldsOnlyWellFormedLiveMarkersWithAKey) {
  const Key a = filled(0xA1), b = filled(0xB2), c = filled(0xC3), d = filled(0xD4);
  mark(ui::settings_key::fleet_locked(a), holding(a));
  mark("fleet.locked." + std::string(63, 'b'), holding(b));  // not 64 digits
  mark(ui::settings_key::fleet_locked(c), qxd::QxdType::u0(false));  // unlocked
  mark(ui::settings_key::fleet_locked(d), holding(d));
  ASSERT_TRUE(app->settings->tombstone(ui::settings_key::fleet_locked(d), 2));
  EXPECT_EQ(ui::locked_device_keys(*app), std::vector<Key>{a});
  EXPECT_EQ(ui::fleet_unlock_marker_ids(*app), std::vector<Key>{c});
}

// The locked device must not attest again unattended at its next start.
TEST_F(FleetLockState, ASelfLockRemovesTheSessionFileAndTheRebootCapsule) {
  // Stored beforehand so that its absence afterwards shows it was removed.
  ASSERT_TRUE(vault.vault->put_device(storage::kRebootCapsuleEntry, base::Bytes(144, 7)));
  app->pair_words_box.emplace(app->hit_ids.next());
  sibling(filled(0xA1));
  mark(ui::settings_key::fleet_locked(ours()), holding(ours()));
  // A sibling is locked in the same pass to show that our own lock comes first: its contact must
  // stay unmarked.
  mark(ui::settings_key::fleet_locked(filled(0xA1)), holding(filled(0xA1)));

  EXPECT_TRUE(ui::apply_fleet_lock_state(*app));
  EXPECT_EQ(forgotten, 1);
  EXPECT_FALSE(vault.vault->get_device(storage::kRebootCapsuleEntry).value());
  EXPECT_FALSE(app->live_session);
  EXPECT_TRUE(app->screen.is_launch(ui::LaunchStatus::Idle));
  ASSERT_TRUE(app->attest_box());
  EXPECT_EQ(app->focus, app->attest_box()->hit_id());
  EXPECT_FALSE(app->contacts[0].locked_out) << "nothing else runs";
  // The ceremony owner is still moved, once, even though the pass stops early for the rest.
  EXPECT_EQ(owner_moves, std::vector<std::string>{"locked set"});
}

TEST_F(FleetLockState, LockOutsRenewEveryFriendshipOnceAndAnUnlockTrustsAgain) {
  sibling(filled(0xA1));
  sibling(filled(0xA2));
  friend_at(0x10);
  // This friend already has a weave due at the target epoch, so the log must count one friendship
  // and not two.
  friend_at(0x20, 1);  // already due at epoch 1
  mark(ui::settings_key::fleet_locked(filled(0xA1)), holding(filled(0xA1)));
  mark(ui::settings_key::fleet_locked(filled(0xA2)), holding(filled(0xA2)));

  EXPECT_TRUE(ui::apply_fleet_lock_state(*app));
  EXPECT_TRUE(app->contacts[0].locked_out);
  EXPECT_TRUE(app->contacts[1].locked_out);
  EXPECT_EQ(app->contacts[2].era_weave_due, 1u);
  // Two devices are locked in one pass, but the batch is armed once, not once per device.
  EXPECT_EQ(lines_starting("ERA: heavy weave armed"),
            std::vector<std::string>{
                "ERA: heavy weave armed for 1 friendship(s) at epoch \u2265 1 \u2014 a device was revoked"});
  EXPECT_EQ(lines_starting("FLEET: a1a1a1a1 is LOCKED OUT").size(), 1u);

  // Applying the same markers again must report no change and arm nothing, so the state can be
  // applied repeatedly.
  EXPECT_FALSE(ui::apply_fleet_lock_state(*app)) << "nothing left to change";
  EXPECT_EQ(lines_starting("ERA: heavy weave armed").size(), 1u);

  // Overwrites the lock marker with an unlock under the same setting. The other sibling's lock has
  // to survive it.
  mark(ui::settings_key::fleet_locked(filled(0xA2)), qxd::QxdType::u0(false));
  EXPECT_TRUE(ui::apply_fleet_lock_state(*app));
  EXPECT_FALSE(app->contacts[1].locked_out);
  EXPECT_TRUE(app->contacts[0].locked_out);
  EXPECT_EQ(lines_starting("FLEET: a2a2a2a2 is UNLOCKED \u2014 the fleet trusts it again").size(), 1u);
}

// Markers can be cleared when every member but the unlocked device has acknowledged. The fleet is
// ours, a and b, b is the one unlocked, so two acknowledgements are needed.
TEST_F(FleetLockState, AnUnlockAcknowledgedByEveryOtherMemberLeavesNoMarkers) {
  const Key a = filled(0xA1), b = filled(0xB2);
  app->fleet_member_keys = {ours(), a, b};
  mark(ui::settings_key::fleet_locked(b), qxd::QxdType::u0(false));
  mark(ui::settings_key::fleet_unlockack(b, ours()), qxd::QxdType::u0(true));

  // One of two acknowledgements is present, so everything must stay in place.
  ui::apply_fleet_lock_state(*app);
  EXPECT_TRUE(app->settings->get(ui::settings_key::fleet_unlockack(b, ours()))) << "a's acknowledgement is missing";
  EXPECT_TRUE(lines_starting("FLEET: unlock of").empty());

  mark(ui::settings_key::fleet_unlockack(b, a), qxd::QxdType::u0(true));
  EXPECT_TRUE(ui::apply_fleet_lock_state(*app));
  EXPECT_EQ(lines_starting("FLEET: unlock of"),
            std::vector<std::string>{"FLEET: unlock of b2b2b2b2 acknowledged by all 2 member(s) \u2014 markers cleared"});
  // The acknowledgements go together with the unlock marker, which leaves the last call below with
  // nothing to change.
  EXPECT_FALSE(app->settings->get(ui::settings_key::fleet_unlockack(b, ours())));
  EXPECT_FALSE(app->settings->get(ui::settings_key::fleet_unlockack(b, a)));
  EXPECT_FALSE(app->settings->get(ui::settings_key::fleet_locked(b)));
  EXPECT_TRUE(ui::fleet_unlock_marker_ids(*app).empty());
  EXPECT_FALSE(ui::apply_fleet_lock_state(*app));
}

// With no known epoch the target is 1. A due epoch is raised to the target but not lowered: 0
// becomes 1, 1 stays 1 and 3 stays 3. Only the raised one counts in the log line, and the sibling
// is not counted.
TEST_F(FleetLockState, WithoutAKnownEpochABatchTargetsEpochOne) {
  friend_at(0x10);
  friend_at(0x20, 1);
  friend_at(0x30, 3);
  sibling(filled(0xA1));
  ui::arm_heavy_weave_batch(*app, "test");
  EXPECT_EQ(app->contacts[0].era_weave_due, 1u);
  EXPECT_EQ(app->contacts[1].era_weave_due, 1u);
  EXPECT_EQ(app->contacts[2].era_weave_due, 3u);
  EXPECT_EQ(lines_starting("ERA: heavy weave armed for 1 friendship(s) at epoch \u2265 1 \u2014 test").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
