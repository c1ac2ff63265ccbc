// Era repair: the verdict table with its exact decision line, how a peer's
// era is classified and remembered, the fleet pull and its misses, and the
// light-ratchet proposal with its refusals.

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "era_testing.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace era_repair {

using namespace era_app;
using era::EraFacts;
using era::FleetPullState;
using era::PeerEra;

// The facts are filled by position: trigger, peer, stranded, siblings, own, capable. The text
// prints them in the same order, so a row can be checked by reading across.
struct VerdictRow {
  EraFacts facts;
  std::string text;
};

TEST(EraVerdict, EveryRowOfTheTableWithItsLine) {
  // The 9 and 513 appear in the text alone. Each row states the peer class outright, so these
  // numbers are not compared with any chains and need not agree with it.
  const types::StaleEraObserved stale{9, 513};
  const std::string st = "StaleEraObserved { peer_index: 9, peer_tag: 513 }";
  using F = FleetPullState;
  using P = PeerEra;
  const std::string owner = "Hold(\"not the era owner\")";
  // Neighbouring rows tend to differ in the fact that decides. Foreign with Unasked pulls, with
  // Asked it holds, and with NoSiblings it becomes ConsentFresh even though capable is false,
  // because a Foreign peer does not reach the choice between light and heavy.
  const std::vector<VerdictRow> rows = {
      {{types::CadenceReached{}, P::Same, false, F::NoSiblings, false, true},
       "CadenceReached peer=Same stranded=false siblings=NoSiblings own=false capable=true \u2192 " + owner},
      {{types::CadenceReached{}, P::Same, false, F::Unasked, true, true},
       "CadenceReached peer=Same stranded=false siblings=Unasked own=true capable=true \u2192 LightRatchet"},
      {{types::NudgeReceived{}, P::Same, false, F::NoSiblings, true, false},
       "NudgeReceived peer=Same stranded=false siblings=NoSiblings own=true capable=false \u2192 Hold(\"peer is not "
       "era-capable \u2014 the cadence waits for its first tagged frame\")"},
      {{types::NudgeReceived{}, P::Same, false, F::NoSiblings, false, false},
       "NudgeReceived peer=Same stranded=false siblings=NoSiblings own=false capable=false \u2192 " + owner},
      {{types::FleetAllMissed{}, P::Foreign, false, F::AllMissed, true, true},
       "FleetAllMissed peer=Foreign stranded=false siblings=AllMissed own=true capable=true \u2192 ConsentFresh"},
      {{types::FleetAllMissed{}, P::Foreign, false, F::AllMissed, false, true},
       "FleetAllMissed peer=Foreign stranded=false siblings=AllMissed own=false capable=true \u2192 " + owner},
      {{types::FleetAllMissed{}, P::Ahead, false, F::AllMissed, true, true},
       "FleetAllMissed peer=Ahead stranded=false siblings=AllMissed own=true capable=true \u2192 LightRatchet"},
      {{types::FleetAllMissed{}, P::Behind, false, F::AllMissed, true, false},
       "FleetAllMissed peer=Behind stranded=false siblings=AllMissed own=true capable=false \u2192 HeavyWeave"},
      {{types::FleetAllMissed{}, P::Same, false, F::AllMissed, false, true},
       "FleetAllMissed peer=Same stranded=false siblings=AllMissed own=false capable=true \u2192 " + owner},
      {{stale, P::NoRecord, false, F::Unasked, true, true},
       st + " peer=NoRecord stranded=false siblings=Unasked own=true capable=true \u2192 Hold(\"peer era matches\")"},
      {{stale, P::Same, false, F::NoSiblings, false, false},
       st + " peer=Same stranded=false siblings=NoSiblings own=false capable=false \u2192 Hold(\"peer era matches\")"},
      {{stale, P::Behind, true, F::Unasked, true, true},
       st + " peer=Behind stranded=true siblings=Unasked own=true capable=true \u2192 ConsentFresh"},
      {{stale, P::Behind, true, F::NoSiblings, false, true},
       st + " peer=Behind stranded=true siblings=NoSiblings own=false capable=true \u2192 " + owner},
      {{stale, P::Behind, false, F::Unasked, true, true},
       st + " peer=Behind stranded=false siblings=Unasked own=true capable=true \u2192 Hold(\"the peer is behind \u2014 "
            "its own repair moves it\")"},
      {{stale, P::Ahead, false, F::Unasked, false, false},
       st + " peer=Ahead stranded=false siblings=Unasked own=false capable=false \u2192 PullFleet"},
      {{stale, P::Foreign, false, F::Unasked, true, true},
       st + " peer=Foreign stranded=false siblings=Unasked own=true capable=true \u2192 PullFleet"},
      {{stale, P::Foreign, false, F::Asked, true, true},
       st + " peer=Foreign stranded=false siblings=Asked own=true capable=true \u2192 Hold(\"era_pull in flight\")"},
      {{stale, P::Ahead, false, F::NoSiblings, true, true},
       st + " peer=Ahead stranded=false siblings=NoSiblings own=true capable=true \u2192 LightRatchet"},
      {{stale, P::Ahead, false, F::AllMissed, true, false},
       st + " peer=Ahead stranded=false siblings=AllMissed own=true capable=false \u2192 HeavyWeave"},
      {{stale, P::Foreign, false, F::NoSiblings, true, false},
       st + " peer=Foreign stranded=false siblings=NoSiblings own=true capable=false \u2192 ConsentFresh"},
      {{stale, P::Foreign, false, F::AllMissed, false, true},
       st + " peer=Foreign stranded=false siblings=AllMissed own=false capable=true \u2192 " + owner},
      {{stale, P::Ahead, false, F::NoSiblings, false, true},
       st + " peer=Ahead stranded=false siblings=NoSiblings own=false capable=true \u2192 " + owner},
  };
  for (const VerdictRow& r : rows) {
    // Decision and rendering are checked together, so a changed reason text fails here just as a
    // changed verdict does. EXPECT lets the remaining rows run after a mismatch.
    EXPECT_EQ(era::era_decision_text(r.facts, era::decide_era_verdict(r.facts)), r.text);
  }
}

TEST(EraVerdict, AHoldReasonEscapesQuotesAndBackslashes) {
  // The reason holds two quotes and one backslash, so three backslashes are added; letters and
  // spaces pass through as they are.
  EXPECT_EQ(era::render_verdict({era::EraRepairVerdict::Kind::Hold, "a \"b\" \\ c"}), "Hold(\"a \\\"b\\\" \\\\ c\")");
}

// Fixture for repairs of the friend at index 0 of the contacts. Siblings go behind it, so adding
// them leaves that index valid.
class EraRepair : public EraAppTest {
 public:
  // A sibling device of ours keyed `device`.
  types::Contact& add_sibling(std::uint8_t device) {
    // The three ids come from neighbouring bytes: device 0xA1 gets id 0xA2, identity key 0xA3 and
    // pubkey 0xA1. The fleet test reports its misses under the pubkey value, so that is the one to
    // pass there.
    types::Contact s;
    s.id = filled(static_cast<std::uint8_t>(device + 1));
    s.identity_key = filled(static_cast<std::uint8_t>(device + 2));
    s.pubkey = filled(device);
    s.sibling = true;
    s.online = true;
    app->contacts.push_back(s);
    // Callers set fields through this reference before they add the next sibling, so it need not
    // survive another push_back.
    return app->contacts.back();
  }
  void repair(const types::EraRepairTrigger& trigger) { era::run_era_repair(*app, 0, trigger); }
  // Counts log lines by their start, so an expected text may stop before a varying or
  // uninteresting tail.
  static std::size_t count(const std::string& line) { return log_lines_starting(line).size(); }
  // Our party id above or below the friend's.
  void make_us(bool lower) { peer().identity_key = lower ? filled(0xFF) : filled(0x00); }
  // Call this after make_us, because it reads the identity key that make_us replaces. The two
  // party ids are stored sorted, and a list built earlier would still hold the friend's former
  // key.
  void fix_participants() {
    std::vector<types::Id32> parties{*types::party_id(app->identity, false), peer().identity_key};
    std::ranges::sort(parties);
    chains().participants = parties;
  }
};

TEST_F(EraRepair, APeerTagOfZeroHoldsAndIsStillRemembered) {
  // Tag 0 is classed NoRecord before the index is looked at, so index 9 does not make the peer
  // Ahead although we are at 4.
  repair(types::StaleEraObserved{9, 0});
  EXPECT_EQ(count("ERA: 31313131 StaleEraObserved { peer_index: 9, peer_tag: 0 } peer=NoRecord stranded=false "
                  "siblings=NoSiblings own=true capable=true \u2192 Hold(\"peer era matches\")"),
            1u);
  EXPECT_EQ(count("ERA: 31313131 holding \u2014 peer era matches"), 1u);
  // A hold must still leave its sighting behind: later repairs without an index of their own have
  // nothing else to class the peer by.
  ASSERT_EQ(app->era_observations.size(), 1u);
  EXPECT_EQ(app->era_observations[0].token, chains().token);
  EXPECT_EQ(app->era_observations[0].index, 9u);
  EXPECT_EQ(app->era_observations[0].tag, 0u);
  // The new sighting shares the token, so the list stays at one entry while the index goes from 9
  // to 11. A second entry would leave two answers for one friendship.
  repair(types::StaleEraObserved{11, 7});
  ASSERT_EQ(app->era_observations.size(), 1u) << "one entry per token, replaced in place";
  EXPECT_EQ(app->era_observations[0].index, 11u);
}

TEST_F(EraRepair, OurPendingTagAtOurIndexIsAhead) {
  install_pending(0x71);
  const std::uint32_t pending = types::era_tag_of_key(filled(0x71));
  // Peer and friend are both at index 4, so the index decides nothing. The tag differs from our
  // current one and equals our pending one, which is the case that yields Ahead at an equal index.
  repair(types::StaleEraObserved{kIndex, pending});
  EXPECT_EQ(count("ERA: 31313131 StaleEraObserved { peer_index: 4, peer_tag: " + std::to_string(pending) +
                  " } peer=Ahead stranded=false siblings=NoSiblings own=true capable=true \u2192 LightRatchet"),
            1u);
  // The verdict is LightRatchet, but the proposal then stops at the pending era. Verdict and
  // refusal are separate steps, and both lines must appear.
  EXPECT_EQ(count("ERA: 31313131 already holds era#5 (" + hex8(pending) + ") pending \u2014 the cutover edge finishes it"),
            1u);
  // The tag 0x1234 matches neither current, retired nor pending. At index 4 that leaves Foreign;
  // at 3 the lower index is enough for Behind.
  EXPECT_EQ(era::classify_peer_era(chains(), 0x1234, kIndex), PeerEra::Foreign);
  EXPECT_EQ(era::classify_peer_era(chains(), 0x1234, kIndex - 1), PeerEra::Behind);
}

// Ahead with siblings: the fleet is asked once; while the pull is open a
// second sighting holds; when every live sibling missed, the repair runs again
// and proposes. A locked-out sibling does not count, an offline one whose
// presence was heard need not answer.
TEST_F(EraRepair, TheFleetIsAskedOnceAndItsMissesReRunTheRepair) {
  add_sibling(0xA1);
  add_sibling(0xA2);
  // Locked out, this sibling must not be waited for. If it counted, the two misses below would
  // leave the pull open.
  add_sibling(0xA3).locked_out = true;
  // This one is offline but its presence was heard. It sends no miss in this test, and the pull
  // must close all the same.
  types::Contact& away = add_sibling(0xA4);
  away.presence_heard = true;
  away.online = false;
  // Being the higher party makes the repair at the end send a Nudge, which needs no key generation
  // on a worker.
  make_us(false);
  fix_participants();
  std::size_t broadcasts = 0;
  app->attention_seams.broadcast_to_siblings = [&](const base::Bytes&) { ++broadcasts; };

  // Index 7 against our 4 makes the peer Ahead, and siblings that have not been asked turn that
  // into PullFleet. The tag prints in decimal: 0x55AA55AA is 1437226410.
  repair(types::StaleEraObserved{kIndex + 3, 0x55AA55AA});
  EXPECT_EQ(broadcasts, 1u);
  EXPECT_EQ(count("ERA: 31313131 StaleEraObserved { peer_index: 7, peer_tag: 1437226410 } peer=Ahead stranded=false "
                  "siblings=Unasked own=true capable=true \u2192 PullFleet"),
            1u);
  EXPECT_EQ(count("ERA: era_pull for 31313131 \u2014 asking the fleet for an era newer than #4"), 1u);
  ASSERT_EQ(app->era_pulls_in_flight.size(), 1u);
  EXPECT_EQ(app->era_pulls_in_flight[0].token, chains().token);
  // The pull keeps our own index 4, not the peer's 7, since the question to the fleet is whether
  // anyone holds something newer than what we have.
  EXPECT_EQ(app->era_pulls_in_flight[0].era_index, kIndex);

  // The same sighting again finds the pull open, so siblings reads Asked and the verdict is a
  // hold. The broadcast count has to stay at 1.
  repair(types::StaleEraObserved{kIndex + 3, 0x55AA55AA});
  EXPECT_EQ(count("ERA: 31313131 holding \u2014 era_pull in flight"), 1u);
  EXPECT_EQ(count("ERA: era_pull for"), 1u) << "a second pull while the first is open";
  EXPECT_EQ(broadcasts, 1u);

  era::on_era_pull_all_missed(*app, filled(0x77), filled(0xA1));  // a token we never asked about
  era::on_era_pull_all_missed(*app, chains().token, filled(0xA1));
  // A repeated miss from 0xA1 counts once. If answers were merely counted, this second one would
  // close the pull while 0xA2 is still silent.
  era::on_era_pull_all_missed(*app, chains().token, filled(0xA1));
  EXPECT_EQ(app->era_pulls_in_flight.size(), 1u) << "one live sibling has not answered";
  era::on_era_pull_all_missed(*app, chains().token, filled(0xA2));
  EXPECT_TRUE(app->era_pulls_in_flight.empty());
  EXPECT_EQ(count("ERA: every live sibling answered the era_pull with a miss \u2014 no era newer than #4 in the fleet"), 1u);
  // FleetAllMissed prints no index or tag of its own, so Ahead rests on the sighting at index 7
  // that was remembered for this token.
  EXPECT_EQ(count("ERA: 31313131 FleetAllMissed peer=Ahead stranded=false siblings=AllMissed own=true capable=true "
                  "\u2192 LightRatchet"),
            1u);
  EXPECT_EQ(count("ERA: 31313131 is the initiating identity \u2014 Nudge sent from era#4"), 1u);
}

TEST_F(EraRepair, AStrandedPeerIsReKeyedOnlyWhenNoCeremonyRuns) {
  // The flag true marks an era left by a heavy weave, which is what makes a peer still on it
  // stranded. With false the peer would be plainly behind and the repair would hold.
  retire(0x61, true);
  const std::uint32_t old = types::era_tag_of_key(filled(0x61));
  // The verdict is ConsentFresh in both rounds. A running key generation blocks the carrying out
  // of it, so era_weave_due has to stay 0 here.
  peer().keygen_in_flight = true;
  repair(types::StaleEraObserved{kIndex - 1, old});
  EXPECT_EQ(count("ERA: 31313131 is on a channel we cannot order against ours \u2014 a ceremony is already running, "
                  "leaving it to finish"),
            1u);
  EXPECT_EQ(peer().era_weave_due, 0u);
  peer().keygen_in_flight = false;
  // The same sighting now goes through and sets the due value to 1. The first, blocked attempt
  // must not have left anything that suppresses this one.
  repair(types::StaleEraObserved{kIndex - 1, old});
  EXPECT_EQ(count("ERA: heavy weave armed for 31313131 \u2014 peer on a channel we cannot order and no live sibling "
                  "holds it \u2014 fresh channel (consent gate not yet built)"),
            1u);
  EXPECT_EQ(peer().era_weave_due, 1u);
}

TEST_F(EraRepair, TheProposalsRefusals) {
  // One refusal of the proposal: how to set up its cause, and the start of the line that names it.
  struct Refusal {
    std::string what;
    std::function<void(EraRepair&)> prepare;
    std::string line;
  };
  // The expected line is built with the same describe call on the same ratchet that the in-flight
  // case installs, so the two texts agree.
  const std::string flight = types::describe(material().ratchet);
  const std::vector<Refusal> refusals = {
      {"not the owner", [](EraRepair& t) { t.peer().ceremony_owner = filled(0x99); },
       "ERA: 31313131 \u2014 not the ceremony owner (99999999); not proposing"},
      {"not capable", [](EraRepair& t) { t.peer().era_cap = false; },
       "ERA: 31313131 is not era-capable yet \u2014 no light ratchet toward it"},
      {"in flight", [](EraRepair& t) { t.peer().ratchet_in_flight = material().ratchet; },
       "ERA: 31313131 ratchet already in flight (" + flight + ") \u2014 waiting for the Resp"},
      {"pending era", [](EraRepair& t) { t.install_pending(0x71); },
       "ERA: 31313131 already holds era#5 (" + hex8(types::era_tag_of_key(filled(0x71))) +
           ") pending \u2014 the cutover edge finishes it"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    // A fresh application for each refusal keeps the previous cause from answering for the next
    // one.
    fresh();
    // As the lower party we would send an Init, so the cause under test is what stands between
    // this setup and a proposal. Prepare runs last and changes a state that is otherwise ready.
    make_us(true);
    fix_participants();
    app->worker_channels.emplace();
    r.prepare(*this);
    era::propose_light_ratchet(*app, 0);
    EXPECT_EQ(count(r.line), 1u) << r.line;
    // Nothing may go out and no key job may be left behind. A leftover job would make later
    // proposals report a ratchet in flight.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(app->era_jobs.empty());
  }
}

// The lower party's Init: its keys made on the braid worker, then sent with
// them; refused by the send gate, no ratchet stays in flight.
TEST_F(EraRepair, TheLowerPartySendsAnInitWithItsKeys) {
  for (bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    fresh();
    // Must follow fresh(), and decides whether the send gate takes the Init in this round.
    accept = accepted;
    make_us(true);
    fix_participants();
    app->worker_channels.emplace();
    era::propose_light_ratchet(*app, 0);
    // The second call comes before any result is collected, so it must see the open key job and
    // stop. Without that check two key sets would be made for one step.
    era::propose_light_ratchet(*app, 0);
    EXPECT_EQ(count("ERA: 31313131 ratchet already in flight (its keys are being made) \u2014 waiting for the Resp"), 1u);
    std::promise<void> ran;
    // A marker posted behind the key job: once it has run, the keys are done, provided the worker
    // takes its tasks in order. The assert matters, since waiting on a task that was refused would
    // not end.
    ASSERT_TRUE(app->braid_worker.post([&ran] { ran.set_value(); }));
    ran.get_future().wait();
    // Results are applied here, on the calling thread. Until this call the finished keys have no
    // effect, and the Init is not sent.
    ui::take_clutch_results(*app);
    // One entry in both rounds, because sent also records a message that the gate turned down.
    ASSERT_EQ(sent.size(), 1u);
    const ui::ChatMessage& init = sent[0];
    ASSERT_TRUE(init.control && init.era_keys);
    EXPECT_EQ(init.control->tag, era::kEraControlTag);
    EXPECT_EQ(init.control->sub_kind, era::kEraInit);
    EXPECT_EQ(init.control->num, kIndex + 1);
    // The Init names the era it starts from by our current tag and the era it leads to by number,
    // 4 + 1 = 5. The receiver checks both.
    EXPECT_EQ(init.control->ctl_tag, our_tag());
    EXPECT_EQ(init.control->set, 7);
    // The three sizes add up to the 8845 bytes in the log line: 1568 + 32 + 7245.
    EXPECT_EQ(init.era_keys->mlkem.size(), 1568u);
    EXPECT_EQ(init.era_keys->x25519.size(), 32u);
    EXPECT_EQ(init.era_keys->hqc.size(), 7245u);
    if (accepted) {
      ASSERT_TRUE(peer().ratchet_in_flight);
      EXPECT_EQ(peer().ratchet_in_flight->nonce, init.control->nonce);
      // The keys kept in flight must be the ones that went out, otherwise the answer made for them
      // could not be opened.
      EXPECT_EQ(era::package_keys(peer().ratchet_in_flight->public_keys), *init.era_keys);
      EXPECT_EQ(count("ERA: 31313131 era#4 \u2192 era#5 Init sent on " + hex8(our_tag()) + " (nonce " +
                      nonce4(init.control->nonce) + "\u2026, 8845 B of public keys) \u2014 chatting on the current era "
                      "until the Resp lands"),
                1u);
    } else {
      // With no ratchet left in the slot, the next edge can propose again instead of waiting for a
      // Resp that cannot come.
      EXPECT_FALSE(peer().ratchet_in_flight);
      EXPECT_EQ(count("ERA: 31313131 Init could not be sent \u2014 ephemerals dropped; the next edge retries"), 1u);
    }
  }
}

TEST_F(EraRepair, TheHigherPartyNudges) {
  make_us(false);
  fix_participants();
  // The cadence verdict is still LightRatchet; it is the party order that turns the proposal into
  // a Nudge and asks the other side to start.
  repair(types::CadenceReached{});
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(sent[0].control);
  EXPECT_EQ(sent[0].control->sub_kind, era::kEraNudge);
  // The Nudge carries our current tag so that the receiver can tell whether both sides stand on
  // the same era. It brings no keys.
  EXPECT_EQ(sent[0].control->ctl_tag, our_tag());
  EXPECT_FALSE(sent[0].era_keys);
  EXPECT_EQ(count("ERA: 31313131 is the initiating identity \u2014 Nudge sent from era#4 (" + hex8(our_tag()) + ")"), 1u);
}

}  // namespace era_repair
}  // namespace qorvat::testing
