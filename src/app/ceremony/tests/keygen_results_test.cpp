// Keygen results taken back into their rounds: adoption, our offer stored and
// sent once, the early discards, the fleet ownership gate, the ceremony id and
// the KEM jobs, the completion check, and the re-key.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/wire/clutch_frames.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using types::Id32;

types::ClutchKeypairs some_keypairs(std::uint8_t v) {
  types::ClutchKeypairs k;
  k.x25519_public = filled(v);
  k.x25519_secret = base::Secret<32>(filled(static_cast<std::uint8_t>(v + 1)));
  for (std::size_t i = 0; i < k.pairs.size(); ++i) {
    k.pairs[i].public_key.assign(20 + i, v);
    k.pairs[i].secret_key.assign(10, static_cast<std::uint8_t>(v + 2));
  }
  return k;
}

// Tests put a result in the keygen channel and call check_clutch_keygens themselves, without a
// tick. Threads are recorded by name and never run, so a KEM or completion job counts as started
// but brings no answer. Offers end up in the request receivers, and fleet pushes are only counted.
class KeygenResults : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->worker_channels.emplace();
    app->thread_starter = [this](std::string name, std::function<void()>) {
      started.push_back(std::move(name));
      return true;
    };
    requests.emplace(attach_network_requests());
    app->fleet_seams.fleet_push = [this](ui::AppState&) { ++pushes; };
    app->storage = h.vault;
    // The two ways this device appears in a round: ours is its device key, which signs as sender
    // and may own a ceremony, and identity is the party it plays in a friend's round. In a
    // sibling's round the party is derived from the device key instead.
    ours = app->services->device_keys()->ed25519_public_key();
    identity = *types::party_id(app->identity, false);
    friend_contact().pubkey = filled(0x77);
    friend_contact().ip = network::SocketAddr::v4({10, 0, 0, 2}, 5000);
    sibling().pubkey = filled(0x78);
    // Last in SetUp, so lines logged while the fixture is built do not enter the tests' counts.
    logging::clear_log();
  }

  // Looked up by index on each call, because the table-driven tests call add_contacts again
  // between cases and a kept reference might not survive that.
  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  types::Contact& sibling() { return app->contacts[kSibling]; }

  // Only queues the result; nothing is adopted until the test calls check_clutch_keygens. A failed
  // send ends this helper, not the test that called it.
  void result_for(const Id32& contact_id, std::uint8_t v = 0x44) {
    ASSERT_TRUE(app->worker_channels->keygen.tx.send(types::ClutchKeygenResult{some_keypairs(v), contact_id}));
  }

  // Finds a slot by party, so the tests do not rely on the order in which a round lists its slots.
  types::ClutchSlot& slot(types::Contact& c, const Id32& party) {
    for (auto& s : c.round.slots) {
      if (s.party == party) return s;
    }
    ADD_FAILURE() << "no slot";
    return c.round.slots.front();
  }

  // The friend's round as the peer's offer left it: slots, their offer, and
  // (when asked) their provenance.
  void their_offer(bool with_provenance) {
    types::Contact& c = friend_contact();
    // Creates the slots, so it has to come before the peer's offer is stored in one of them.
    types::new_ceremony_state(c, identity);
    slot(c, c.identity_key).offer = types::public_half(some_keypairs(0x55));
    // Adopting a result adds our own provenance. With this one the round then holds two, enough
    // for a ceremony id; without it the round stays at one.
    if (with_provenance) (void)types::record_offer_provenance(c, filled(0x5A), false);
  }

  // Empties the channel, so a second call returns only what was sent since the first. The re-send
  // check below depends on that.
  std::vector<network::status::ClutchOfferRequest> offers() {
    std::vector<network::status::ClutchOfferRequest> out;
    while (auto r = requests->ceremonies.offers.try_recv()) out.push_back(std::move(*r));
    return out;
  }

  std::optional<network::status::NetworkRequestReceivers> requests;
  std::vector<std::string> started;
  int pushes = 0;
  Id32 ours{};
  Id32 identity{};
};

TEST_F(KeygenResults, AnAdoptedResultOpensTheRoundStoresItAndSendsOneOffer) {
  // Moves the clock off its starting value, so the opening time checked below cannot be right by
  // accident.
  clock.advance(std::chrono::seconds(3));
  result_for(friend_contact().id);
  ASSERT_TRUE(ui::check_clutch_keygens(*app));
  types::Contact& c = friend_contact();
  EXPECT_FALSE(c.keygen_in_flight);
  ASSERT_TRUE(c.round.keypairs);
  EXPECT_EQ(c.round.keypairs->x25519_public, filled(0x44));
  // The test's clock moves only when advanced, so this reads the same time the handler stamped.
  // That value must appear both in the round and in the offer that was sent.
  const std::int64_t opened = qxd::OrvenTime::now(clock);
  EXPECT_EQ(c.round.round_opened_at, opened);
  ASSERT_EQ(c.round.slots.size(), 2u);
  EXPECT_EQ(slot(c, identity).offer, types::public_half(some_keypairs(0x44)));
  EXPECT_TRUE(c.round.offer_sent);
  auto sent = offers();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device_key, filled(0x77));
  EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({10, 0, 0, 2}, 5000));
  auto offer = network::wire::parse_clutch_offer(sent[0].offer);
  ASSERT_TRUE(offer) << offer.error().text;
  EXPECT_EQ(offer->timestamp, opened);
  EXPECT_EQ(offer->sender, ours);
  // The round must remember the provenance of the very offer that left, so it is compared with the
  // one parsed back from the frame.
  EXPECT_EQ(c.round.our_offer_provenance, offer->provenance);
  const Id32 parties[] = {identity, c.identity_key};
  EXPECT_EQ(offer->tok, types::conversation_token(parties));
  // The stored round is filed under the friend's identity key, not under the contact id.
  auto stored = h.vault->get(storage::entry_key("keypairs", c.identity_key));
  ASSERT_TRUE(stored && *stored) << "the round is on disk once its offer has left";
  EXPECT_EQ(log_lines_starting("CLUTCH: Sent offer to deadbeef (prov=").size(), 1u);

  // A later result of the same round changes the keys but sends no second offer.
  result_for(friend_contact().id, 0x46);
  ASSERT_TRUE(ui::check_clutch_keygens(*app));
  EXPECT_TRUE(offers().empty());
}

// All three cases return false and leave no keys and no offer, unlike the ownership gate, which
// returns true even when it drops a result. Each case calls add_contacts first, so that a changed
// identity key or a Complete state does not reach the next one.
TEST_F(KeygenResults, EarlyDiscardsKeepNothing) {
  struct Case {
    const char* name;
    std::function<Id32()> arrange;  // the result's contact id
    const char* line;
  };
  const std::vector<Case> cases = {
      {"no such contact", [] { return Id32(filled(0x99)); }, "CLUTCH: Keygen result contact_id 99999999... not found in contacts!"},
      {"nobody to exchange with",
       [this] {
         // With our own identity in the friend's place, no remote party is left in the
         // conversation.
         friend_contact().identity_key = identity;
         return friend_contact().id;
       },
       "CLUTCH: keygen result for zero-remote conversation deadbeef \u2014 discarded (nothing to exchange)"},
      {"already complete",
       [this] {
         friend_contact().clutch_state = types::ClutchState::Complete;
         return friend_contact().id;
       },
       "CLUTCH: keygen result for deadbeef \u2014 discarded, chains already adopted (Complete)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    add_contacts();
    friend_contact().pubkey = filled(0x77);
    friend_contact().keygen_in_flight = true;
    logging::clear_log();
    result_for(k.arrange());
    EXPECT_FALSE(ui::check_clutch_keygens(*app));
    EXPECT_FALSE(friend_contact().round.keypairs);
    EXPECT_TRUE(offers().empty());
    EXPECT_EQ(log_lines_starting(k.line).size(), 1u);
  }
}

// Without the seed the handler must not take the result out, or the keys would be lost before the
// identity arrives. Receiving it by hand afterwards shows that it was left in place.
TEST_F(KeygenResults, WithoutTheIdentitySeedTheResultWaits) {
  app->identity.user_identity_seed.reset();
  app->identity.seed_key.reset();
  result_for(friend_contact().id);
  EXPECT_FALSE(ui::check_clutch_keygens(*app));
  EXPECT_TRUE(app->worker_channels->keygen.rx.try_recv()) << "still in the channel";
}

// The friend's ceremony is owned by our sibling device; each case sets what
// the gate weighs and says how the result ends.
TEST_F(KeygenResults, TheOwnershipGate) {
  // Parked drops the keys and slots and keeps the named owner. Claimed keeps the keys, makes this
  // device the owner and tells the siblings. Unclaimed keeps the keys but leaves the owner as
  // named and pushes nothing.
  enum class End { parked, claimed, unclaimed };
  struct Case {
    const char* name;
    std::function<void()> arrange;
    End end;
    const char* line;
  };
  const std::int64_t ttl = ui::kRoundTtlTicks;
  const std::vector<Case> cases = {
      {"the peer did not offer here", [] {}, End::parked,
       "CLUTCH \u00a74.2: dropping keygen result for deadbeef \u2014 round was parked while keygen ran"},
      {"the roster is exactly one TTL old",
       [&] {
         their_offer(true);
         // An age equal to the TTL still counts as a recent claim, so the round is parked although
         // the peer offered here.
         friend_contact().roster_updated = qxd::OrvenTime::now(clock) - ttl;
       },
       End::parked, "CLUTCH \u00a74.2: deadbeef offered here but the named owner claimed recently"},
      {"the roster is one tick older",
       [&] {
         their_offer(true);
         // One tick past the TTL the owner counts as silent. Together with the case above this
         // fixes the comparison: age ttl parks, age ttl + 1 claims.
         friend_contact().roster_updated = qxd::OrvenTime::now(clock) - ttl - 1;
       },
       End::claimed, "CLUTCH \u00a74.2: deadbeef offered at THIS device and the named owner has been silent"},
      {"the owner was heard offline",
       [&] {
         // An owner known to be offline does not hold the round back, even though the peer made no
         // offer to this device. The two fields go together: the sibling has been heard from, and
         // what was heard is that it is offline.
         sibling().presence_heard = true;
         sibling().online = false;
       },
       End::unclaimed, "CLUTCH: Sent offer to deadbeef"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    add_contacts();
    friend_contact().pubkey = filled(0x77);
    // The owner sorts above our device key, so no lower device defers the claim.
    sibling().pubkey = filled(0xFF);
    sibling().online = true;
    // Names the sibling as owner, by the device key given to it above.
    friend_contact().ceremony_owner = filled(0xFF);
    pushes = 0;
    logging::clear_log();
    // Runs after the defaults, because a case may override them; the last one sets the sibling
    // offline again.
    k.arrange();
    result_for(friend_contact().id);
    // True for a parked result as well: it was taken from the channel and changed the round, even
    // though its keys were dropped.
    EXPECT_TRUE(ui::check_clutch_keygens(*app));
    EXPECT_EQ(log_lines_starting(k.line).size(), 1u);
    const types::Contact& c = friend_contact();
    switch (k.end) {
      case End::parked:
        EXPECT_FALSE(c.round.keypairs);
        EXPECT_TRUE(c.round.slots.empty());
        EXPECT_EQ(c.ceremony_owner, filled(0xFF));
        EXPECT_EQ(pushes, 0);
        break;
      case End::claimed:
        EXPECT_TRUE(c.round.keypairs);
        EXPECT_EQ(c.ceremony_owner, ours);
        // The claim also renews the roster time, so the new owner's claim counts as recent from
        // now on.
        EXPECT_EQ(c.roster_updated, qxd::OrvenTime::now(clock));
        EXPECT_EQ(pushes, 1) << "the siblings learn the new owner";
        break;
      case End::unclaimed:
        EXPECT_TRUE(c.round.keypairs);
        EXPECT_EQ(c.ceremony_owner, filled(0xFF));
        EXPECT_EQ(pushes, 0);
        break;
    }
  }
}

// The wait is measured from the first deferral. That happens at 0 seconds, the result at 300
// seconds still defers, and the one at 301 claims. Our device key lies between the two siblings'
// keys of 0x00 and 0xFF bytes, so only the first of them can defer us.
TEST_F(KeygenResults, ALowerLiveDeviceDefersTheClaimFor301WholeSeconds) {
  // A copy, changed and then appended; the original sibling stays in the list as the named owner.
  types::Contact lower = sibling();
  lower.id = filled(0xA3);
  lower.pubkey = filled(0x00);
  lower.online = true;
  app->contacts.push_back(lower);
  sibling().pubkey = filled(0xFF);
  sibling().online = true;
  friend_contact().ceremony_owner = filled(0xFF);
  // Must be repeated before every result: a deferral resets the round, which loses the peer's
  // offer, and the roster age has to be one tick past the TTL at the clock's present time.
  const auto offered_and_silent = [&] {
    their_offer(true);
    friend_contact().roster_updated = qxd::OrvenTime::now(clock) - ui::kRoundTtlTicks - 1;
  };
  const char* deferring = "CLUTCH \u00a74.2: deadbeef offered here but a lower fleet device is online";
  for (auto wait : {std::chrono::seconds(0), std::chrono::seconds(300)}) {
    SCOPED_TRACE(wait.count());
    clock.advance(wait);
    offered_and_silent();
    logging::clear_log();
    result_for(friend_contact().id);
    EXPECT_TRUE(ui::check_clutch_keygens(*app));
    EXPECT_EQ(log_lines_starting(deferring).size(), 1u);
    EXPECT_FALSE(friend_contact().round.keypairs);
    // If the reset cleared this mark, each result would start the wait anew and the claim would
    // never come.
    EXPECT_TRUE(friend_contact().round.claim_deferred_since) << "the deferral survives the reset";
    EXPECT_EQ(friend_contact().ceremony_owner, filled(0xFF));
  }
  clock.advance(std::chrono::seconds(1));
  offered_and_silent();
  result_for(friend_contact().id);
  EXPECT_TRUE(ui::check_clutch_keygens(*app));
  EXPECT_EQ(friend_contact().ceremony_owner, ours);
  // Cleared by the claim, so a later deferral starts its own wait.
  EXPECT_FALSE(friend_contact().round.claim_deferred_since);
  EXPECT_TRUE(friend_contact().round.keypairs);
}

// For a friend, an online owner other than this device and no offer from the peer would park the
// round, as in the gate test. A sibling's result is adopted all the same, and our offer goes into
// the slot of the party derived from our device key.
TEST_F(KeygenResults, ASiblingResultNeverMeetsTheGate) {
  sibling().ceremony_owner = filled(0xFF);
  sibling().online = true;
  result_for(sibling().id);
  EXPECT_TRUE(ui::check_clutch_keygens(*app));
  EXPECT_TRUE(sibling().round.keypairs);
  EXPECT_EQ(slot(sibling(), types::sibling_party_id(ours)).offer, types::public_half(some_keypairs(0x44)));
}

// What follows adoption depends on what the round already holds: one provenance is too few for an
// id, two give the id and start the encapsulation, and a queued response starts the decapsulation
// whether or not there is an id.
TEST_F(KeygenResults, TheCeremonyIdAndTheKemJobs) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::vector<std::string> threads;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"one provenance asks for the ceremony id", [this] { their_offer(false); }, {},
       "CLUTCH: Keypairs ready for deadbeef - need ceremony_id for KEM response (have 1 offer provenances)"},
      {"two provenances make the id and start the encapsulation", [this] { their_offer(true); },
       {"clutch-kem-encap"}, "CLUTCH: Will spawn KEM encapsulation for deadbeef (post-keygen)"},
      {"a queued response is decapsulated without an id",
       [this] {
         // No offer from the peer is arranged here, so the round has only our own provenance and
         // the decapsulation must start without a ceremony id.
         friend_contact().round.queued_kem_response.emplace();
         friend_contact().round.queued_kem_response->target_hqc = 0x0807060504030201;
       },
       {"clutch-kem-decap"}, "CLUTCH: Spawning decap for queued KEM from deadbeef"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    add_contacts();
    friend_contact().pubkey = filled(0x77);
    started.clear();
    logging::clear_log();
    k.arrange();
    result_for(friend_contact().id);
    EXPECT_TRUE(ui::check_clutch_keygens(*app));
    EXPECT_EQ(started, k.threads);
    EXPECT_EQ(log_lines_starting(k.line).size(), 1u);
    const types::CeremonyRound& r = friend_contact().round;
    // Each in-flight flag must be set exactly when its worker was started; a flag without a worker
    // would wait for a result that cannot come.
    EXPECT_EQ(r.encap_in_flight, k.threads == std::vector<std::string>{"clutch-kem-encap"});
    EXPECT_EQ(r.decap_in_flight, k.threads == std::vector<std::string>{"clutch-kem-decap"});
    // The queued response must be consumed when its job starts, or a later result could
    // decapsulate it a second time.
    EXPECT_FALSE(r.queued_kem_response);
    const std::size_t provenances = r.offer_provenances.size();
    EXPECT_EQ(r.ceremony_id.has_value(), provenances >= 2);
    if (provenances >= 2) {
      // Computed again from the round's own provenances, so the test checks how the id is derived
      // and not only that there is one.
      EXPECT_EQ(*r.ceremony_id, types::ceremony_id_digest(identity, friend_contact().identity_key, r.offer_provenances));
    }
  }
}

TEST_F(KeygenResults, CompleteSlotsStartTheCompletionUnlessOurEncapsulationRuns) {
  for (bool encap_running : {true, false}) {
    SCOPED_TRACE(encap_running);
    add_contacts();
    types::Contact& c = friend_contact();
    c.pubkey = filled(0x77);
    // Set before their_offer, because the slots are made for, and found by, this identity key.
    c.identity_key = primitives::Ed25519KeyPair::from_seed(filled(0x21)).public_key();
    their_offer(true);
    slot(c, c.identity_key).decap_secrets = clutch_secrets_of(2);
    // With both sides' secrets in place, only our own offer is still open, and adopting the result
    // fills it. The slots are then complete, and a running encapsulation is all that can hold the
    // completion back.
    slot(c, identity).encap_secrets = clutch_secrets_of(1);
    c.round.encap_in_flight = encap_running;
    started.clear();
    logging::clear_log();
    result_for(c.id);
    EXPECT_TRUE(ui::check_clutch_keygens(*app));
    if (encap_running) {
      EXPECT_TRUE(started.empty());
      EXPECT_EQ(log_lines_starting("CLUTCH: slots complete for deadbeef after keygen but our encap is still in flight")
                    .size(),
                1u);
    } else {
      // Only the completion is started. The encapsulation secrets are already there, so no second
      // encapsulation may run.
      EXPECT_EQ(started, std::vector<std::string>{"clutch-ceremony"});
      EXPECT_TRUE(friend_contact().round.completion_running);
    }
  }
}

// Starts from a round well under way, with keys, the peer's offer, a ceremony id and a friendship,
// and expects the re-key to drop all of them, ask for one key generation and save the contact.
TEST_F(KeygenResults, ARekeyStartsAFreshRoundAndSavesTheContact) {
  std::vector<Id32> keygens;
  // Records the request and returns a handle without generating keys, so the state right after the
  // re-key can be examined.
  app->spawners.clutch_keygen = [&](const std::array<std::uint8_t, 32>& id) {
    keygens.push_back(id);
    return std::make_shared<types::KeygenProgress>();
  };
  types::Contact& c = friend_contact();
  their_offer(true);
  c.round.keypairs = some_keypairs(0x44);
  c.round.ceremony_id = filled(0xCE);
  c.friendship_id = filled(0xF1);
  // Puts the old friendship id into the vault first. When the record is decoded at the end, its
  // absence shows that the re-key overwrote the record and did not merely change memory.
  ASSERT_TRUE(storage::save_contact(c, *h.vault));
  ui::start_rekey(*app, kFriend);
  EXPECT_EQ(keygens, std::vector<Id32>{c.id});
  EXPECT_TRUE(c.keygen_in_flight);
  EXPECT_TRUE(c.keygen_handle);
  EXPECT_FALSE(c.friendship_id);
  EXPECT_FALSE(c.round.keypairs);
  EXPECT_FALSE(c.round.ceremony_id);
  // The fresh round has slots for both parties again, but the peer's old offer must not be carried
  // over into it.
  ASSERT_EQ(c.round.slots.size(), 2u);
  EXPECT_FALSE(slot(c, c.identity_key).offer);
  auto saved = h.vault->get(storage::entry_key("state", c.identity_key));
  ASSERT_TRUE(saved && *saved) << "the re-keyed contact is saved";
  types::Contact back;
  ASSERT_TRUE(types::decode_contact_state(back, **saved));
  EXPECT_FALSE(back.friendship_id);
}

}  // namespace
}  // namespace qorvat::testing
