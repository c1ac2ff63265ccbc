// The KEM response and completion arms: a response that comes before the
// ceremony id waits and is decapsulated once the offer arrives, stale and
// duplicate responses are dropped, equal proofs make both sides Complete
// (saved), and the proof edge cases: early proofs, a competing instance that
// makes us yield, the re-arm cap.

#include "base/testing/bytes.hpp"
#include "ceremony_pair_fixture.hpp"
#include "qorvat/app/network_events/fleet_follow_ups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using network::status::ClutchCompleteReceived;
using network::status::ClutchKemResponseReceived;
using types::ClutchState;
using types::Id32;

// Builds by hand the frames that the fixture's recorders never produce, a KEM response and a
// completion proof. The cases write round state directly to reach a stage, deliver a frame through
// the app's handler table, and read the contact and the returned StatusCall.
class KemAndProofArms : public CeremonyPair {
 protected:
  // A response signed by a's device, which b lists as its friend's key. Without a ceremony id the
  // frame carries the filler 0xEE; the cases that use it have no id on b's side yet.
  ClutchKemResponseReceived kem_from_a(const std::optional<Id32>& ceremony, std::uint64_t target) {
    ClutchKemResponseReceived u;
    u.response.target_hqc = target;
    u.response.x25519 = filled(0x5A);
    u.from = a.addr;
    u.hp = ceremony.value_or(filled(0xEE));
    u.tok = token();
    u.signer = a.device;
    return u;
  }
  // The parameters come as proof, round but the event takes round before proof. Both are Id32, so
  // a swap would compile.
  ClutchCompleteReceived proof_from(CeremonySide& s, const Id32& proof, const Id32& round) {
    return ClutchCompleteReceived{s.addr, token(), round, s.device, proof};
  }
  // Both directions use the same token, made from the two party ids with a's first whichever side
  // sends.
  Id32 token() const {
    const Id32 parties[] = {a.party, b.party};
    return types::conversation_token(parties);
  }
  // b's round is open on generation 2; 0x0202.. is its HQC prefix.
  static constexpr std::uint64_t kOurTarget = 0x0202020202020202;
};

TEST_F(KemAndProofArms, AResponseBeforeTheIdIsQueuedAndDecapsulatedOnceTheOfferArrives) {
  open_round(b, 2);
  open_round(a, 1);
  // Without our keys a response is discarded, with them it waits; a second replaces the first.
  b.peer().round.keypairs.reset();
  deliver(b, kem_from_a(std::nullopt, 0));
  EXPECT_FALSE(b.peer().round.queued_kem_response);
  b.peer().round.keypairs = keypairs(2);
  // 0x1111 is not the prefix of b's generation 2 key, so this response is not queued. The next one
  // has target 0, which names no key and is accepted.
  deliver(b, kem_from_a(std::nullopt, 0x1111));
  EXPECT_FALSE(b.peer().round.queued_kem_response) << "made for keys we do not hold";
  deliver(b, kem_from_a(std::nullopt, 0));
  ClutchKemResponseReceived second = kem_from_a(std::nullopt, kOurTarget);
  // The first queued response carries 0x5A and this one 0x5B, so the queue and later the job show
  // which of them survived.
  second.response.x25519 = filled(0x5B);
  deliver(b, second);
  ASSERT_TRUE(b.peer().round.queued_kem_response);
  EXPECT_EQ(b.peer().round.queued_kem_response->x25519, filled(0x5B));

  // b's own offer is out and drained from the channel before a's arrives. a's offer then gives the
  // round its id and releases the queued response.
  send_offer(b);
  (void)offers_of(b);
  send_offer(a);
  ui::StatusCall call = deliver(b, offers_of(a));
  ASSERT_EQ(call.kem_decaps.size(), 1u);
  EXPECT_EQ(call.kem_decaps[0].response.x25519, filled(0x5B));
  EXPECT_FALSE(b.peer().round.queued_kem_response);
  // The arm itself raises the flag and lists the job in the call; decap_follow_ups below is what
  // starts it. A response that arrives in between therefore already finds the round busy.
  EXPECT_TRUE(b.peer().round.decap_in_flight);
  ui::decap_follow_ups(*b.app, call);
  EXPECT_EQ(b.decaps, std::vector<Id32>{b.peer().id});

  // The same response again: parked behind the running decapsulation, never a second job.
  const ui::StatusCall again = deliver(b, kem_from_a(b.peer().round.ceremony_id, kOurTarget));
  EXPECT_TRUE(again.kem_decaps.empty());
  EXPECT_TRUE(b.peer().round.queued_kem_response);
}

TEST_F(KemAndProofArms, ResponsesForTheKnownIdAreCheckedBeforeDecapsulation) {
  // arrange spoils either b's round or the frame itself, and decaps is the number of jobs expected
  // afterwards.
  struct Case {
    const char* name;
    std::function<void(KemAndProofArms&, ClutchKemResponseReceived&)> arrange;
    std::size_t decaps;
  };
  const std::vector<Case> cases = {
      {"matching", [](KemAndProofArms&, ClutchKemResponseReceived&) {}, 1},
      {"target 0 is never stale", [](KemAndProofArms&, ClutchKemResponseReceived& u) { u.response.target_hqc = 0; }, 1},
      {"stale target", [](KemAndProofArms&, ClutchKemResponseReceived& u) { u.response.target_hqc = 7; }, 0},
      {"another device's round",
       [](KemAndProofArms& t, ClutchKemResponseReceived&) { t.b.theirs()->offer_device = filled(0x44); }, 0},
      {"already decapsulated",
       [](KemAndProofArms& t, ClutchKemResponseReceived&) { t.b.theirs()->decap_secrets = types::ClutchSecrets{}; }, 0},
      {"untrusted device", [](KemAndProofArms&, ClutchKemResponseReceived& u) { u.signer = filled(0x45); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes b's round, so both applications are rebuilt. SetUp also empties the
    // recorders, and it has to run before the round is opened.
    TearDown();
    SetUp();
    open_round(b, 2);
    b.peer().round.ceremony_id = filled(0xC1);
    ClutchKemResponseReceived u = kem_from_a(filled(0xC1), kOurTarget);
    c.arrange(*this, u);
    EXPECT_EQ(deliver(b, u).kem_decaps.size(), c.decaps);
    // A refused response must leave the flag down, or the next good one would be parked behind a
    // job that does not exist.
    EXPECT_EQ(b.peer().round.decap_in_flight, c.decaps == 1);
  }
}

TEST_F(KemAndProofArms, TheIdMismatchCountStopsAt255AndAMatchResetsIt) {
  open_round(b, 2);
  b.peer().round.ceremony_id = filled(0xC1);
  // Three mismatches from 253 would make 256. The count goes to 254, then 255, and stays there
  // instead of wrapping to 0.
  b.peer().round.id_mismatch_count = 253;
  for (int i = 0; i < 3; ++i) deliver(b, kem_from_a(filled(0xC2), kOurTarget));
  EXPECT_EQ(b.peer().round.id_mismatch_count, 255);
  deliver(b, kem_from_a(filled(0xC1), kOurTarget));
  EXPECT_EQ(b.peer().round.id_mismatch_count, 0);
}

TEST_F(KemAndProofArms, EqualProofsMakeBothSidesCompleteAndSaved) {
  const Id32 round = filled(0xC1);
  const Id32 proof = filled(0xAB);
  // Puts both sides at the last step by hand: same ceremony id, same proof, AwaitingProof. The
  // peer's offer is filled in too, since completion has to remember the prefix of the peer's HQC
  // key.
  for (CeremonySide* s : {&a, &b}) {
    open_round(*s, s->tag);
    s->peer().round.ceremony_id = round;
    s->peer().clutch_state = ClutchState::AwaitingProof;
    s->peer().round.eggs_produced = true;
    s->peer().round.our_proof = proof;
    s->theirs()->offer = types::public_half(keypairs(s == &a ? 2 : 1));
    s->peer().weave_probe.heard = true;  // a receipt of an earlier round
  }
  const ui::StatusCall at_a = deliver(a, proof_from(b, proof, round));
  const ui::StatusCall at_b = deliver(b, proof_from(a, proof, round));
  for (CeremonySide* s : {&a, &b}) {
    const types::Contact& c = s->peer();
    EXPECT_EQ(c.clutch_state, ClutchState::Complete);
    EXPECT_FALSE(c.weave_probe.heard);
    ASSERT_TRUE(c.completed_their_hqc_prefix);
    // Read back from the vault and decoded, so Complete must have been saved and not only set in
    // memory.
    const std::optional<types::Contact> saved = stored(*s);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->clutch_state, ClutchState::Complete);
  }
  EXPECT_EQ(at_a.chain_probes, std::vector<std::uint64_t>{0});
  EXPECT_EQ(at_b.chain_probes, std::vector<std::uint64_t>{0});
  // A duplicate only re-arms our proof's resends.
  const ui::StatusCall dup = deliver(a, proof_from(b, proof, round));
  EXPECT_TRUE(dup.chain_probes.empty());
  EXPECT_EQ(a.peer().round.proof_resends_left, 5);
}

TEST_F(KemAndProofArms, EarlyCrossRoundAndMismatchedProofs) {
  // One contact is carried through all the stages below without a new SetUp, so the order of the
  // steps matters and the reference stays valid.
  open_round(b, 2);
  types::Contact& c = b.peer();
  const Id32 round = filled(0xC1);
  // Pending: kept, not compared; then for another round: dropped even when it matches.
  deliver(b, proof_from(a, filled(0xAB), round));
  EXPECT_TRUE(c.round.early_proof_held);
  EXPECT_EQ(c.round.early_proof_round, round);
  c.round.ceremony_id = round;
  c.clutch_state = ClutchState::AwaitingProof;
  c.round.eggs_produced = true;
  c.round.our_proof = filled(0xAB);
  // The proof equals ours, but it names round 0xC2 while b is in 0xC1. The round is what rejects
  // it.
  deliver(b, proof_from(a, filled(0xAB), filled(0xC2)));
  EXPECT_EQ(c.clutch_state, ClutchState::AwaitingProof);
  // Two mismatches only log; the third yields and resets the round.
  for (int i = 0; i < 2; ++i) deliver(b, proof_from(a, filled(0xBB), round));
  EXPECT_EQ(c.proof_mismatches, 2);
  EXPECT_FALSE(c.yielded);
  deliver(b, proof_from(a, filled(0xBB), round));
  EXPECT_TRUE(c.yielded);
  // The third mismatch yields and starts the count again at 0. It also drops the ceremony id and
  // our keys, so nothing of the contested round is carried on.
  EXPECT_EQ(c.proof_mismatches, 0);
  EXPECT_FALSE(c.round.ceremony_id);
  EXPECT_FALSE(c.round.keypairs);
  // The peer's next offer releases the yield.
  open_round(a, 1);
  send_offer(a);
  deliver(b, offers_of(a));
  EXPECT_FALSE(c.yielded);
}

TEST_F(KemAndProofArms, TheFortiethReSentProofReArmsAndTheFortyFirstRetires) {
  types::Contact& c = a.peer();
  const Id32 round = filled(0xC1);
  c.clutch_state = ClutchState::Complete;
  c.round.ceremony_id = round;
  c.round.eggs_produced = true;
  c.round.our_proof = filled(0xAB);
  // One below the cap: the next proof is the fortieth and still re-arms, the one after it retires.
  c.proof_rearms = 39;
  deliver(a, proof_from(b, filled(0xAB), round));
  EXPECT_EQ(c.proof_rearms, 40);
  EXPECT_EQ(c.round.proof_resends_left, 5);
  // Cleared by hand, so that 0 at the end shows the forty-first proof added no resends; otherwise
  // the 5 from the fortieth would still be there.
  c.round.proof_resends_left = 0;
  deliver(a, proof_from(b, filled(0xAB), round));
  EXPECT_TRUE(c.proof_rearm_retired);
  EXPECT_FALSE(c.round.eggs_produced);
  EXPECT_EQ(c.round.proof_resends_left, 0);
}

}  // namespace
}  // namespace qorvat::testing
