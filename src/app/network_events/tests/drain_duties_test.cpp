// The drain's avatar results, its untimed duties before the gate (the picked
// avatar, the lock set, wedged ceremonies, bind attempts) and its closing
// duties (update check schedule, name saves, avatar pin follow-ups, weave
// probes), on one application with a friend and a sibling device.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "text_testing.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "base/encoding.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/avatars/avatar_results.hpp"
#include "qorvat/app/network_events/closing_duties.hpp"
#include "qorvat/app/network_events/early_duties.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "zemk/pair.hpp"

namespace qorvat::testing {
namespace {

using ui::AvatarReport;

// The tests call the drain's duties one at a time and look at the contacts, settings, notices and
// log lines they leave behind. What a worker would deliver is sent straight into its channel, so
// no test depends on a real fetch, picker or network. The tests share one StatusCall member for
// the duties' output, and app keeps its state between calls, so several tests run the same duty
// repeatedly to show what a later call does. SetUp opens the worker channels and creates a
// settings store keyed to this device.
class DrainDuties : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->worker_channels.emplace();
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  }
  // Sends one report and drains it at once, so reports are handled one by one and in order. A
  // failed ASSERT leaves this helper but not the calling test.
  void report(AvatarReport r) {
    ASSERT_TRUE(app->worker_channels->avatars.tx.send(std::move(r)));
    ui::take_avatar_results(*app, call);
  }
  // Without pixels the report holds a failure but still carries the name, so a name has to be
  // taken even when no picture came. Setting peer is what separates such a report from one about
  // our own avatar.
  static AvatarReport peer_report(const types::Id32& peer, std::optional<std::string> name,
                                  std::optional<avatar::Avatar> pixels = std::nullopt) {
    AvatarReport r{pixels ? std::expected<avatar::Avatar, avatar::AvatarFailure>(*pixels)
                          : std::unexpected(avatar::AvatarFailure{})};
    r.peer = peer;
    r.name = std::move(name);
    return r;
  }
  // A contact standing for this identity itself: its conversation has nobody else.
  std::size_t add_self_contact() {
    types::Contact self;
    self.id = filled(0xA5);
    self.identity_key = *types::party_id(app->identity, false);
    app->contacts.push_back(self);
    return app->contacts.size() - 1;
  }
  void send_inbox(std::vector<network::BindAttempt> entries) {
    ASSERT_TRUE(app->worker_channels->inbox.tx.send(std::move(entries)));
  }

  // Online, each thread started recorded by its name (its body is not run),
  // the schedule's random draws all 0.
  std::vector<std::string>& ready_for_update_checks() {
    // Starting a thread is reported as a success though nothing runs, so no check ever delivers a
    // result. The returned reference is to the member, which lets a test clear the list between
    // its cases.
    app->online = true;
    app->thread_starter = [this](std::string name, std::function<void()>) {
      started_threads.push_back(std::move(name));
      return true;
    };
    app->ui_random = [] { return std::uint64_t{0}; };
    return started_threads;
  }

  ui::StatusCall call;
  std::vector<std::string> started_threads;
};

TEST_F(DrainDuties, PeerNamesGoToTheFriendOnlyAndMarkItChangedWhenTheyDiffer) {
  types::Contact& f = app->contacts[kFriend];
  f.published_name = "ana";
  // Two contacts now share one key, so matching by key alone would also rename the sibling.
  app->contacts[kSibling].identity_key = f.identity_key;  // a sibling with the same id is never touched
  // The name is the one already published, so name_changed stays false and there is nothing to
  // save.
  report(peer_report(f.identity_key, "ana"));
  EXPECT_FALSE(app->contacts[kFriend].name_changed);
  report(peer_report(f.identity_key, "Ana B."));
  EXPECT_EQ(app->contacts[kFriend].published_name, "Ana B.");
  EXPECT_TRUE(app->contacts[kFriend].name_changed);
  EXPECT_TRUE(app->contacts[kSibling].published_name.empty());
  EXPECT_TRUE(call.changed);

  // A side of 2 gives 2 x 2 pixels of three bytes, hence 12.
  const avatar::Avatar picture{2, base::Bytes(12, 7)};
  // A remembered "no avatar" has to go when a picture arrives, or the old answer would hide it.
  app->avatar_presence_cache[f.identity_key] = false;
  report(peer_report(f.identity_key, std::nullopt, picture));
  EXPECT_EQ(app->contacts[kFriend].avatar, picture.rgb);
  EXPECT_TRUE(app->avatar_presence_cache.empty()) << "looked up again";
  EXPECT_FALSE(app->contacts[kSibling].avatar);
  EXPECT_EQ(log_lines_starting("Avatar: installed peer avatar for " + base::to_hex(base::ByteView(f.identity_key).first(4))).size(), 1u);
  report(peer_report(filled(0x01), "nobody", picture));  // no such contact: dropped
  EXPECT_EQ(log_lines_starting("Avatar: installed peer avatar").size(), 1u);
}

TEST_F(DrainDuties, OurNameIsRestoredOnlyIntoAnEmptyProfileName) {
  // No peer is set, so this report is about ourselves. It is a failure as far as pixels go, yet
  // its name is still used.
  AvatarReport own{std::unexpected(avatar::AvatarFailure{})};
  own.name = "Rosa";
  report(own);
  ASSERT_TRUE(app->settings->get("profile.name"));
  EXPECT_EQ((*app->settings->get("profile.name"))->as_string().value(), "Rosa");
  EXPECT_EQ(log_lines_starting("Avatar: preferred name recovered from the wall blob (\"Rosa\")").size(), 1u);
  // The profile name now holds "Rosa", so the second name is dropped without a log line. A name
  // that is already set is not overwritten by a recovered one.
  own.name = "Other";
  report(own);
  EXPECT_EQ((*app->settings->get("profile.name"))->as_string().value(), "Rosa");
  EXPECT_EQ(log_lines_starting("Avatar: preferred name recovered").size(), 1u);
}

TEST_F(DrainDuties, OurAvatarGoesOnTheContactsThatStandForUs) {
  const std::size_t self = add_self_contact();
  const avatar::Avatar picture{2, base::Bytes(12, 9)};
  // A report without a peer and with pixels. The picture goes to self_avatar and to the contact
  // with our own key, not to the friend. own_avatar_looked_up stays unset, since that mark is for
  // a look-up that found nothing.
  report(AvatarReport{picture});
  EXPECT_EQ(app->self_avatar, picture);
  EXPECT_EQ(app->contacts[self].avatar, picture.rgb);
  EXPECT_FALSE(app->contacts[kFriend].avatar);
  EXPECT_FALSE(app->own_avatar_looked_up);
}

// An empty result got without the seed is no proof that there is no avatar, so it must not be
// recorded as a finished look-up. With the seed loaded the same result does set the mark.
TEST_F(DrainDuties, AnEmptyOwnResultMarksTheLookUpOnlyWithTheSeedLoaded) {
  for (const bool seeded : {false, true}) {
    if (!seeded) app->identity.user_identity_seed.reset();
    if (seeded) app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    app->own_avatar_looked_up.reset();
    report(AvatarReport{std::unexpected(avatar::AvatarFailure{})});
    EXPECT_EQ(app->own_avatar_looked_up.has_value(), seeded);
  }
}

TEST_F(DrainDuties, ThePickedAvatarIsShownAtOnceAndTheChannelDropped) {
  const std::size_t self = add_self_contact();
  {
    // The block ends the sender's life, so the duty meets a channel that holds one value and is
    // already closed. A single call must both install the pixels and drop the channel.
    auto [tx, rx] = base::channel<base::Bytes>();
    app->avatar_picker_rx.emplace(std::move(rx));
    ASSERT_TRUE(tx.send(base::Bytes(ui::kAvatarBytes, 0x42)));  // the picker's display pixels
  }
  ui::take_avatar_pick(*app, call);
  EXPECT_FALSE(app->avatar_picker_rx.has_value());
  ASSERT_TRUE(app->self_avatar);
  EXPECT_EQ(app->self_avatar->side, ui::kAvatarSide);
  EXPECT_EQ(app->contacts[self].avatar, base::Bytes(ui::kAvatarBytes, 0x42));
  EXPECT_EQ(log_lines_starting("avatar picker: display pixels installed").size(), 1u);
  // A picker that ends without pixels (the picture did not decode) shows
  // nothing; its channel goes once the worker has.
  app->self_avatar.reset();
  auto [tx, rx] = base::channel<base::Bytes>();
  app->avatar_picker_rx.emplace(std::move(rx));
  // The channel is empty but its sender is still alive, so the receiver has to stay. Once the
  // sender is gone, the next call drops the receiver and leaves self_avatar unset.
  ui::take_avatar_pick(*app, call);
  EXPECT_TRUE(app->avatar_picker_rx.has_value()) << "the worker still runs";
  { base::Sender<base::Bytes> gone = std::move(tx); }
  ui::take_avatar_pick(*app, call);
  EXPECT_FALSE(app->avatar_picker_rx.has_value());
  EXPECT_FALSE(app->self_avatar);
}

TEST_F(DrainDuties, WithoutASettingsStoreTheLockSetIsEmpty) {
  app->settings.reset();
  ui::collect_fleet_lock_set(*app, call);
  // Without a store the set is present and empty, which a reader can tell apart from a set that
  // has not been collected.
  ASSERT_TRUE(call.fleet_lock_set);
  EXPECT_TRUE(call.fleet_lock_set->empty());
  app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  const ui::DrainKey locked = filled(0x33);
  // The locked device's key appears twice, in the setting's name and as the bytes of its value.
  // The collected set is expected to hold it once.
  app->settings->set(ui::settings_key::fleet_locked(locked), qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(locked.begin(), locked.end())), 1);
  ui::collect_fleet_lock_set(*app, call);
  EXPECT_EQ(*call.fleet_lock_set, std::vector<ui::DrainKey>{locked});
}

TEST_F(DrainDuties, ACeremonyWedgedThreeTimesIsDiscarded) {
  app->storage = h.vault;
  types::Contact& f = app->contacts[kFriend];
  f.friendship_id = filled(0x3D);
  f.clutch_state = types::ClutchState::AwaitingProof;
  // One below the limit. At two mismatches the duty changes nothing, at three it discards the
  // ceremony and sets the count back to zero.
  f.round.id_mismatch_count = 2;
  ui::discard_wedged_ceremonies(*app, call);
  EXPECT_EQ(app->contacts[kFriend].round.id_mismatch_count, 2) << "two mismatches are left alone";
  // The friendship's chains exist under the friend's friendship_id, so discarding the ceremony
  // takes the friend from AwaitingProof back to Complete instead of starting over.
  app->friendships.emplace_back(filled(0x3D), types::make_friendship_chains(filled(0x3D), {}, {}, {}, {}, {}, {}));
  app->contacts[kFriend].round.id_mismatch_count = 3;
  ui::discard_wedged_ceremonies(*app, call);
  EXPECT_EQ(app->contacts[kFriend].round.id_mismatch_count, 0);
  EXPECT_EQ(app->contacts[kFriend].clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(log_lines_starting("CLUTCH: deadbeef \u2014 ceremony wedged").size(), 1u);
  // Without the friendship's chains: a fresh ceremony.
  app->friendships.clear();
  // The same count again, but with no chains to fall back on. The counter is reset here too, and
  // the new start is logged under LANE.
  app->contacts[kFriend].round.id_mismatch_count = 3;
  ui::discard_wedged_ceremonies(*app, call);
  EXPECT_EQ(app->contacts[kFriend].round.id_mismatch_count, 0);
  EXPECT_EQ(log_lines_starting("LANE: deadbeef").size(), 1u);
}

TEST_F(DrainDuties, BindAttemptsAreLoggedAndShown) {
  BaseScope decimal(10);
  // An empty inbox is a valid answer and must not raise a notice.
  send_inbox({});
  ui::show_bind_attempts(*app, call);
  EXPECT_FALSE(app->status_notice);
  // Three entries give three log lines, but the notice counts the two of kind bind_attempt. Their
  // hash matches no contact, so the notice names nobody.
  send_inbox({{"bind_attempt", filled(1), filled(0x70), 0}, {"kind_3", filled(1), filled(0x70), 0},
              {"bind_attempt", filled(1), filled(0x70), 0}});
  ui::show_bind_attempts(*app, call);
  EXPECT_EQ(log_lines_starting("INBOX: ").size(), 3u);
  EXPECT_EQ(log_lines_starting("INBOX: bind_attempt \u2014 device 01010101 attempted-by 70707070").size(), 2u);
  EXPECT_EQ(app->status_notice, "\u26a0 2 attempts to enrol your device");
  // A known contact with no published name is named by its two words.
  send_inbox({{"bind_attempt", filled(1), app->contacts[kFriend].identity_hash, 0}});
  ui::show_bind_attempts(*app, call);
  EXPECT_EQ(app->status_notice, "\u26a0 1 attempt to enrol your device into " +
                                    ::zemk::pseudonym_words(app->contacts[kFriend].identity_key) + "'s fleet");
}

TEST_F(DrainDuties, TheAutomaticUpdateCheckIsScheduledThenRunsAndFollowsTheSetting) {
  std::vector<std::string>& started = ready_for_update_checks();
  struct Case {
    std::optional<qxd::QxdType> value;
    bool on;
  };
  // With no setting at all, checks are on. Zero and false turn them off, and the number 2 leaves
  // them on. The unset case has to come first, because the settings written by the later ones are
  // not removed.
  const Case cases[] = {{std::nullopt, true}, {qxd::QxdType::u(0), false}, {qxd::QxdType::u(2), true},
                        {qxd::QxdType::u0(false), false}};
  for (const Case& c : cases) {
    // Zero means that nothing is scheduled yet. With checks off it must still be zero after the
    // call.
    app->next_update_check = 0;
    started.clear();
    if (c.value) app->settings->set("updates.auto", *c.value, 2);
    ui::run_update_check_schedule(*app, call);
    if (!c.on) {
      EXPECT_EQ(app->next_update_check, 0);
      continue;
    }
    const std::int64_t now = qxd::OrvenTime::now(clock);
    EXPECT_EQ(app->next_update_check, now + 90 * qxd::OrvenTime::ticks_per_second) << "u = 0: 90 s";
    EXPECT_TRUE(started.empty()) << "scheduled, not run";
    // One second before the slot nothing starts. At 90 s the check runs, and the next slot is set
    // 6 h after that moment, again with a draw of 0.
    clock.advance(std::chrono::seconds(89));
    ui::run_update_check_schedule(*app, call);
    EXPECT_TRUE(started.empty());
    clock.advance(std::chrono::seconds(1));
    ui::run_update_check_schedule(*app, call);
    EXPECT_EQ(started, std::vector<std::string>{"update-check"});
    EXPECT_EQ(app->next_update_check, qxd::OrvenTime::now(clock) + 6 * 3600 * qxd::OrvenTime::ticks_per_second);
  }
  // The largest draw stays within the window's far end.
  const std::int64_t tps = qxd::OrvenTime::ticks_per_second;
  // The first slot lies 90 to 120 s ahead and later ones 6 to 8 h. The highest draw must land in
  // the last second of its range, which would also catch an overflow in the scaling.
  EXPECT_LE(ui::first_update_slot(0, ~std::uint64_t{0}), 120 * tps);
  EXPECT_GE(ui::first_update_slot(0, ~std::uint64_t{0}), 119 * tps);
  EXPECT_LE(ui::next_update_slot(0, ~std::uint64_t{0}), 8 * 3600 * tps);
  EXPECT_GE(ui::next_update_slot(0, ~std::uint64_t{0}), (8 * 3600 - 1) * tps);
}

TEST_F(DrainDuties, AReleaseNoticeMakesOneCheckAtOnceAndTheScheduleGoesOn) {
  std::vector<std::string>& started = ready_for_update_checks();
  const std::int64_t tps = qxd::OrvenTime::ticks_per_second;
  struct Case {
    const char* name;
    std::int64_t slot;  // next_update_check before the notice; -1: an hour ahead
  };
  for (const Case& c : {Case{"never scheduled", 0}, Case{"a slot hours ahead", -1}}) {
    SCOPED_TRACE(c.name);
    started.clear();
    // An hour ahead is a slot that would not run by itself now, so a check that starts has to come
    // from the notice.
    app->next_update_check = c.slot < 0 ? qxd::OrvenTime::now(clock) + 3600 * tps : c.slot;
    app->manifest_poll_due = 1;
    ui::run_update_check_schedule(*app, call);
    // The second call shows that the notice was used up: manifest_poll_due is back to 0 and no
    // second thread starts. The slot an hour ahead has been replaced by one 6 h ahead.
    ui::run_update_check_schedule(*app, call);
    EXPECT_EQ(started, std::vector<std::string>{"update-check"});
    EXPECT_EQ(app->manifest_poll_due, 0);
    EXPECT_EQ(app->next_update_check, qxd::OrvenTime::now(clock) + 6 * 3600 * tps) << "the next slot as after a check";
  }
  // With updates off, or away from the service, the notice waits.
  started.clear();
  // The two obstacles are tried one after the other, first offline and then online with updates
  // switched off. Neither may clear the notice, so that it can still cause a check later.
  app->manifest_poll_due = 1;
  app->online = false;
  ui::run_update_check_schedule(*app, call);
  EXPECT_TRUE(started.empty());
  app->online = true;
  app->settings->set("updates.auto", qxd::QxdType::u(0), 3);
  ui::run_update_check_schedule(*app, call);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(app->manifest_poll_due, 1);
}

TEST_F(DrainDuties, AnAvatarPinChangeWithoutAVaultRestartsTheFetchOnly) {
  std::vector<std::size_t> fetched;
  app->spawners.spawn_fanout_fetch = [&](ui::AppState&, std::size_t i) { fetched.push_back(i); };
  // Without a vault there is no cached picture to delete, but the rest still has to happen: the
  // presence answer is forgotten, the flag cleared and the fetch started.
  app->storage.reset();
  app->contacts[kFriend].pin_changed = true;
  // The set of fetched pins is keyed by identity_hash, the presence cache on the next line by
  // identity_key. Left in the set, the friend would count as already fetched.
  app->pinned_avatars_fetched.insert(app->contacts[kFriend].identity_hash);
  app->avatar_presence_cache[app->contacts[kFriend].identity_key] = true;
  ui::follow_up_avatar_pins(*app, call);
  EXPECT_TRUE(app->avatar_presence_cache.empty()) << "looked up again";
  EXPECT_FALSE(app->contacts[kFriend].pin_changed);
  EXPECT_EQ(fetched, std::vector<std::size_t>{kFriend});
  EXPECT_FALSE(app->pinned_avatars_fetched.contains(app->contacts[kFriend].identity_hash));
  // With the vault: the friend's cached avatar is deleted.
  app->storage = h.vault;
  // The cached picture is filed under the friend's identity_key, so the test builds the same key
  // to plant an entry and to look for it afterwards.
  const auto key = storage::entry_key(storage::entry_names::avatar, app->contacts[kFriend].identity_key);
  ASSERT_TRUE(h.vault->put(key, base::Bytes{1, 2, 3}));
  app->contacts[kFriend].pin_changed = true;
  ui::follow_up_avatar_pins(*app, call);
  EXPECT_FALSE(h.vault->get(key).value());
}

TEST_F(DrainDuties, ChangedNamesAreSavedOnlyWithAVault) {
  app->storage.reset();
  // The flag is the sole record that a save is still owed. It has to outlast a call made without a
  // vault, and it is cleared by the call that has one.
  app->contacts[kFriend].name_changed = true;
  ui::save_published_names(*app, call);
  EXPECT_TRUE(app->contacts[kFriend].name_changed) << "kept for a later call";
  app->storage = h.vault;
  ui::save_published_names(*app, call);
  EXPECT_FALSE(app->contacts[kFriend].name_changed);
}

}  // namespace
}  // namespace qorvat::testing
