// The ceremony's pickup steps on a manual clock: the keygen start with its
// gate, ownership and fleet-first rules and the heavy weave; the KEM results
// taken into the round (with the response sent and the next encapsulation
// started); the completion check; and the clutch drains. Workers and the
// completion are recorders.

#include <gtest/gtest.h>

#include <future>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/round_codec.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using types::Id32;

// Differs from the byte that fills a contact's pubkey (0x23 for tag 0x20), so a test can tell a
// response sent to the device that made the offer from one sent to the contact's own device.
constexpr std::uint8_t kOfferDevice = 0xD2;

// Runs the pickups against a real AppState whose starters only record their calls. A test plays
// the worker itself: it puts a result on a worker channel with deliver(), runs one pickup, then
// checks the contact, the log, the recorders and the queued network requests.
class ClutchPickups : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    requests.emplace(attach_network_requests());
    app->worker_channels.emplace();
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    // Read from the identity after its seed is in place. new_ceremony_state and ours() both use
    // this id, so our slot is found only if they agree on it.
    own = *types::party_id(app->identity, false);
    // No key generation runs here, so nothing ever clears keygen_in_flight. A test that needs a
    // second start clears the flag itself.
    app->spawners.clutch_keygen = [this](const Id32& id) {
      keygens.push_back(id);
      return progress;
    };
    app->reassign_ceremony_owner = [this](AppState&, std::string_view reason) { reassigns.emplace_back(reason); };
    app->clutch_starters.kem_encap = [this](AppState&, types::ClutchPublicKeys peer, const types::ClutchEncapCaller& c) {
      encaps.push_back({std::move(peer), c});
    };
    // Records the contact's position in app->contacts, not its id.
    app->clutch_starters.completion = [this](AppState&, std::size_t contact) { completions.push_back(contact); };
  }

  // Each key is filled with its own offset from the tag, so a mix-up shows as a wrong byte. For
  // tag 0x20 the id is 0x20.., the identity key 0x21.., the hash 0x22.. (logged as 22222222) and
  // the device key 0x23... Keep tags several values apart so that these do not overlap. Tests that
  // add another contact go back to app->contacts[i], since growth may invalidate the returned
  // reference.
  types::Contact& add_friend(std::uint8_t tag) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(tag);
    c.identity_key = filled(static_cast<std::uint8_t>(tag + 1));
    c.identity_hash = filled(static_cast<std::uint8_t>(tag + 2));
    c.pubkey = filled(static_cast<std::uint8_t>(tag + 3));
    return c;
  }
  // A sibling on device tag + 3. With `probed` false it holds back friends' keygens under the
  // fleet-first rule.
  types::Contact& add_sibling(std::uint8_t tag, bool probed) {
    types::Contact& c = add_friend(tag);
    c.sibling = true;
    c.sibling_conversation_id = filled(static_cast<std::uint8_t>(tag + 4));
    c.sibling_participant_count = 1;
    c.presence_heard = probed;
    c.clutch_state = types::ClutchState::Complete;  // its own ceremony is done
    return c;
  }

  // The generation byte fills the HQC public key, and decap_for() takes its prefix from that key.
  // Two generations therefore give two prefixes, which is how a result for replaced key pairs is
  // told apart.
  static types::ClutchKeypairs keypairs(std::uint8_t generation) {
    types::ClutchKeypairs k;
    k.pairs[types::pair_slot(types::ClutchAlgorithm::hqc256)].public_key = base::Bytes(16, generation);
    k.x25519_public = filled(generation);
    return k;
  }
  static types::ClutchPublicKeys offer(std::uint8_t tag) {
    types::ClutchPublicKeys k;
    k.x25519 = filled(tag);
    k.keys[0] = base::Bytes(4, tag);
    return k;
  }
  // The tag survives in x25519, so a test can read back which result ended up in a slot.
  static types::ClutchSecrets secrets(std::uint8_t tag) {
    types::ClutchSecrets s;
    s.x25519 = base::Secret<32>(filled(tag));
    return s;
  }

  // A friend in an open round: our key pairs, their offer from kOfferDevice.
  types::Contact& in_round(std::uint8_t tag) {
    types::Contact& c = add_friend(tag);
    // Creates the slots that ours() and theirs() look up, so it has to come before them.
    types::new_ceremony_state(c, own);
    c.round.ceremony_id = filled(0xC0);
    c.round.keypairs = keypairs(1);
    // Our offer is the public half of the very pairs the round holds. Neither slot has secrets
    // yet: the round is full only when our slot has encap_secrets and theirs has decap_secrets.
    ours(c).offer = types::public_half(*c.round.keypairs);
    theirs(c).offer = offer(0x44);
    theirs(c).offer_device = filled(kOfferDevice);
    return c;
  }
  // Dereferences the search result directly, so the contact must already have its ceremony slots.
  // The same holds for theirs().
  types::ClutchSlot& ours(types::Contact& c) { return *std::ranges::find(c.round.slots, own, &types::ClutchSlot::party); }
  types::ClutchSlot& theirs(types::Contact& c) {
    return *std::ranges::find(c.round.slots, c.identity_key, &types::ClutchSlot::party);
  }

  // Builds what the encapsulation worker would send back. The result applies only if `round`
  // equals the contact's ceremony id, 0xC0.. after in_round(); without a round it gets 0xEE..,
  // which matches no round here.
  types::ClutchEncapResult encap_for(const types::Contact& c, std::optional<Id32> round) {
    types::ClutchEncapResult r;
    // Eight different bytes, so the order in which the response carries them can be checked.
    r.body.target_hqc = 0x0807060504030201;
    r.body.x25519 = filled(0x61);
    r.body.ciphertexts[types::secret_slot(types::ClutchAlgorithm::hqc256)] = base::Bytes(3, 0x62);
    r.secrets = secrets(0x63);
    r.caller = types::ClutchEncapCaller{.contact_id = c.id, .ceremony_id = round.value_or(filled(0xEE)),
                                        .conversation_token = filled(0x64)};
    return r;
  }
  void deliver(types::ClutchEncapResult r) { ASSERT_TRUE(app->worker_channels->kem_encapsulation.tx.send(std::move(r))); }
  void deliver(types::ClutchDecapResult r) { ASSERT_TRUE(app->worker_channels->kem_decapsulation.tx.send(std::move(r))); }
  // With `usable` false the secrets stay empty, which is how a result reports material that could
  // not be used. `generation` must be 1 to match the pairs from in_round().
  static types::ClutchDecapResult decap_for(const types::Contact& c, std::uint8_t generation, bool usable = true) {
    types::ClutchDecapResult r;
    r.contact_id = c.id;
    r.our_hqc_prefix = types::hqc_prefix(keypairs(generation).pair(types::ClutchAlgorithm::hqc256).public_key);
    if (usable) r.secrets = secrets(0x71);
    return r;
  }

  // Empties the queue, so a second call returns only what was sent since the first.
  std::vector<network::status::ClutchKemResponseRequest> responses() {
    std::vector<network::status::ClutchKemResponseRequest> out;
    while (auto r = requests->ceremonies.kem_responses.try_recv()) out.push_back(std::move(*r));
    return out;
  }

  struct Encap {
    types::ClutchPublicKeys peer;
    types::ClutchEncapCaller caller;
  };
  Id32 own{};
  std::optional<network::status::NetworkRequestReceivers> requests;
  // Shared with the keygen recorder, so a test can check that the contact keeps the very handle
  // the spawner returned.
  std::shared_ptr<types::KeygenProgress> progress = std::make_shared<types::KeygenProgress>();
  std::vector<Id32> keygens;
  std::vector<std::string> reassigns;
  std::vector<Encap> encaps;
  std::vector<std::size_t> completions;
};

// --- the keygen start ---------------------------------------------------------

TEST_F(ClutchPickups, TheKeygenGatePassesEvery250MsAndAsksForTheOwnerReassignEachTime) {
  // The calls fall at 0, 100, 249, 250 and 550 ms. The one at 249 is a millisecond short of the
  // interval and is refused, the next is exactly on it and passes. There are no contacts, so the
  // reassign request does not depend on a keygen being startable.
  for (auto step : {0ms, 100ms, 149ms, 1ms, 300ms}) {
    clock.advance(step);
    spawn_next_pending_keygen(*app);
  }
  // Passes at 0, 250 and 550 ms.
  EXPECT_EQ(reassigns, (std::vector<std::string>{"keygen pickup", "keygen pickup", "keygen pickup"}));
}

TEST_F(ClutchPickups, FriendsWaitForEverySiblingToBeProbedThenOneKeygenStarts) {
  add_friend(0x20);
  add_friend(0x30);
  add_sibling(0x40, false);
  // Steps of 300 ms clear the 250 ms gate each time, so all three passes reach the fleet-first
  // rule. The single log line below shows that holding is reported once, not on every pass.
  for (int i = 0; i < 3; ++i) {
    spawn_next_pending_keygen(*app);
    clock.advance(300ms);
  }
  EXPECT_TRUE(keygens.empty());
  const auto holding = lines_starting("CLUTCH: fleet-first \u2014 holding");
  ASSERT_EQ(holding.size(), 1u);
  EXPECT_NE(holding[0].find("holding 2 friend keygen(s)"), std::string::npos) << holding[0];

  // Index 2 is the sibling, added after both friends. The loop ended with an advance, so the next
  // pass is not stopped by the interval. It starts only the first friend's keygen; the second has
  // to wait for that one.
  app->contacts[2].presence_heard = true;
  spawn_next_pending_keygen(*app);
  EXPECT_EQ(lines_starting("CLUTCH: fleet-first gate released").size(), 1u);
  EXPECT_EQ(keygens, std::vector<Id32>{filled(0x20)});
  EXPECT_TRUE(app->contacts[0].keygen_in_flight);
  EXPECT_EQ(app->contacts[0].keygen_handle, progress);
}

TEST_F(ClutchPickups, OnlySiblingsOfTheFoldedFleetHoldTheGate) {
  add_friend(0x20);
  add_sibling(0x40, false);  // device 0x43
  // The list names 0x99.. and leaves out the sibling's 0x43.., so that sibling no longer counts
  // although it was never probed. The test above sets no list, and there an unprobed sibling does
  // hold the gate.
  app->fleet_member_keys = {filled(0x99)};
  spawn_next_pending_keygen(*app);
  EXPECT_EQ(keygens, std::vector<Id32>{filled(0x20)}) << "a sibling outside the fold holds nothing";
}

TEST_F(ClutchPickups, NoSecondKeygenStartsWhileOneRuns) {
  // The flag sits on one friend and blocks the other: the limit is one keygen for the whole app,
  // not one per contact.
  add_friend(0x20).keygen_in_flight = true;
  add_friend(0x30);
  for (int i = 0; i < 5; ++i) {
    spawn_next_pending_keygen(*app);
    clock.advance(300ms);
  }
  EXPECT_TRUE(keygens.empty());
}

TEST_F(ClutchPickups, WhichFriendGetsAKeygen) {
  const std::int64_t second = qxd::OrvenTime::ticks_per_second;
  struct Case {
    const char* what;
    std::function<void(QorvatApp&, types::Contact&)> arrange;
    bool starts;
  };
  // Each row changes one thing about a friend who would otherwise get a keygen. The two hold rows
  // bracket a limit of about 300 s: 299 s after the hold the friend still waits, at 301 s it may
  // start.
  const std::vector<Case> cases = {
      {"a Pending friend", [](QorvatApp&, types::Contact&) {}, true},
      {"no consent", [](QorvatApp&, types::Contact& c) { c.consent = false; }, false},
      {"locked out", [](QorvatApp&, types::Contact& c) { c.locked_out = true; }, false},
      {"yielded", [](QorvatApp&, types::Contact& c) { c.yielded = true; }, false},
      {"key pairs held", [](QorvatApp&, types::Contact& c) { c.round.keypairs = keypairs(1); }, false},
      {"complete", [](QorvatApp&, types::Contact& c) { c.clutch_state = types::ClutchState::Complete; }, false},
      {"nobody else in the conversation", [this](QorvatApp&, types::Contact& c) { c.identity_key = own; }, false},
      {"round held 299 s ago",
       [&](QorvatApp& a, types::Contact& c) { c.round_hold = qxd::OrvenTime::now(a.clock()) - 299 * second; }, false},
      {"round held 301 s ago",
       [&](QorvatApp& a, types::Contact& c) { c.round_hold = qxd::OrvenTime::now(a.clock()) - 301 * second; }, true},
      {"owned by an online sibling",
       [this](QorvatApp&, types::Contact& c) {
         // The owner is the device key of the sibling added next, 0x50 + 3. It is set before the
         // add because growing the contact list may leave `c` dangling.
         c.ceremony_owner = filled(0x53);
         add_sibling(0x50, true).online = true;  // device 0x53
       },
       false},
      {"owned by an offline, probed sibling",
       [this](QorvatApp&, types::Contact& c) {
         c.ceremony_owner = filled(0x53);
         // Probed, so the fleet-first rule does not stop the friend, but offline, so its ownership
         // does not either. Only `online` differs from the row above.
         add_sibling(0x50, true);
       },
       true},
      {"owned by a device that is none of ours", [](QorvatApp&, types::Contact& c) { c.ceremony_owner = filled(0x77); },
       true},
      {"owned and woven elsewhere",
       [](QorvatApp&, types::Contact& c) {
         // The same foreign owner as in the row above, which did not block. Here owner_woven alone
         // makes the difference.
         c.ceremony_owner = filled(0x77);
         c.owner_woven = true;
       },
       false},
  };
  for (const Case& c : cases) {
    app->contacts.clear();
    keygens.clear();
    // The clock stands still between rows, so without this reset the 250 ms interval would refuse
    // every row after the first.
    app->keygen_gate_at.reset();
    types::Contact& f = add_friend(0x20);
    c.arrange(*app, f);
    spawn_next_pending_keygen(*app);
    EXPECT_EQ(keygens.size(), c.starts ? 1u : 0u) << c.what;
  }
}

TEST_F(ClutchPickups, ADueHeavyWeaveStartsOverAndPassesTheFleetFirstGate) {
  types::Contact& f = add_friend(0x20);
  // A complete friend gets no keygen by itself. The due weave has to put it back to Pending first,
  // within the same pass.
  f.clutch_state = types::ClutchState::Complete;
  f.era_weave_due = 1;
  f.friendship_id = filled(0x3A);
  auto chains = types::make_friendship_chains(filled(0x3A), {own, f.identity_key}, {}, {}, {}, {}, {});
  // The lane root and era index become the friend's era_prior: the tag of the 0x51.. key together
  // with index 4. The chains are stored under the friend's friendship_id, which ties the two
  // together.
  chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
  chains.era_index = 4;
  app->friendships.emplace_back(filled(0x3A), std::move(chains));
  add_friend(0x30).era_weave_due = 1;  // complete with no chains: nothing to weave
  app->contacts[1].clutch_state = types::ClutchState::Complete;
  add_sibling(0x40, false);  // holds the gate

  spawn_next_pending_keygen(*app);
  // Read again by index, because two contacts were added after `f` was taken.
  const types::Contact& armed = app->contacts[0];
  EXPECT_EQ(armed.clutch_state, types::ClutchState::Pending);
  EXPECT_EQ(armed.era_prior, (types::EraPrior{types::era_tag_of_key(filled(0x51)), 4}));
  EXPECT_EQ(armed.era_weave_due, 0u);
  EXPECT_EQ(lines_starting("ERA: heavy weave armed for").size(), 1u);
  EXPECT_EQ(keygens, std::vector<Id32>{filled(0x20)}) << "armed and started in the same pass";

  clock.advance(300ms);
  // Stands in for the finished keygen. With the flag left on, the running keygen would still be in
  // the way of this pass.
  app->contacts[0].keygen_in_flight = false;
  spawn_next_pending_keygen(*app);
  // This prefix does not match the "heavy weave armed for" line of the first friend, so the count
  // covers the dropped weave alone. Dropping clears the due mark and leaves the friend Complete,
  // so it is not tried again.
  EXPECT_EQ(lines_starting("ERA: heavy weave for").size(), 1u) << "the second friend's weave is dropped";
  EXPECT_EQ(app->contacts[1].era_weave_due, 0u);
  EXPECT_EQ(app->contacts[1].clutch_state, types::ClutchState::Complete);
}

// --- encapsulation results ------------------------------------------------------

TEST_F(ClutchPickups, EncapResultsThatCannotBeAppliedAreDroppedWithTheirLine) {
  in_round(0x20).round.encap_in_flight = true;
  add_friend(0x30);  // no round at all
  types::Contact& f = app->contacts[0];
  struct Case {
    types::ClutchEncapResult result;
    const char* line;
  };
  std::vector<Case> cases;
  cases.push_back({encap_for(f, filled(0xEE)), "CLUTCH: KEM encap result is for round eeeeeeee\u2026 but the slot is on c0c0c0c0"});
  // Same round id as the case before, but this contact never opened a round, so the line says
  // "none" in place of an id.
  cases.push_back({encap_for(app->contacts[1], filled(0xEE)),
                   "CLUTCH: KEM encap result is for round eeeeeeee\u2026 but the slot is on none"});
  types::ClutchEncapResult stranger = encap_for(f, filled(0xC0));
  // The round id is right and only the contact is unknown, so the lookup by contact is what
  // rejects it.
  stranger.caller.contact_id = filled(0x99);
  cases.push_back({std::move(stranger), "CLUTCH: KEM encap result contact_id 99999999... not found in contacts!"});
  for (Case& c : cases) {
    logging::clear_log();
    deliver(std::move(c.result));
    // True means a result was taken off the channel, not that it was applied. The final call, on
    // an empty channel, returns false.
    EXPECT_TRUE(check_clutch_kem_encaps(*app));
    EXPECT_EQ(lines_starting(c.line).size(), 1u) << c.line;
  }
  EXPECT_TRUE(app->contacts[0].round.encap_in_flight) << "only a matching round clears the flag";
  EXPECT_FALSE(ours(app->contacts[0]).encap_secrets);
  EXPECT_TRUE(responses().empty());
  EXPECT_TRUE(completions.empty());
  EXPECT_FALSE(check_clutch_kem_encaps(*app)) << "nothing waiting";
}

TEST_F(ClutchPickups, AnEncapResultIsStoredAnsweredAndCompletesAFullRound) {
  types::Contact& f = in_round(0x20);
  f.round.encap_in_flight = true;
  // Their half is already in, so the encapsulation delivered below is the last piece and must
  // trigger the completion.
  theirs(f).decap_secrets = secrets(0x71);
  f.devices.push_back(types::ContactDevice{.public_addr = network::SocketAddr::v4({203, 0, 113, 5}, 4000),
                                           .lan_addr = network::SocketAddr::v4({192, 168, 1, 5}, 4001),
                                           .device_key = filled(kOfferDevice)});
  // Has no address and did not make the offer, yet it still appears among the relay keys, after
  // the offering device.
  f.devices.push_back(types::ContactDevice{.device_key = filled(0x23)});
  deliver(encap_for(f, filled(0xC0)));
  ASSERT_TRUE(check_clutch_kem_encaps(*app));

  const types::Contact& c = app->contacts[0];
  EXPECT_FALSE(c.round.encap_in_flight);
  ASSERT_TRUE(ours(app->contacts[0]).encap_secrets);
  EXPECT_EQ(ours(app->contacts[0]).encap_secrets->x25519, base::Secret<32>(filled(0x63)));

  const auto sent = responses();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device_key, filled(kOfferDevice));
  // The LAN address is tried as the main one and the public address becomes the alternative.
  EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({192, 168, 1, 5}, 4001));
  EXPECT_EQ(sent[0].alt_addr, network::SocketAddr::v4({203, 0, 113, 5}, 4000));
  EXPECT_EQ(sent[0].relay_keys, (std::vector<Id32>{filled(kOfferDevice), filled(0x23)}));
  // Token and provenance come from the caller data that travelled with the result: 0x64.. is its
  // conversation token and 0xC0.. its ceremony id.
  EXPECT_EQ(sent[0].tok, filled(0x64));
  EXPECT_EQ(sent[0].provenance, filled(0xC0));
  EXPECT_EQ(sent[0].hqc256_ct, base::Bytes(3, 0x62));
  // The number 0x0807060504030201 goes out with its lowest byte first.
  EXPECT_EQ(sent[0].target_hqc, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(sent[0].signer_key, app->services->device_keys()->ed25519_public_key());

  EXPECT_EQ(completions, std::vector<std::size_t>{0});
  EXPECT_EQ(lines_starting("CLUTCH: All slots complete for 22222222 after KEM encap - triggering ceremony").size(), 1u);
}

TEST_F(ClutchPickups, WithoutTheOfferingDevicesAddressTheResponseGoesToTheContactsDevice) {
  types::Contact& f = in_round(0x20);
  f.ip = network::SocketAddr::v4({198, 51, 100, 7}, 5000);
  f.devices.push_back(types::ContactDevice{.device_key = filled(kOfferDevice)});  // no addresses
  deliver(encap_for(f, filled(0xC0)));
  ASSERT_TRUE(check_clutch_kem_encaps(*app));
  const auto sent = responses();
  ASSERT_EQ(sent.size(), 1u);
  // 0x23 is the contact's pubkey, paired here with the contact's own `ip`. That key also leads the
  // relay list, although the device list names only the offering device.
  EXPECT_EQ(sent[0].device_key, filled(0x23));
  EXPECT_EQ(sent[0].addr, network::SocketAddr::v4({198, 51, 100, 7}, 5000));
  EXPECT_EQ(sent[0].relay_keys.front(), filled(0x23));
  EXPECT_TRUE(completions.empty()) << "their slot has no secrets yet";
}

TEST_F(ClutchPickups, FullSlotsDoNotCompleteARoundThatCannotOrAlreadyDoes) {
  struct Case {
    std::function<void(types::Contact&)> arrange;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {[](types::Contact& c) { c.round.eggs_produced = true; }, "this round already produced its eggs"},
      {[](types::Contact& c) {
         // The key pairs are gone but the ceremony id is still 0xC0.., so the result is accepted
         // into the slot and only the completion is refused.
         c.clutch_state = types::ClutchState::AwaitingProof;
         c.round.keypairs.reset();
       },
       "no round is open (completed, keypairs retired)"},
      {[](types::Contact& c) { c.round.completion_running = true; }, "its completion is already running"},
  };
  for (const Case& c : cases) {
    app->contacts.clear();
    logging::clear_log();
    types::Contact& f = in_round(0x20);
    // With their secrets present, the delivered result fills both slots in every case, so each one
    // gets as far as the completion check and is stopped there for its own reason.
    theirs(f).decap_secrets = secrets(0x71);
    c.arrange(f);
    deliver(encap_for(f, filled(0xC0)));
    ASSERT_TRUE(check_clutch_kem_encaps(*app));
    const auto lines = lines_starting("CLUTCH: slots complete for 22222222 after KEM encap but");
    ASSERT_EQ(lines.size(), 1u) << c.reason;
    EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
  }
  EXPECT_TRUE(completions.empty());
}

// --- decapsulation results ------------------------------------------------------

TEST_F(ClutchPickups, ADecapResultFillsTheirSlotBackfillsOurOfferAndStartsOneEncap) {
  for (std::uint8_t tag : {0x20, 0x30}) {
    types::Contact& f = in_round(tag);
    // Taken away so that the pickup has to rebuild it from the round's key pairs.
    ours(f).offer.reset();
    f.round.decap_in_flight = true;
  }
  deliver(decap_for(app->contacts[0], 1));
  deliver(decap_for(app->contacts[1], 1));
  // Both results are waiting, and one call takes them both.
  ASSERT_TRUE(check_clutch_kem_decaps(*app));

  for (std::size_t i : {0u, 1u}) {
    types::Contact& c = app->contacts[i];
    EXPECT_FALSE(c.round.decap_in_flight);
    ASSERT_TRUE(theirs(c).decap_secrets);
    EXPECT_EQ(ours(c).offer, types::public_half(*c.round.keypairs));
  }
  EXPECT_EQ(lines_starting("CLUTCH: Backfilled our own offer in local slot (on decap)").size(), 2u);
  // Both contacts could now encapsulate, but only the first is started. The second keeps its
  // decapsulated secrets and its flag stays off.
  ASSERT_EQ(encaps.size(), 1u) << "one encapsulation per pass";
  const types::Contact& first = app->contacts[0];
  EXPECT_TRUE(first.round.encap_in_flight);
  EXPECT_FALSE(app->contacts[1].round.encap_in_flight);
  EXPECT_EQ(encaps[0].peer, offer(0x44));
  EXPECT_EQ(encaps[0].caller.contact_id, first.id);
  EXPECT_EQ(encaps[0].caller.ceremony_id, filled(0xC0));
  EXPECT_EQ(encaps[0].caller.conversation_token, session::contact_conversation(first, own).token);
  EXPECT_TRUE(completions.empty()) << "our encapsulation is still missing";

  // A repeat for the other is dropped before it could start anything.
  deliver(decap_for(app->contacts[1], 1));
  check_clutch_kem_decaps(*app);
  EXPECT_EQ(encaps.size(), 1u) << "a duplicate starts nothing";
  EXPECT_EQ(lines_starting("CLUTCH: duplicate decap for 32323232").size(), 1u);
}

TEST_F(ClutchPickups, DecapResultsThatCannotBeAppliedAreDropped) {
  theirs(in_round(0x20)).decap_secrets = secrets(0x72);
  types::Contact& g = in_round(0x30);
  struct Case {
    types::ClutchDecapResult result;
    const char* line;
  };
  std::vector<Case> cases;
  cases.push_back({decap_for(app->contacts[0], 1), "CLUTCH: duplicate decap for 22222222"});
  // Generation 9 gives an HQC prefix that differs from that of the round's pairs, which are
  // generation 1.
  cases.push_back({decap_for(g, 9), "CLUTCH: decap result is for a superseded keypair generation of 32323232"});
  cases.push_back({decap_for(g, 1, false), "CLUTCH: KEM response carries malformed material"});
  types::ClutchDecapResult stranger = decap_for(g, 1);
  stranger.contact_id = filled(0x99);
  cases.push_back({std::move(stranger), "CLUTCH: decap result for a contact that no longer exists"});
  for (Case& c : cases) {
    app->contacts[1].round.decap_in_flight = true;
    logging::clear_log();
    deliver(std::move(c.result));
    EXPECT_TRUE(check_clutch_kem_decaps(*app));
    EXPECT_EQ(lines_starting(c.line).size(), 1u) << c.line;
  }
  EXPECT_FALSE(theirs(app->contacts[1]).decap_secrets);
  // Still the 0x72 secrets: the duplicate, which carried 0x71, did not overwrite them.
  EXPECT_EQ(theirs(app->contacts[0]).decap_secrets->x25519, base::Secret<32>(filled(0x72)));
  EXPECT_TRUE(encaps.empty());
}

TEST_F(ClutchPickups, NothingIsTakenWhileTheDeviceKeysAreNotLoaded) {
  // A service set without device keys. The fresh app has none of the fixture's channels, so they
  // are created again.
  app = testing::make_test_app(std::make_shared<services::Services>(nullptr, clock));
  app->worker_channels.emplace();
  ASSERT_TRUE(app->worker_channels->kem_decapsulation.tx.send(types::ClutchDecapResult{}));
  EXPECT_FALSE(check_clutch_kem_decaps(*app));
  EXPECT_FALSE(check_clutch_kem_encaps(*app));
  // Receiving it here proves that the pickup returned before it touched the channel; the result
  // can still be picked up once the keys are there.
  EXPECT_TRUE(app->worker_channels->kem_decapsulation.rx.try_recv()) << "left waiting";
}

// --- the clutch drains ------------------------------------------------------------

TEST_F(ClutchPickups, AParkedAvatarRecoveryIsDroppedOnceOurAvatarIsShownAndWaitsForItsPin) {
  int recoveries = 0;
  app->clutch_starters.own_avatar_recovery = [&](std::shared_ptr<yelb::DeviceVault>, std::array<std::uint8_t, 32>,
                                                 std::array<std::uint8_t, 64>) { ++recoveries; };
  auto vault = attach_memory_vault();
  app->pending_own_avatar_recovery = filled(0x81);
  clutch_drains(*app);
  EXPECT_TRUE(app->pending_own_avatar_recovery) << "no stored pin yet";

  // A shown avatar settles the matter without a pin: the request is cleared and no recovery is
  // started.
  app->self_avatar = avatar::Avatar{.side = 1, .rgb = {1, 2, 3}};
  clutch_drains(*app);
  EXPECT_FALSE(app->pending_own_avatar_recovery);
  EXPECT_EQ(recoveries, 0);
}

TEST_F(ClutchPickups, PendingReadersAreGrantedOnceOrDroppedWithoutTheVault) {
  std::vector<std::vector<std::array<std::uint8_t, 32>>> grants;
  app->clutch_starters.avatar_readers = [&](AppState&, std::vector<std::array<std::uint8_t, 32>> readers) {
    grants.push_back(std::move(readers));
  };
  app->pending_avatar_readers = {filled(0x91)};
  clutch_drains(*app);
  EXPECT_TRUE(app->pending_avatar_readers.empty()) << "taken even without a vault";
  EXPECT_TRUE(grants.empty());

  auto vault = attach_memory_vault();
  app->pending_avatar_readers = {filled(0x92), filled(0x93)};
  clutch_drains(*app);
  // The first call emptied the list, so this one grants nothing. Both readers went out together in
  // a single grant.
  clutch_drains(*app);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0], (std::vector<std::array<std::uint8_t, 32>>{filled(0x92), filled(0x93)}));
}

// --- the round on disk ----------------------------------------------------------

// The seal worker, which writes the rounds, held by a job that waits for `gate`.
void hold_round_writer(AppState& app, std::shared_future<void> gate) {
  // Round writes posted afterwards queue behind this job until the gate opens. The job holds its
  // own copy of the shared future.
  ASSERT_TRUE(app.seal_worker.post([gate] { gate.wait(); }));
}

// Adds a memory vault and a way to stall the writer, so a test can look at the state between
// taking a result in and having it on disk.
class ClutchPickupsOnDisk : public ClutchPickups {
 protected:
  void SetUp() override {
    ClutchPickups::SetUp();
    vault = attach_memory_vault();
  }
  void TearDown() override {
    // Lets a held writer go even when a test stopped early on a failed ASSERT; otherwise the job
    // would wait forever.
    release.set_value();
    ClutchPickups::TearDown();
  }
  // The stored slots of `c`, read back into a round; none when there are none.
  std::optional<types::CeremonyRound> stored_slots(const types::Contact& c) {
    auto got = vault.vault->get(storage::entry_key("slots", c.identity_key));
    // The outer check covers a failed read, the inner one an entry that is not there.
    if (!got || !*got) return std::nullopt;
    types::CeremonyRound r;
    if (!types::decode_round_slots(**got, r)) return std::nullopt;
    return r;
  }
  bool keypairs_stored(const types::Contact& c) {
    auto got = vault.vault->get(storage::entry_key("keypairs", c.identity_key));
    return got && *got;
  }

  yelb::MemoryVaultHandle vault;
  // Must stay declared before `gate`, whose initialiser takes its future from this promise.
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
};

// The tick takes the result in at once; the round is written off the UI thread
// and our response leaves only once the secrets it answers with are on disk.
TEST_F(ClutchPickupsOnDisk, AnEncapResultIsTakenInAtOnceAndItsResponseLeavesAfterTheRoundIsWritten) {
  types::Contact& f = in_round(0x20);
  f.round.encap_in_flight = true;
  theirs(f).decap_secrets = secrets(0x71);
  f.devices.push_back(types::ContactDevice{.lan_addr = network::SocketAddr::v4({192, 168, 1, 5}, 4001),
                                           .device_key = filled(kOfferDevice)});
  // Held before the result is delivered, so the write cannot finish ahead of the checks that
  // follow.
  hold_round_writer(*app, gate);
  deliver(encap_for(f, filled(0xC0)));
  ASSERT_TRUE(check_clutch_kem_encaps(*app));

  // What the UI thread owns is applied now, as before.
  const types::Contact& c = app->contacts[0];
  EXPECT_FALSE(c.round.encap_in_flight);
  ASSERT_TRUE(ours(app->contacts[0]).encap_secrets);
  // The completion does not wait for the disk; only the response does.
  EXPECT_EQ(completions, std::vector<std::size_t>{0});
  EXPECT_TRUE(responses().empty()) << "nothing leaves before the round is on disk";
  EXPECT_FALSE(stored_slots(c));

  release.set_value();
  // A promise can be set only once and TearDown sets it again, so a fresh one takes its place. The
  // gate keeps the old state and stays open.
  release = {};
  qorvat::app::wait_for_round_writes(*app);
  const auto sent = responses();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device_key, filled(kOfferDevice));
  EXPECT_EQ(sent[0].provenance, filled(0xC0));
  EXPECT_EQ(lines_starting("CLUTCH: Sent KEM response to 22222222").size(), 1u);
  const std::optional<types::CeremonyRound> back = stored_slots(c);
  ASSERT_TRUE(back);
  const auto slot = std::ranges::find(back->slots, own, &types::ClutchSlot::party);
  ASSERT_NE(slot, back->slots.end());
  ASSERT_TRUE(slot->encap_secrets) << "our encapsulation is what the restart would find";
  EXPECT_EQ(slot->encap_secrets->x25519, base::Secret<32>(filled(0x63)));
  // The key pairs are written along with the slots.
  EXPECT_TRUE(keypairs_stored(c));
}

// A round that ends while its write still waits is never brought back by it:
// the delete is written after the store it follows.
TEST_F(ClutchPickupsOnDisk, ARoundResetWhileItsWriteWaitsLeavesNothingOnDisk) {
  types::Contact& f = in_round(0x20);
  f.round.encap_in_flight = true;
  hold_round_writer(*app, gate);
  deliver(encap_for(f, filled(0xC0)));
  ASSERT_TRUE(check_clutch_kem_encaps(*app));
  // Called while the store is still stuck behind the gate, so its delete joins the queue after
  // that store. In the opposite order the slots and key pairs would reappear once the gate opens.
  qorvat::app::reset_round(*app, app->contacts[0]);
  release.set_value();
  release = {};
  qorvat::app::wait_for_round_writes(*app);
  EXPECT_FALSE(stored_slots(app->contacts[0]));
  EXPECT_FALSE(keypairs_stored(app->contacts[0]));
}

// A decapsulation result is stored the same way: taken in now, written later.
TEST_F(ClutchPickupsOnDisk, ADecapResultIsTakenInAtOnceAndWrittenOffTheUiThread) {
  types::Contact& f = in_round(0x20);
  f.round.decap_in_flight = true;
  hold_round_writer(*app, gate);
  deliver(decap_for(f, 1));
  ASSERT_TRUE(check_clutch_kem_decaps(*app));
  ASSERT_TRUE(theirs(app->contacts[0]).decap_secrets);
  // The secrets are in memory while the writer is still held, so nothing has reached the vault.
  EXPECT_FALSE(stored_slots(app->contacts[0]));
  release.set_value();
  release = {};
  qorvat::app::wait_for_round_writes(*app);
  const std::optional<types::CeremonyRound> back = stored_slots(app->contacts[0]);
  ASSERT_TRUE(back);
  // Looks in the friend's slot: decapsulated secrets belong to the party that encapsulated to us,
  // while our own encapsulation is kept in our slot.
  const auto slot = std::ranges::find(back->slots, app->contacts[0].identity_key, &types::ClutchSlot::party);
  ASSERT_NE(slot, back->slots.end());
  EXPECT_TRUE(slot->decap_secrets);
}

}  // namespace
}  // namespace qorvat::ui
