// Which fleet device drives each friend's ceremony: the liveness rule, and the
// re-check that moves friends off devices that are no longer live.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "base/encoding.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/ceremony/ceremony_owner.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

// Ties two layers together: a plain liveness verdict for one device, and the owner re-check that
// acts on it. The first test feeds bare inputs to is_live_fleet_device. The fixture then offers an
// app with a friend and a sibling; its tests set presence, lock and owner fields, run
// reassign_ceremony_owner and read the outcome from the contact, the push counter, the vault and
// the log. Log lines are matched by prefix and counted, so a scenario needs a new fixture or a
// cleared log.
TEST(LiveFleetDevice, FirstRuleThatAppliesDecides) {
  const Id32 ours = filled(0x50), sib = filled(0x30), other = filled(0x70);
  struct Case {
    const char* name;
    Id32 device;
    ui::FleetLiveness fleet;
    bool live;
  };
  // The last two differ in the third flag alone: both are not online, yet the table expects the
  // unheard one to be live and the heard one not.
  const types::SiblingDevice online{true, sib, true}, offline{false, sib, true}, unheard{false, sib, false};
  // Several rows set two rules against each other to fix their order. The same online sibling is
  // live with no fold, but not when it is locked, locked out, or absent from a fold of {ours,
  // other}.
  const std::vector<Case> cases = {
      {"our own device", ours, {}, true},
      {"ours, but locked", ours, {.locked = {ours}}, false},
      {"an online sibling in the locked set", sib, {.locked = {sib}, .siblings = {online}}, false},
      {"an online sibling locked out", sib, {.siblings = {online}, .locked_out = {sib}}, false},
      {"an online sibling", sib, {.siblings = {online}}, true},
      {"a sibling heard offline", sib, {.siblings = {offline}}, false},
      {"a sibling never heard", sib, {.siblings = {unheard}}, true},
      {"no fold and not a sibling", other, {.siblings = {online}}, false},
      {"a fold member that is no sibling", other, {.fold_members = {ours, other}}, true},
      {"an online sibling outside the fold", sib, {.siblings = {online}, .fold_members = {ours, other}}, false},
      {"a fold member heard offline", sib, {.siblings = {offline}, .fold_members = {sib}}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(ui::is_live_fleet_device(k.device, ours, k.fleet), k.live);
  }
}

class CeremonyOwner : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // Counts pushes instead of sending them.
    app->fleet_seams.fleet_push = [this](ui::AppState&) { ++pushes; };
    app->storage = h.vault;
    ours = app->services->device_keys()->ed25519_public_key();
    // The tests use keys of all 0x00 and all 0xFF for siblings. With ours equal to neither, it
    // sorts strictly between them, so a 0x00 sibling is below us and a 0xFF one above.
    ASSERT_NE(ours, filled(0x00));
    ASSERT_NE(ours, filled(0xFF));
  }
  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  types::Contact& sibling() { return app->contacts[kSibling]; }
  // A second sibling device, listed after the first.
  types::Contact& add_sibling(const Id32& key, bool online) {
    // Starts as a copy so that whatever marks the first contact as a sibling carries over; the
    // fields that decide liveness are then set explicitly.
    types::Contact s = sibling();
    s.id = filled(0xA3);
    s.pubkey = key;
    s.online = online;
    s.presence_heard = true;
    s.locked_out = false;
    // push_back may reallocate the list, so references taken earlier from friend_contact() or
    // sibling() must not be used after this.
    app->contacts.push_back(s);
    return app->contacts.back();
  }
  // The presence of keypairs is what the tests later read to tell a kept round from a discarded
  // one.
  void open_round(types::Contact& c) {
    c.round.keypairs.emplace();
    c.round.offer_sent = true;
    c.round.ceremony_id = filled(0xCE);
  }
  // Waits for queued contact saves first, since an early read could miss the entry. The result
  // needs both a read that succeeded and an entry that exists.
  bool saved(const types::Contact& c) {
    if (app->contacts_save) app->contacts_save->wait_idle();
    auto got = h.vault->get(storage::entry_key("state", c.identity_key));
    return got && *got;
  }

  int pushes = 0;
  Id32 ours{};
};

TEST_F(CeremonyOwner, WithNoSiblingsEveryOwnerlessFriendIsTakenOverHere) {
  // The sibling is the last contact; without it this device is the one candidate left.
  app->contacts.pop_back();
  // Moves time on, so a roster_updated equal to now must have been stamped by the run and not by
  // the set-up.
  clock.advance(std::chrono::seconds(5));
  // Raised beforehand so that the check below shows the takeover clearing it.
  friend_contact().owner_woven = true;
  ui::reassign_ceremony_owner(*app, "fold adopt");
  EXPECT_EQ(friend_contact().ceremony_owner, ours);
  EXPECT_FALSE(friend_contact().owner_woven);
  EXPECT_EQ(friend_contact().roster_updated, qxd::OrvenTime::now(clock));
  EXPECT_TRUE(saved(friend_contact()));
  EXPECT_EQ(pushes, 1);
  EXPECT_EQ(log_lines_starting("CLUTCH \u00a74.2: taking the ball for deadbeef \u2014 its claimant none is not live").size(), 1u);
  const std::string hex = base::to_hex(base::ByteView(ours).first(4));
  EXPECT_EQ(log_lines_starting("ERA: ceremony owner moved for 1 friendship(s) (fold adopt) \u2014 fallback " + hex +
                               " (this device), 1 taken over here, 0 parked round(s) discarded")
                .size(),
            1u);
}

TEST_F(CeremonyOwner, OwnersMoveOffDevicesThatAreNotLive) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Empty means this device, whose key the table does not spell out; value_or(ours) fills it in
    // after the run.
    std::optional<Id32> owner;  // after the run
    bool round_kept;
    std::size_t discarded;
  };
  // The first sibling (0xFF) owns the friend; a second sibling (0x00) sorts below us.
  const std::vector<Case> cases = {
      {"owner heard offline, only we are live: taken over, our round stays",
       [this] {
         // Both fields matter: not being online counts against a sibling once its presence has
         // been heard.
         sibling().presence_heard = true;
         sibling().online = false;
       },
       std::nullopt, true, 0},
      {"owner locked out while online: the lower live sibling takes it, our open round goes",
       [this] {
         // The owner stays online, so the lock-out alone disqualifies it. Both 0x00 and our key
         // are then live, and the lower one wins.
         sibling().locked_out = true;
         add_sibling(filled(0x00), true);
       },
       filled(0x00), false, 1},
      {"a complete friendship keeps its round when it moves",
       [this] {
         sibling().presence_heard = true;
         sibling().online = false;
         add_sibling(filled(0x00), true);
         // The owner moves to 0x00 as in the row before, but the Complete state keeps the keypairs
         // and the discard count stays 0 instead of 1.
         friend_contact().clutch_state = types::ClutchState::Complete;
       },
       filled(0x00), true, 0},
      // Last: the fleet's lock marker stays in the settings.
      {"owner locked by the fleet while online: the lower live sibling takes it, our open round goes",
       [this] {
         // The marker is named by the prefix plus the 64 hex digits of the locked key. No contact
         // field changes for the owner here, so the setting alone has to disqualify it.
         ASSERT_TRUE(ui::set_setting(*app, std::string(ui::kFleetLockPrefix) + base::to_hex(filled(0xFF)),
                                     qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(32, 0xFF))));
         add_sibling(filled(0x00), true);
       },
       filled(0x00), false, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A case needs contacts without the extra sibling, lock-out or Complete state that an earlier
    // case left behind.
    add_contacts();
    sibling().pubkey = filled(0xFF);
    sibling().online = true;
    friend_contact().ceremony_owner = filled(0xFF);
    open_round(friend_contact());
    pushes = 0;
    logging::clear_log();
    k.arrange();
    ui::reassign_ceremony_owner(*app, "presence verdict");
    const Id32 want = k.owner.value_or(ours);
    EXPECT_EQ(friend_contact().ceremony_owner, want);
    EXPECT_EQ(friend_contact().round.keypairs.has_value(), k.round_kept);
    EXPECT_EQ(log_lines_starting("CLUTCH \u00a74.2: discarding our round for deadbeef").size(), k.discarded);
    EXPECT_EQ(pushes, want == ours ? 1 : 0) << "pushed only when taken over here";
    EXPECT_EQ(log_lines_starting("ERA: ceremony owner moved for 1 friendship(s) (presence verdict)").size(), 1u);
    if (want == ours) {
      EXPECT_EQ(log_lines_starting("CLUTCH \u00a74.2: taking the ball for deadbeef \u2014 its claimant ffffffff").size(), 1u);
    }
  }
}

TEST_F(CeremonyOwner, ARunWhereNothingMovesWritesNothing) {
  sibling().pubkey = filled(0xFF);
  sibling().presence_heard = true;
  sibling().online = false;  // not live, but no friend is owned by it
  friend_contact().ceremony_owner = ours;
  open_round(friend_contact());
  // Copied after the round is opened, so the comparison covers the round as well as the owner.
  const types::Contact before = friend_contact();
  logging::clear_log();
  ui::reassign_ceremony_owner(*app, "keygen pickup");
  EXPECT_EQ(friend_contact(), before);
  EXPECT_TRUE(log_lines_starting("ERA:").empty());
  EXPECT_TRUE(log_lines_starting("CLUTCH").empty());
  EXPECT_EQ(pushes, 0);
}

}  // namespace
}  // namespace qorvat::testing
