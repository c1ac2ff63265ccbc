// The ceremony offer arm between two applications: crossing and answered
// offers agree on one ceremony id, a repeated offer only re-sends our KEM
// response, and the refusals (locked-out or untrusted signer, a parked
// offer, a weave from an era we retired, a second device mid-round, the
// cooldowns) each leave the round as it was.

#include "base/testing/bytes.hpp"
#include "ceremony_pair_fixture.hpp"
#include "base/encoding.hpp"
#include "qorvat/app/network_events/status_call.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using network::status::ClutchOfferReceived;
using types::Id32;

// Adds nothing to the pair. Its cases move offers in three steps: send_offer puts one on the
// sender's channel, offers_of drains the channel into events, and deliver runs them through the
// other side's handlers. An offer that is drained but not delivered is one still on its way.
class OfferArm : public CeremonyPair {};

TEST_F(OfferArm, CrossingAndAnsweredOffersDeriveOneCeremonyIdOnBothSides) {
  // In the first two orders both offers are out before either arrives, and only the order of
  // arrival differs. In the third, b has sent nothing until a's offer makes it answer.
  enum class Order { a_first, b_first, answered };
  for (const Order order : {Order::a_first, Order::b_first, Order::answered}) {
    SCOPED_TRACE(static_cast<int>(order));
    TearDown();
    SetUp();
    open_round(a, 1);
    open_round(b, 2);
    send_offer(a);
    // Draining here and again for b means that the empty channels checked at the end of the case
    // speak only of offers sent later, by the handlers.
    std::vector<ClutchOfferReceived> from_a = offers_of(a);
    ASSERT_EQ(from_a.size(), 1u);
    if (order == Order::answered) {
      deliver(b, from_a);  // b answers with its own offer
      deliver(a, offers_of(b));
    } else {
      send_offer(b);
      std::vector<ClutchOfferReceived> from_b = offers_of(b);
      ASSERT_EQ(from_b.size(), 1u);
      if (order == Order::a_first) {
        deliver(b, from_a);
        deliver(a, from_b);
      } else {
        deliver(a, from_b);
        deliver(b, from_a);
      }
    }
    ASSERT_TRUE(a.peer().round.ceremony_id);
    ASSERT_TRUE(b.peer().round.ceremony_id);
    EXPECT_EQ(*a.peer().round.ceremony_id, *b.peer().round.ceremony_id);
    // Each side encapsulates once, to the other's offered keys, under that id.
    ASSERT_EQ(a.encaps.size(), 1u);
    ASSERT_EQ(b.encaps.size(), 1u);
    // The generation is the fill byte of the keys, so a must have encapsulated to twelve 2s, which
    // are b's keys, and b to twelve 1s.
    EXPECT_EQ(a.encaps[0].peer.keys[0], base::Bytes(12, 2));
    EXPECT_EQ(b.encaps[0].peer.keys[0], base::Bytes(12, 1));
    EXPECT_EQ(a.encaps[0].caller.ceremony_id, *a.peer().round.ceremony_id);
    EXPECT_TRUE(offers_of(a).empty()) << "our offer goes out once per round";
    EXPECT_TRUE(offers_of(b).empty());
  }
}

TEST_F(OfferArm, ARepeatedOfferIsIgnoredUntilOurKemResponseExistsThenOnlyThatIsResent) {
  open_round(a, 1);
  open_round(b, 2);
  send_offer(a);
  const std::vector<ClutchOfferReceived> offer = offers_of(a);
  deliver(b, offer);
  // Also takes b's answer off the channel, so that the check at the end of the case would see a
  // second one.
  ASSERT_EQ(offers_of(b).size(), 1u);
  ASSERT_EQ(b.encaps.size(), 1u);

  deliver(b, offer);
  // The first encapsulation is still in flight and has left no response to repeat, so the copy
  // starts no job and sends nothing.
  EXPECT_EQ(b.encaps.size(), 1u);
  EXPECT_TRUE(kem_requests(b).empty());
  EXPECT_EQ(log_lines_starting("CLUTCH: Ignoring duplicate offer").size(), 1u);

  // Our encapsulation finished: the response is kept in our slot.
  b.peer().round.encap_in_flight = false;
  types::ClutchKemResponseBody sent;
  sent.x25519 = filled(0x5E);
  // The recorder never finishes a job, so the case writes what a finished one leaves: the
  // in-flight flag down and the response in b's own slot, not in a's.
  b.ours()->sent_kem_response = sent;
  // Same host, but port 51999 instead of 40001, so a reply sent to the contact's stored address
  // would fail the check below.
  network::SocketAddr other_port = a.addr;
  other_port.port = 51999;
  ClutchOfferReceived again = offer[0];
  again.from = other_port;
  deliver(b, again);
  const auto resent = kem_requests(b);
  ASSERT_EQ(resent.size(), 1u);
  EXPECT_EQ(resent[0].x25519_eph, filled(0x5E));
  EXPECT_EQ(resent[0].addr, other_port) << "a reply goes to the frame's own address, port included";
  EXPECT_EQ(resent[0].provenance, *b.peer().round.ceremony_id);
  EXPECT_EQ(resent[0].device_key, a.device);
  EXPECT_EQ(b.encaps.size(), 1u);
  EXPECT_TRUE(offers_of(b).empty());
}

TEST_F(OfferArm, RefusedOffersLeaveTheRoundUntouched) {
  // All refusals leave the same state behind, so the start of the log line is what tells which
  // check refused the offer.
  struct Case {
    const char* name;
    std::function<void(OfferArm&, ClutchOfferReceived&)> arrange;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"locked-out signer",
       [](OfferArm& t, ClutchOfferReceived& u) {
         // The lock is a settings row whose key is the fixed prefix followed by the signer's
         // device key in hex. It has to be built from u.signer to match the frame.
         t.b.app->settings.emplace();
         t.b.app->settings->globals.push_back(storage::GlobalsRow{
             "fleet.locked." + base::to_hex(u.signer),
             qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(u.signer.begin(), u.signer.end())), 1, false});
       },
       "CLUTCH: offer from LOCKED-OUT device"},
      {"untrusted signer", [](OfferArm&, ClutchOfferReceived& u) { u.signer = filled(0x99); },
       "CLUTCH: offer from untrusted/removed device"},
      {"unknown token", [](OfferArm&, ClutchOfferReceived& u) { u.tok = filled(0x98); },
       "CLUTCH: Received offer with unknown conversation_token"},
      {"parked for the owner",
       [](OfferArm& t, ClutchOfferReceived&) {
         t.b.peer().ceremony_owner = filled(0x77);
         t.b.peer().owner_woven = true;
       },
       "CLUTCH \u00a74.2: offer from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    open_round(a, 1);
    send_offer(a);
    std::vector<ClutchOfferReceived> offer = offers_of(a);
    c.arrange(*this, offer[0]);
    // Taken after arrange, so the comparison covers the delivery alone. The whole round is
    // compared, not selected fields.
    const types::CeremonyRound before = b.peer().round;
    deliver(b, offer);
    EXPECT_EQ(b.peer().round, before);
    EXPECT_FALSE(b.peer().online);
    // b has no round open here, so an accepted offer would have asked for key generation. A
    // refused one must neither do that nor count as a sign that the friend is online.
    EXPECT_TRUE(b.keygens.empty());
    EXPECT_TRUE(offers_of(b).empty());
    EXPECT_EQ(log_lines_starting(c.line).size(), 1u);
  }
}

TEST_F(OfferArm, FreshKeysMidRoundFollowTheCooldownAndKeepOurOfferUnlessTheRoundIsInUse) {
  // Whether b is decapsulating a's answer (made for b's keys) when a's fresh keys come.
  for (const bool decapsulating : {false, true}) {
    SCOPED_TRACE(decapsulating ? "decapsulating" : "our offer out, nothing taken yet");
    TearDown();
    SetUp();
    open_round(a, 1);
    open_round(b, 2);
    send_offer(a);
    deliver(b, offers_of(a));
    const std::vector<ClutchOfferReceived> first_of_b = offers_of(b);
    ASSERT_EQ(first_of_b.size(), 1u);
    b.peer().round.decap_in_flight = decapsulating;
    // The same identity offers fresh keys: held 59 s after an adoption, adopted at 60 s.
    b.peer().last_key_adoption = clock.monotonic_now();
    a.peer().round.keypairs = keypairs(3);
    // An offer goes out once per round; without lowering the flag, send_offer would have nothing
    // to send for the new keys.
    a.peer().round.offer_sent = false;
    send_offer(a);
    const std::vector<ClutchOfferReceived> fresh = offers_of(a);
    clock.advance(59s);
    deliver(b, fresh);
    EXPECT_EQ(b.theirs()->offer->keys[0], base::Bytes(12, 1)) << "held inside the adoption cooldown";
    EXPECT_TRUE(b.keygens.empty());
    clock.advance(1s);
    deliver(b, fresh);
    ASSERT_TRUE(b.theirs() && b.theirs()->offer);
    EXPECT_EQ(b.theirs()->offer->keys[0], base::Bytes(12, 3));
    // Adopting the keys starts the cooldown again from this moment.
    EXPECT_EQ(b.peer().last_key_adoption, clock.monotonic_now());
    if (decapsulating) {
      EXPECT_FALSE(b.peer().round.keypairs) << "our round was discarded";
      EXPECT_EQ(b.keygens.size(), 1u);
      // The remaining checks are for a round that is kept. While decapsulating, b's round is
      // dropped and new keys are requested, so there is no offer of ours to send again.
      continue;
    }
    ASSERT_TRUE(b.peer().round.keypairs) << "our keys stay with the offer that is out";
    EXPECT_EQ(b.peer().round.keypairs->x25519_public, filled(2));
    EXPECT_TRUE(b.keygens.empty());
    const std::vector<ClutchOfferReceived> again = offers_of(b);
    ASSERT_EQ(again.size(), 1u) << "our offer goes out again";
    // The provenance is that of b's first offer: the same offer is repeated, not a new one made.
    EXPECT_EQ(again[0].offer.provenance, first_of_b[0].offer.provenance);
    ASSERT_EQ(b.encaps.size(), 2u);
    EXPECT_EQ(b.encaps[1].peer.keys[0], base::Bytes(12, 3)) << "our answer is to the fresh keys";
  }
}

TEST_F(OfferArm, APeerStartingOverMeetsOurStandingOfferInOneRound) {
  open_round(a, 1);
  open_round(b, 2);
  send_offer(a);
  const std::vector<ClutchOfferReceived> first_of_a = offers_of(a);
  deliver(b, first_of_a);
  deliver(a, offers_of(b));
  ASSERT_TRUE(a.peer().round.ceremony_id);
  // The first round has already recorded an encapsulation on each side. Clearing them lets the
  // counts below speak of the second round only.
  a.encaps.clear();
  b.encaps.clear();

  // b lost its round and starts over with fresh keys; a's offer reaches it again.
  clock.advance(5s);
  // Takes away b's keys and ceremony id while a still holds the agreed round, so from here the two
  // sides disagree.
  types::reset_ceremony_state(b.peer());
  open_round(b, 3);
  send_offer(b);
  const std::vector<ClutchOfferReceived> fresh_of_b = offers_of(b);
  // b's fresh offer is held back until a's old one has arrived, so b derives its id first, from
  // a's generation 1 and its own generation 3. a can reach the same id only by keeping its
  // generation 1 keys.
  deliver(b, first_of_a);
  ASSERT_TRUE(b.peer().round.ceremony_id);

  deliver(a, fresh_of_b);
  EXPECT_TRUE(a.keygens.empty()) << "a keeps the keys of the offer b already holds";
  ASSERT_TRUE(a.peer().round.ceremony_id);
  EXPECT_EQ(*a.peer().round.ceremony_id, *b.peer().round.ceremony_id);
  const std::vector<ClutchOfferReceived> again = offers_of(a);
  ASSERT_EQ(again.size(), 1u);
  deliver(b, again);
  EXPECT_TRUE(b.keygens.empty()) << "b meets a's offer as the one it holds, and does not start over";
  EXPECT_EQ(b.peer().round.keypairs->x25519_public, filled(3));
  EXPECT_EQ(*a.peer().round.ceremony_id, *b.peer().round.ceremony_id);
  // Counted since the clear: one new answer from a, made for b's generation 3 keys under the id
  // both now share.
  ASSERT_EQ(a.encaps.size(), 1u);
  EXPECT_EQ(a.encaps[0].peer.keys[0], base::Bytes(12, 3));
  EXPECT_EQ(a.encaps[0].caller.ceremony_id, *a.peer().round.ceremony_id);
}

TEST_F(OfferArm, AfterCompletionADifferentKeyWaitsTenSecondsAndTheCompletedKeyNeverReKeys) {
  open_round(a, 1);
  send_offer(a);
  const std::vector<ClutchOfferReceived> offer = offers_of(a);
  types::Contact& c = b.peer();
  c.clutch_state = types::ClutchState::Complete;
  // Creates the slots of the round; theirs() would return null on the next line without them.
  types::new_ceremony_state(c, b.party);
  b.theirs()->offer = types::ClutchPublicKeys{};
  // The held key is nines and the offered one is ones, so the offer counts as a different key and
  // the wait after completion applies.
  b.theirs()->offer->keys[types::pair_slot(types::ClutchAlgorithm::hqc256)] = base::Bytes(12, 9);
  c.round.completion_done_at = clock.monotonic_now();

  clock.advance(9s);
  deliver(b, offer);
  EXPECT_EQ(c.clutch_state, types::ClutchState::Complete);
  EXPECT_TRUE(b.keygens.empty());

  // a's key of generation 1 is twelve 1s, so its first eight bytes equal this prefix. The offer is
  // then known as the key b completed with and is refused even an hour later, when the ten seconds
  // are long over.
  c.completed_their_hqc_prefix = std::array<std::uint8_t, 8>{1, 1, 1, 1, 1, 1, 1, 1};
  clock.advance(1h);
  deliver(b, offer);
  EXPECT_EQ(c.clutch_state, types::ClutchState::Complete) << "the key we completed with";
  EXPECT_TRUE(b.keygens.empty());

  // With the prefix gone, the same offer is merely a different key, and the wait has passed. It
  // now re-keys the friend.
  c.completed_their_hqc_prefix.reset();
  deliver(b, offer);
  EXPECT_EQ(c.clutch_state, types::ClutchState::Pending) << "a re-key";
  EXPECT_EQ(b.keygens.size(), 1u);
  EXPECT_EQ(b.theirs()->offer->keys[0], base::Bytes(12, 1));
}

TEST_F(OfferArm, AWeaveFromOurRetiredEraIsAnsweredForAFriendNotForASibling) {
  struct Case {
    bool sibling;
    bool retired;  // else an era we never held
    bool answered;
    std::size_t triggers;
  };
  // A friend on the retired era is answered with a new round. A sibling on the retired era gets
  // neither answer nor repair, and a sibling on an era b never held raises one repair trigger.
  for (const Case k : {Case{false, true, true, 0}, Case{true, true, false, 0}, Case{true, false, false, 1}}) {
    SCOPED_TRACE(::testing::Message() << "sibling " << k.sibling << " retired " << k.retired);
    TearDown();
    SetUp();
    types::Contact& c = b.peer();
    // Links the contact to the chains added below; the two ids must be equal for b to find its
    // era.
    c.friendship_id = filled(0xF1);
    auto& record = b.app->friendships.emplace_back();
    record.first = filled(0xF1);
    record.second.friendship_id = filled(0xF1);
    record.second.era_index = 8;
    record.second.lane_root = types::Key32(filled(0xE8));
    record.second.retired = types::RetiredEra{};
    record.second.retired->tag = 0x1234;
    if (k.sibling) {
      // A sibling's party is its device's sibling party id; ours is that of our device.
      c.sibling = true;
      // A sibling's party id comes from its device key, so each side must name the other that way.
      // This is done before open_round, which sets up the round's slots by party.
      c.identity_key = types::sibling_party_id(a.device);
      a.peer().sibling = true;
      a.peer().identity_key = types::sibling_party_id(b.device);
    }
    open_round(a, 1);
    // Set after open_round, which replaces the key pairs, and before send_offer, so that the offer
    // carries it. Index 7 is one behind b's era 8; the tag alone decides between the cases, 0x1234
    // being the one b retired.
    a.peer().round.keypairs->prior = types::EraPrior{k.retired ? 0x1234u : 0x5555u, 7};
    send_offer(a);
    const ui::StatusCall call = deliver(b, offers_of(a));
    EXPECT_EQ(c.online, k.answered);
    EXPECT_EQ(b.keygens.size(), k.answered ? 1u : 0u);
    // In none of the cases does b take over the era the peer claimed.
    EXPECT_FALSE(c.era_prior);
    ASSERT_EQ(call.era_triggers.size(), k.triggers);
    if (k.triggers > 0) {
      EXPECT_EQ(call.era_triggers[0].chains_id, filled(0xF1));
      // The trigger repeats what the offer claimed, with index before tag, while EraPrior above
      // takes tag before index.
      EXPECT_EQ(call.era_triggers[0].trigger, types::EraRepairTrigger(types::StaleEraObserved{7, 0x5555}));
    }
  }
}

}  // namespace
}  // namespace qorvat::testing
