// An open round survives a restart: what the keygen intake and the adoption
// store is what the next resume finds; a reset deletes it; a contact waiting
// for the peer's proof whose round is gone or unreadable starts over instead
// of waiting for ever.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "resume_fixture.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/round_codec.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// Tests that put a round in the vault and then build a second application over it. The vault and
// the clock belong to the fixture and outlive the application.
class RoundReload : public Resume {
 protected:
  // A new application on the same vault, resumed: what a restart sees.
  void restart() {
    // State that lived just in the old application is gone after this assignment; what resume_now
    // finds again must have come from the vault.
    app = testing::make_test_app(testing::services_with_keys(clock));
    resume_now();
  }
  // The key is given by its fill byte: 0x20 stands for 32 bytes of 0x20, the identity key of
  // contact(0x20, 0x90). The 0x90 shows up in the log lines as 90909090.
  bool entry_present(std::string_view name, std::uint8_t key) {
    auto got = h.vault->get(storage::entry_key(name, filled(key)));
    return got && *got;
  }
  // A round with distinct, recognisable values and two slots, neither of which holds an offer. The
  // opening time 77 is far from what the clock gives, so a round stamped anew would show.
  static types::CeremonyRound open_round() {
    types::CeremonyRound r;
    r.keypairs.emplace();
    r.keypairs->braid = 2;
    r.keypairs->x25519_public = filled(0x33);
    r.round_opened_at = 77;
    r.ceremony_id = filled(0xCE);
    r.offer_provenances = {filled(1), filled(2)};
    r.slots.push_back(types::ClutchSlot{.party = filled(0x10)});
    r.slots.push_back(types::ClutchSlot{.party = filled(0x20)});
    return r;
  }
};

TEST_F(RoundReload, TheKeygenIntakeStampsAndStoresTheRoundAndAResumeFindsIt) {
  types::Contact c = contact(0x20, 0x90);
  c.clutch_state = types::ClutchState::Pending;
  stored(c);
  listed({&c});
  resume_now();
  // The test plays the keygen worker: it opens the channels itself and sends a finished result,
  // which check_clutch_keygens then takes in.
  app->worker_channels.emplace();
  types::ClutchKeygenResult result;
  result.contact_id = c.id;
  result.keypairs.braid = 2;
  result.keypairs.x25519_public = filled(0x44);
  result.keypairs.x25519_secret = base::Secret<32>(filled(0x45));
  ASSERT_TRUE(app->worker_channels->keygen.tx.send(std::move(result)));
  // The three seconds separate the intake from the resume, so the stamp compared below has to be
  // the time of the intake.
  clock.advance(std::chrono::seconds(3));
  ASSERT_TRUE(check_clutch_keygens(*app));
  // Copied out, because the contact belongs to the application that restart() replaces.
  const auto opened = find(0x20)->round.round_opened_at;
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, qxd::OrvenTime::now(clock));
  EXPECT_TRUE(entry_present("keypairs", 0x20));

  restart();
  const types::Contact* back = find(0x20);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->round.keypairs);
  EXPECT_EQ(back->round.keypairs->x25519_public, filled(0x44));
  // The secret half has to come back with the public one; a round with the public half alone could
  // not be finished.
  EXPECT_EQ(back->round.keypairs->x25519_secret, base::Secret<32>(filled(0x45)));
  EXPECT_EQ(back->round.round_opened_at, opened);
  EXPECT_EQ(testing::log_lines_starting("CLUTCH: reloaded the open round for 90909090 from the vault").size(), 1u);
}

TEST_F(RoundReload, AnAwaitingRoundWithItsProofGoesOnAfterARestart) {
  types::Contact c = contact(0x20, 0x90);
  c.round = open_round();
  c.round.eggs_produced = true;
  c.round.our_proof = filled(0xE9);
  stored(c);
  listed({&c});
  // Contact and round are stored separately. Leaving this call out gives the "nothing stored" case
  // of the next test.
  store_round(c, *h.vault);
  resume_now();
  const types::Contact* back = find(0x20);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->clutch_state, types::ClutchState::AwaitingProof);
  EXPECT_TRUE(back->round.eggs_produced);
  EXPECT_EQ(back->round.our_proof, filled(0xE9));
  EXPECT_EQ(back->round.ceremony_id, filled(0xCE));
  EXPECT_EQ(back->round.slots.size(), 2u);
}

TEST_F(RoundReload, AWaitingContactWithoutAUsableRoundStartsOver) {
  struct Case {
    const char* name;
    std::function<void(const types::Contact&)> arrange;
  };
  const std::vector<Case> cases = {
      {"nothing stored", [](const types::Contact&) {}},
      {"slots unreadable",
       [this](const types::Contact& c) {
         store_round(c, *h.vault);
         // Two bytes replace the slots entry while the keypairs entry stays readable. A round that
         // can be read only in part counts as lost, and the checks below want both entries
         // deleted.
         ASSERT_TRUE(h.vault->put(storage::entry_key("slots", c.identity_key), base::Bytes{1, 2}));
       }},
      {"no eggs in the round",
       [this](const types::Contact& c) {
         // A copy is changed, so the stored contact and the stored round disagree: the contact
         // waits for a proof, but its round says that no eggs were produced.
         types::Contact without = c;
         without.round.eggs_produced = false;
         store_round(without, *h.vault);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    logging::clear_log();
    types::Contact c = contact(0x20, 0x90);
    c.round = open_round();
    c.round.eggs_produced = true;
    stored(c);
    listed({&c});
    // The cases share one vault and one key; entries left by an earlier case would otherwise be
    // found by the next.
    forget_stored_round(c.identity_key, *h.vault);
    k.arrange(c);
    app = testing::make_test_app(testing::services_with_keys(clock));
    std::vector<std::size_t> rekeyed;
    // The hook just records the index, so starting over can be counted without running a key
    // generation.
    app->ceremony_rekey = [&](AppState&, std::size_t i) { rekeyed.push_back(i); };
    resume_now();
    wait_for_round_writes(*app);  // the started-over round's entries go on the seal worker
    const types::Contact* back = find(0x20);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->clutch_state, types::ClutchState::Pending);
    EXPECT_FALSE(back->round.ceremony_id);
    // Exactly one new keying is asked for; a second would mean two rounds for the same contact.
    EXPECT_EQ(rekeyed.size(), 1u);
    EXPECT_FALSE(entry_present("keypairs", 0x20));
    EXPECT_FALSE(entry_present("slots", 0x20));
    EXPECT_EQ(testing::log_lines_starting("CLUTCH: 90909090 awaits the peer's proof but its round cannot be read back")
                  .size(),
              1u);
  }
}

TEST_F(RoundReload, AReloadedRoundGoesOnWhereTheProcessLeftIt) {
  struct Case {
    const char* name;
    bool their_offer;
    std::vector<std::string> threads;
  };
  const std::vector<Case> cases = {
      {"their offer is in: the encapsulation that died is started again", true, {"clutch-kem-encap"}},
      {"no offer of theirs yet: the round waits", false, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    types::Contact c = contact(0x20, 0x90);
    c.clutch_state = types::ClutchState::Pending;
    c.pubkey = filled(0x77);
    c.round = open_round();
    // Slot 0 becomes ours and slot 1 keeps party 0x20, the contact, so an offer in slot 1 is
    // theirs.
    c.round.slots[0].party = own;
    // Our own public half stands in for their offer. Its content does not matter here, since the
    // encapsulation thread is never run.
    if (k.their_offer) c.round.slots[1].offer = types::public_half(*c.round.keypairs);
    stored(c);
    listed({&c});
    forget_stored_round(c.identity_key, *h.vault);
    store_round(c, *h.vault);
    app = testing::make_test_app(testing::services_with_keys(clock));
    app->worker_channels.emplace();
    std::vector<std::string> started;
    // The name is noted and the body dropped. Returning true reports a started thread, so the
    // round stays marked as in flight without a result ever arriving.
    app->thread_starter = [&](std::string name, std::function<void()>) {
      started.push_back(std::move(name));
      return true;
    };
    resume_now();
    const types::Contact* back = find(0x20);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(started, k.threads);
    EXPECT_EQ(back->round.encap_in_flight, k.their_offer);
    EXPECT_EQ(back->round.round_opened_at, 77) << "the round keeps its opening time";
    EXPECT_EQ(back->round.ceremony_id, filled(0xCE));
    // The test never puts an offer in slot 0, so one found there was filled in during the resume.
    ASSERT_TRUE(back->round.slots[0].offer) << "our offer is back in our slot";
  }
}

TEST_F(RoundReload, AResetDeletesBothEntries) {
  types::Contact c = contact(0x20, 0x90);
  c.round = open_round();
  store_round(c, *h.vault);
  ASSERT_TRUE(entry_present("keypairs", 0x20) && entry_present("slots", 0x20));
  // This test does not resume, so the application is given its vault by hand for the reset to
  // delete from.
  app->storage = h.vault;
  reset_round(*app, c);
  EXPECT_FALSE(c.round.keypairs);
  // The round in memory is checked before this wait and the entries after it: memory is cleared at
  // once, while the deletions may still be queued.
  wait_for_round_writes(*app);
  EXPECT_FALSE(entry_present("keypairs", 0x20));
  EXPECT_FALSE(entry_present("slots", 0x20));
}

}  // namespace
}  // namespace qorvat::ui
