// The roster pull's results as the running program's flows step takes them:
// failures park the round or end it, a fleet key that lands fires a parked
// pull again, a pulled state ends the round and adopts its settings and roster;
// and a slot that does not open under a stale key of ours is pulled again under
// the key the fan-out holds before anything is re-sealed.

#include <gtest/gtest.h>

#include <functional>

#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "roster_pull_fixture.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fstate_sync.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

using PullError = ::zemk::FleetStateError;
// Only the kind decides what a failed pull leads to. With a friend held, wrong_key starts a key
// sync and leaves the attempt count alone; other spends one attempt and parks the pull. The cases
// below hand in one or the other to choose the branch.
const PullError kUnsealed{PullError::Kind::wrong_key, "decrypt failed under both XChaCha and legacy ChaCha formats"};
const PullError kUnavailable{PullError::Kind::other, "ZEMK transport 503"};

// One app serves a whole table of cases here, so the fixture adds a way back to a known state on
// top of the shared pull helpers.
class RosterPullResults : public RosterPullTest {
 protected:
  // The start every case shares: no round, the store and the vault there.
  void fresh_start() {
    // The cases compare absolute numbers of log lines and started threads, so a line or name left
    // by the case before would break the counts of the next.
    logging::clear_log();
    names.clear();
    held.clear();
    app->contacts.clear();
    // The rest of the round's state goes back as one set: no result outstanding, none wanted, no
    // attempts, not parked, not exhausted, no resync under way. A case then sets only the fields
    // it is about.
    app->roster_pull_rx.reset();
    app->roster_pull_due = false;
    app->roster_pull_attempts = 0;
    app->roster_pull_parked.reset();
    app->roster_pull_exhausted = false;
    app->roster_pull_resync = ui::RosterPullResync::none;
    // One case takes the store and the vault away, so both are put back here. Emplacing also
    // replaces a store that is still loaded, which drops the rows an earlier case merged.
    app->storage = vault.vault;
    app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  }
  // Siblings share our own handle hash hp and differ by pubkey. friend_of skips them by their
  // flag, so they never pass for a friend.
  void add_sibling(std::uint8_t device) {
    types::Contact& s = app->contacts.emplace_back();
    s.sibling = true;
    s.pubkey = filled(device);
    s.identity_hash = hp;
  }
  // Matching is by prefix, so a short prefix counts several messages at once: "FLEET: roster pull"
  // covers both the parked and the exhausted line.
  std::size_t lines(std::string_view prefix) { return lines_starting(prefix).size(); }
};

// Each case is a closure over the fixture, run after fresh_start. The attempt count has to be set
// by the case itself, since the reset leaves it at 0.
TEST_F(RosterPullResults, TheRoundOfAPull) {
  struct Case {
    const char* what;
    std::function<void()> run;
  };
  const std::string parked = "FLEET: roster pull failed \u2014 parked until a fresh fleet key lands";
  const std::string exhausted = "FLEET: roster pull retries exhausted";
  const std::string landed = "FLEET: fleet key landed \u2014 re-firing the parked roster pull";
  const std::vector<Case> cases = {
      {"a slot that does not open while only siblings are held parks like any other failure",
       [&] {
         // No friend is held here, only a sibling. The same wrong_key failure that would start a
         // key sync with a friend present now takes the ordinary path: attempts go from 2 to 1,
         // the pull parks, and neither a sync nor a push starts.
         add_sibling(0xA1);
         app->roster_pull_attempts = 2;
         deliver(std::unexpected(kUnsealed));
         EXPECT_EQ(app->roster_pull_attempts, 1);
         EXPECT_TRUE(app->roster_pull_parked);
         EXPECT_EQ(lines(parked + " (1 attempt(s) left)"), 1u);
         EXPECT_EQ(started("fleet-key-sync"), 0u);
         EXPECT_EQ(started("fleet-push"), 0u);
         EXPECT_FALSE(app->roster_pull_due);
       }},
      {"two attempts: parked with 1 left, parked with 0 left, then exhausted",
       [&] {
         // Traced: the first failure takes 2 to 1 and parks, the second takes 1 to 0 and parks
         // once more, the third finds 0 and ends the round. The parked line prints the count after
         // the decrement, and the count never drops below 0.
         app->roster_pull_attempts = 2;
         for (int i = 0; i < 3; ++i) deliver(std::unexpected(kUnavailable));
         EXPECT_EQ(lines(parked + " (1 attempt(s) left)"), 1u);
         EXPECT_EQ(lines(parked + " (0 attempt(s) left)"), 1u);
         EXPECT_EQ(lines(exhausted), 1u);
         EXPECT_TRUE(app->roster_pull_exhausted);
         EXPECT_EQ(app->roster_pull_attempts, 0);
       }},
      {"a parked pull stays parked while the key stays, and fires once another key lands",
       [&] {
         app->roster_pull_attempts = 1;
         deliver(std::unexpected(kUnavailable));
         // Ticks alone must not revive the pull. As long as the fleet key is the one it failed
         // under, repeating it would only spend the round again.
         for (int i = 0; i < 3; ++i) tick();
         EXPECT_TRUE(app->roster_pull_parked);
         EXPECT_FALSE(app->roster_pull_due);
         EXPECT_EQ(lines(landed), 0u);
         // Setting a different key is the sole change before the next tick, so that tick's log
         // line and the cleared park can only come from the key.
         app->services->fleet_key().set(base::Secret<32>(filled(0x4E)));
         tick();
         EXPECT_FALSE(app->roster_pull_parked);
         EXPECT_EQ(lines(landed), 1u);
         EXPECT_TRUE(app->roster_pull_due || app->roster_pull_rx) << "wanted, or started at once";
       }},
      {"a pulled state with the store unloaded and the vault closed adopts no settings but its roster",
       [&] {
         app->settings.reset();
         app->storage.reset();
         app->roster_pull_attempts = 3;
         app->roster_pull_exhausted = true;
         // This engages the outer optional around an empty inner one, so the pull counts as
         // parked. Success has to clear it along with the attempts and the exhausted flag.
         app->roster_pull_parked.emplace(std::nullopt);
         ::zemk::FleetStateDocument doc;
         doc.roster.push_back(row_of(0xB0, now(), "Bea"));
         // With a store loaded this row would be merged and logged, as the next case shows. Here
         // it must be passed over without holding up the roster row beside it.
         doc.globals.push_back(::zemk::GlobalsRow{"display.base", qxd::QxdType::n(12), now(), false});
         deliver(std::move(doc));
         EXPECT_FALSE(app->settings);
         EXPECT_EQ(lines("SETTINGS: adopted fleet changes"), 0u);
         ASSERT_NE(friend_of(0xB0), nullptr);
         EXPECT_EQ(friend_of(0xB0)->published_name, "Bea");
         EXPECT_EQ(app->roster_pull_attempts, 0);
         EXPECT_FALSE(app->roster_pull_exhausted);
         EXPECT_FALSE(app->roster_pull_parked);
       }},
      {"a pulled state with the store loaded merges its settings and applies them",
       [&] {
         ::zemk::FleetStateDocument doc;
         doc.globals.push_back(::zemk::GlobalsRow{"display.base", qxd::QxdType::n(12), now(), false});
         // Passed as a copy, because the same document is needed for the comparison and is
         // delivered a second time below. The repeated row equals the one held, so nothing counts
         // as adopted and the log stays at one line.
         deliver(doc);
         EXPECT_EQ(lines("SETTINGS: adopted fleet changes"), 1u);
         ASSERT_TRUE(app->settings);
         EXPECT_NE(std::ranges::find(app->settings->globals, doc.globals[0]), app->settings->globals.end());
         deliver(doc);
         EXPECT_EQ(lines("SETTINGS: adopted fleet changes"), 1u) << "nothing new the second time";
       }},
      {"a thread that ended without a result counts no attempt",
       [&] {
         app->roster_pull_attempts = 2;
         // Only the receiver is kept. The sender dies with the temporary pair at the end of this
         // statement, so the tick meets a closed channel with no value, as when a thread ends
         // without answering.
         app->roster_pull_rx.emplace(base::channel<::zemk::FleetStatePull>().second);
         tick();
         EXPECT_FALSE(app->roster_pull_rx);
         EXPECT_EQ(app->roster_pull_attempts, 2);
         EXPECT_FALSE(app->roster_pull_parked);
         EXPECT_EQ(lines("FLEET: roster pull"), 0u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_start();
    c.run();
  }
}

// The pull's kind, not the words of its text, says the slot did not open under
// the key we hold: only then is the key synced before anything else.
TEST_F(RosterPullResults, OnlyAPullOfTheWrongKeyKindSyncsTheKeyFirst) {
  struct Case {
    const char* what;
    PullError failure;
    bool key_synced;
  };
  // The texts run against the kinds: the other failure mentions decrypting, the wrong_key one uses
  // words of its own. Code that searched the text would get the first case wrong.
  for (const Case& c : {Case{"a refusal that speaks of decrypting",
                             PullError{PullError::Kind::other, "zemk fstate_get locked: aead decrypt"}, false},
                        Case{"sealed bytes that did not open, whatever the text",
                             PullError{PullError::Kind::wrong_key, "the slot did not open"}, true}}) {
    SCOPED_TRACE(c.what);
    fresh_start();
    // A friend is needed for the sync branch; with siblings alone a wrong_key failure parks
    // instead.
    add_friend(0xA0, now(), "ours");
    app->roster_pull_attempts = 2;
    deliver(std::unexpected(c.failure));
    EXPECT_EQ(started("fleet-key-sync"), c.key_synced ? 1u : 0u);
    EXPECT_EQ(started("fleet-push"), 0u);
    // Of the 2 attempts the key sync leaves 2, while the other failure leaves 1 and parks. Exactly
    // one of the two outcomes happens per failure.
    EXPECT_EQ(app->roster_pull_attempts, c.key_synced ? 2 : 1);
    EXPECT_EQ(static_cast<bool>(app->roster_pull_parked), !c.key_synced);
  }
}

// A device whose fleet key is stale cannot open the slot its siblings sealed
// under the fleet's current key. It syncs the key from the fan-out and pulls
// again, and never re-seals the slot from its own state over their rows.
TEST_F(RosterPullResults, ASlotSealedUnderANewerKeyIsPulledAgainAfterAKeySyncAndKeepsTheSiblingsRows) {
  ui::spawn_fleet_key_sync(*app);
  run_named("fleet-key-sync");
  tick();
  // Two layers are checked before the double dereference: the vault read worked, and it found a
  // key.
  auto published = ::zemk::FleetKeyStore(*vault.vault, "fleet_key").key();
  ASSERT_TRUE(published && *published) << "the first sync mints the fleet's key";
  const base::Secret<32> current = **published;

  ::zemk::FleetStateDocument theirs;
  // The sibling's row and our friend have different proofs, so they are separate entries and both
  // have to survive the merge.
  theirs.roster.push_back(row_of(0xB0, now() - 50 * kSecond, "from a sibling"));
  theirs.globals.push_back(::zemk::GlobalsRow{"display.base", qxd::QxdType::n(12), now() - 50 * kSecond, false});
  // Sealed and uploaded directly, past the app, so the slot is already under the current key when
  // the app still holds another.
  ASSERT_TRUE(::zemk::push_fleet_state_sealed(service.endpoint(), hp, app->services->device_keys()->ed25519(),
                                              current.span(), theirs, clock));
  const base::Secret<32> stale(filled(0x5A));
  // The stale key goes into the vault and into the running services alike, so neither place can
  // supply the current one. Only the fan-out still has it.
  ASSERT_TRUE(::zemk::FleetKeyStore(*vault.vault, "fleet_key").put_key(stale));
  app->services->fleet_key().set(stale);
  add_friend(0xA0, now() - 10 * kSecond, "ours");
  app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  app->roster_pull_attempts = 2;

  // The key sync that minted the key was recorded too; without clearing, the counts below would
  // include it.
  names.clear();
  held.clear();
  app->roster_pull_due = true;
  tick();
  ASSERT_EQ(started(""), 1u) << "the pull";
  // Running the held thread only produces the result. The tick after it takes the result in and
  // picks the next step, so every stage here is a run followed by a tick.
  run_named("");
  tick();
  EXPECT_EQ(started("fleet-push"), 0u) << "no re-seal from a key that may be stale";
  ASSERT_EQ(started("fleet-key-sync"), 1u);
  EXPECT_EQ(app->roster_pull_attempts, 2);
  run_named("fleet-key-sync");
  EXPECT_EQ(app->services->fleet_key().get(), current);

  tick();  // the sync ended: the pull is wanted again
  tick();
  ASSERT_EQ(started(""), 1u) << "the pull under the synced key";
  run_named("");
  tick();
  ASSERT_NE(friend_of(0xB0), nullptr) << "the siblings' friend arrived";
  EXPECT_EQ(friend_of(0xB0)->published_name, "from a sibling");
  // The second pull opened the slot, so the re-seal path must not have been taken. The push below
  // comes from the merge instead.
  EXPECT_EQ(lines_starting("FLEET: the slot cannot be decrypted under the current key \u2014 pushing").size(), 0u);
  ASSERT_EQ(started("fleet-push"), 1u) << "our friend the slot lacked is pushed back";
  run_named("fleet-push");

  // Reading back with the current key also proves which key the push sealed with: under the stale
  // one this pull would fail.
  auto slot = ::zemk::pull_fleet_state(service.endpoint(), hp, current.span(), clock);
  ASSERT_TRUE(slot && *slot);
  std::vector<std::string> held_names;
  for (const ::zemk::RosterRow& r : (*slot)->roster) held_names.push_back(r.name);
  // Sorted, so the check does not depend on the order in which the merge lists the rows.
  std::ranges::sort(held_names);
  EXPECT_EQ(held_names, (std::vector<std::string>{"from a sibling", "ours"}));
  EXPECT_NE(std::ranges::find((*slot)->globals, theirs.globals[0]), (*slot)->globals.end());
}

// The key the fan-out holds is the one we hold, and the slot still does not
// open: the fleet's slot is lost to everyone, and our state re-seals it.
TEST_F(RosterPullResults, ASlotThatStillDoesNotOpenUnderTheSyncedKeyIsResealed) {
  // Our own friend gives the app something to re-seal with, and makes the first wrong_key failure
  // start a key sync rather than park.
  add_friend(0xA0, now(), "ours");
  app->roster_pull_attempts = 2;
  names.clear();
  held.clear();
  deliver(std::unexpected(kUnsealed));
  ASSERT_EQ(started("fleet-key-sync"), 1u);
  run_named("fleet-key-sync");
  tick();
  // The synced state remembers that this round has already fetched the key. It is what sends the
  // next wrong_key failure to the re-seal instead of into another sync.
  EXPECT_EQ(app->roster_pull_resync, ui::RosterPullResync::synced);
  EXPECT_TRUE(app->roster_pull_due || app->roster_pull_rx);
  // The tick may already have started the wanted pull. Its receiver is dropped so that the second
  // failure can be handed in directly.
  app->roster_pull_rx.reset();
  deliver(std::unexpected(kUnsealed));
  EXPECT_EQ(lines_starting("FLEET: the slot cannot be decrypted under the current key \u2014 pushing to re-seal").size(),
            1u);
  EXPECT_EQ(started("fleet-push"), 1u);
  EXPECT_EQ(app->roster_pull_attempts, 2) << "a slot that does not open spends no attempt";
  // Back at none, so the memory of this sync does not carry over into a later round.
  EXPECT_EQ(app->roster_pull_resync, ui::RosterPullResync::none);
}

}  // namespace
}  // namespace qorvat::testing
