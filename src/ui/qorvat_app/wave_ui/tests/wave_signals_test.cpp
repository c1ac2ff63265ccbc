// Signals received by one of two friends: which offers ring, glare between
// two offers, busy, answers, "taken", and what each hang-up records; a signal
// about our call from another contact changes nothing.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
namespace conv = conversation;
namespace calls = ui::wave_ui;
using conv::CallSignalKind;
using wave::WaveOutcome;
using wave::WavePhase;

// Offer times are counted in ticks, and this is the number of ticks in a second.
constexpr std::int64_t kSecond = ui::kOrvenSecond;

// All bytes are the same, so ids order by that one byte: id_of(0x7F) is smaller than id_of(0x80).
calls::CallId id_of(std::uint8_t b) {
  calls::CallId id;
  id.fill(b);
  return id;
}

// Signals are handed straight to A's handler, with no ticking and no part played by B. What A
// would send back is caught in `sent`, so each test sees the reply to each signal at once.
class WaveSignals : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    ui::QorvatApp& app = *a.app;
    app.contacts[0].online = true;
    // Records control messages with the contact they went to and reports them as accepted.
    app.messaging.send = [this](ui::AppState&, std::size_t contact, const ui::ChatMessage& m) {
      if (m.control) sent.push_back({contact, *m.control});
      return true;
    };
    app.messaging.push_history = [](ui::AppState&, std::size_t, std::span<const conv::MessageRow>, bool,
                                     const std::optional<conv::Id32>&) {};
    // Relayed express copies are dropped, so `sent` holds one entry for each signal, the lane's
    // copy.
    app.call_seams.relay_express = [](ui::AppState&, const ui::CallKey&, base::Bytes, std::string) {};
    app.call_seams.spawn_wave_engine = [](ui::AppState&, wave::WaveEngineConfig, const wave::EngineHandle&,
                                          base::Receiver<wave::AudioDatagram>, std::uint64_t) { return true; };
    app.call_seams.runtime_folder = [this]() -> std::expected<std::filesystem::path, std::string> {
      return root() / "run";
    };
  }

  // The clock moves only when a test advances it, so two calls in a row give the same time. Tests
  // that name one offer time twice depend on this.
  std::int64_t now() { return qxd::OrvenTime::now(clock); }

  static conv::ControlValue signal(CallSignalKind kind, std::uint8_t id, std::uint8_t nonce = 0) {
    conv::ControlValue s = calls::wave_signal(kind, id_of(id));
    // Offers and answers are the kinds that carry a nonce; for the others the argument is ignored.
    if (kind == CallSignalKind::offer || kind == CallSignalKind::answer) s.nonce = filled(nonce);
    return s;
  }
  // The defaults describe a live signal from the peer, with a lane key. `history` marks one
  // replayed from the conversation, `ours` one sent by another of our own devices, and `lane`
  // false withholds the key.
  void receive(const conv::ControlValue& s, std::int64_t time, bool history = false, bool ours = false,
               std::size_t from = 0, bool lane = true) {
    std::optional<calls::Key32> key;
    if (lane) key = filled(0x1A);
    calls::handle_wave_signal(*a.app, from, s, key, time, history, ours);
  }
  // A's own call in `phase`, placed by A or not, with id 0x80.
  void call_in(WavePhase phase, bool outgoing) {
    // Replaces any call already there, so loops can use it to start each case afresh. The offer
    // lies five seconds back, which keeps the offer time apart from the start time.
    wave::WaveState call;
    call.phase = phase;
    call.call_id = id_of(0x80);
    call.peer_party = a.app->contacts[0].identity_key;
    call.outgoing = outgoing;
    call.offer_time = now() - 5 * kSecond;
    call.started_at = now();
    call.offer_lane_key = filled(0x1A);
    a.app->call = call;
    // A placed call must also be listed here, because A ignores an answer to an id it has no
    // record of dialling.
    if (outgoing) a.app->dialed_waves.insert(call.call_id);
  }
  std::vector<CallSignalKind> sent_kinds() const {
    std::vector<CallSignalKind> out;
    // Reads the kind without checking it, so everything in `sent` has to be a call signal.
    for (const auto& [contact, s] : sent) out.push_back(*conv::call_signal_kind(s));
    return out;
  }
  std::vector<std::uint8_t> call_rows() {
    std::vector<std::uint8_t> out;
    for (const conv::MessageRow& r : conversation_of(a).rows) {
      if (r.wave_out != 0) out.push_back(r.wave_out);
    }
    return out;
  }
  // A third contact, not the call's peer.
  std::size_t stranger() {
    // Returns the new contact's index, to be passed as `from`. Adding it may move the contacts, so
    // references to them taken earlier must not be used afterwards.
    types::Contact c;
    c.id = filled(0x93);
    c.identity_key = filled(0x94);
    a.app->contacts.push_back(c);
    return a.app->contacts.size() - 1;
  }

  Peer a, b;
  std::vector<std::pair<std::size_t, conv::ControlValue>> sent;
};

TEST_F(WaveSignals, AnOfferRingsUpToSixtySecondsOldAndNotOneTickOlder) {
  const std::int64_t t = now();
  struct Case {
    const char* name;
    std::int64_t age;
    bool rings;
  } cases[] = {{"fresh", 0, true}, {"exactly 60 s", 60 * kSecond, true}, {"one tick older", 60 * kSecond + 1, false}};
  // Raised before each use, giving 0x11, 0x12 and 0x13. A fresh id leaves the age as the reason an
  // offer is refused.
  std::uint8_t id = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // An earlier ring has to go first, or the next offer would meet a call in progress instead of
    // an idle app.
    a.app->call.reset();
    receive(signal(CallSignalKind::offer, ++id, 0x33), t - c.age);
    ASSERT_EQ(a.app->call.has_value(), c.rings);
    if (c.rings) {
      EXPECT_EQ(a.app->call->phase, WavePhase::Ringing);
      EXPECT_EQ(a.app->call->offer_time, t - c.age);
      EXPECT_EQ(a.app->call->offer_value, filled(0x33));
      EXPECT_FALSE(a.app->call->outgoing);
      EXPECT_EQ(log_lines_starting("WAVE: RING from").size(), 1u);
    } else {
      // The age is 60 s and one tick, and the log gives it in whole seconds, hence "60s" for an
      // offer that is already too old.
      EXPECT_EQ(log_lines_starting("WAVE: offer " + calls::wave_log_id(id_of(id)) + " arrived 60s stale").size(), 1u);
    }
  }
  EXPECT_TRUE(sent.empty()) << "a ring answers nothing";
}

// Each offer has its own id and a single flaw, so each refusal can be put down to that flaw.
TEST_F(WaveSignals, OnlyALiveOfferWithItsLaneKeyRings) {
  receive(signal(CallSignalKind::offer, 0x21, 1), now(), true);
  EXPECT_FALSE(a.app->call) << "from history";
  // The last argument withholds the lane key; the offer is otherwise live and from the peer.
  receive(signal(CallSignalKind::offer, 0x22, 1), now(), false, false, 0, false);
  EXPECT_FALSE(a.app->call) << "without a lane key";
  a.app->ended_waves.insert(id_of(0x23));
  receive(signal(CallSignalKind::offer, 0x23, 1), now());
  EXPECT_FALSE(a.app->call) << "an ended id";
  // The match is on the offer's time, so even a new id does not ring. Both lines get the same
  // value because the clock stands still between them.
  a.app->rejected_offer_times.insert(now() - 3);
  receive(signal(CallSignalKind::offer, 0x24, 1), now() - 3);
  EXPECT_FALSE(a.app->call) << "a rejected offer's time";
}

// When both sides dial at once, the smaller id wins. A holds 0x80: against 0x7F it drops its own
// call and answers theirs, against 0x81 it keeps its call and sends nothing.
TEST_F(WaveSignals, GlareFoldsOnlyTheSideWhoseOfferIdIsLarger) {
  struct Case {
    const char* name;
    std::uint8_t theirs;
    bool folds;
  } cases[] = {{"theirs smaller", 0x7F, true}, {"theirs larger", 0x81, false}, {"equal ids", 0x80, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    logging::clear_log();
    call_in(WavePhase::Outgoing, true);
    receive(signal(CallSignalKind::offer, c.theirs, 0x44), now());
    ASSERT_TRUE(a.app->call);
    if (c.folds) {
      // Folding takes over the other side's call, id and all, and A becomes its callee.
      EXPECT_EQ(a.app->call->call_id, id_of(c.theirs));
      EXPECT_EQ(a.app->call->phase, WavePhase::Active) << "answered at once";
      EXPECT_FALSE(a.app->call->outgoing);
      EXPECT_EQ(sent_kinds(), std::vector{CallSignalKind::answer});
      EXPECT_EQ(log_lines_starting("WAVE: glare with").size(), 1u);
    } else {
      EXPECT_EQ(a.app->call->call_id, id_of(0x80));
      EXPECT_EQ(a.app->call->phase, WavePhase::Outgoing);
      EXPECT_TRUE(sent.empty());
    }
    // The line is logged whether A gives way or holds, but not for equal ids, which are no glare.
    EXPECT_EQ(log_lines_starting("WAVE: glare with").size() + 0, c.theirs == 0x80 ? 0u : 1u);
  }
}

TEST_F(WaveSignals, AnOfferFromHistoryDuringOurOutgoingCallChangesNothing) {
  call_in(WavePhase::Outgoing, true);
  // Id 0x01 is smaller than A's 0x80, so a live offer like this would make A fold. Being from
  // history is what stops it.
  receive(signal(CallSignalKind::offer, 0x01, 0x44), now(), true);
  EXPECT_EQ(a.app->call->call_id, id_of(0x80));
  EXPECT_EQ(a.app->call->phase, WavePhase::Outgoing);
  EXPECT_TRUE(sent.empty());
}

TEST_F(WaveSignals, AnOfferDuringAnotherCallIsAnsweredBusyOncePerLiveOffer) {
  call_in(WavePhase::Active, true);
  receive(signal(CallSignalKind::offer, 0x31, 1), now());
  // The same offer replayed from history gets no second busy, so three offers lead to two replies.
  receive(signal(CallSignalKind::offer, 0x31, 1), now(), true);
  receive(signal(CallSignalKind::offer, 0x32, 1), now());
  // An assertion rather than an expectation, because the next lines index both entries.
  ASSERT_EQ(sent_kinds(), (std::vector{CallSignalKind::busy, CallSignalKind::busy}));
  EXPECT_EQ(sent[0].second.id, id_of(0x31));
  EXPECT_EQ(sent[1].second.id, id_of(0x32));
  EXPECT_EQ(a.app->call->call_id, id_of(0x80)) << "our call goes on";
}

TEST_F(WaveSignals, AnswersActivateOnceAndAnotherDevicesAnswerIsTaken) {
  call_in(WavePhase::Outgoing, true);
  // The first answer activates the call, supplies its secret and leaves its nonce behind, by which
  // later answers are judged.
  receive(signal(CallSignalKind::answer, 0x80, 0x51), now());
  ASSERT_EQ(a.app->call->phase, WavePhase::Active);
  EXPECT_EQ(a.app->call->answer_nonce, filled(0x51));
  EXPECT_TRUE(a.app->call->wave_secret);
  // An answer can arrive by the lane and by the express copy. An equal nonce marks it as the same
  // answer.
  receive(signal(CallSignalKind::answer, 0x80, 0x51), now());
  EXPECT_TRUE(sent.empty()) << "the same answer twice yields nothing";
  // A different nonce means that another device answered the same call, and that device is told it
  // came too late.
  receive(signal(CallSignalKind::answer, 0x80, 0x52), now());
  ASSERT_EQ(sent_kinds(), std::vector{CallSignalKind::taken});
  EXPECT_EQ(sent[0].second.id, id_of(0x80));
  receive(signal(CallSignalKind::answer, 0x80, 0x53), now(), true);
  EXPECT_EQ(sent.size(), 1u) << "never from history";
}

TEST_F(WaveSignals, AnAnswerForAPlacedEndedCallIsHungUpAndOneNotPlacedIgnored) {
  // A remembers dialling this id but has no call any more, so the answer is met with a hang-up for
  // that id. Id 0x62 was never dialled and gets no reply.
  a.app->dialed_waves.insert(id_of(0x61));
  receive(signal(CallSignalKind::answer, 0x61, 1), now());
  ASSERT_EQ(sent_kinds(), std::vector{CallSignalKind::hangup});
  EXPECT_EQ(sent[0].second.id, id_of(0x61));
  receive(signal(CallSignalKind::answer, 0x62, 1), now());
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(log_lines_starting("WAVE: answer for a wave this device didn't place").size(), 1u);
  EXPECT_FALSE(a.app->call);
}

TEST_F(WaveSignals, AHangUpRecordsByPhase) {
  struct Case {
    const char* name;
    WavePhase phase;
    bool outgoing;
    // Empty means that the hang-up must leave the call running and write no row.
    std::optional<WaveOutcome> recorded;
  } cases[] = {
      {"active", WavePhase::Active, true, WaveOutcome::Answered},
      {"ringing here", WavePhase::Ringing, false, WaveOutcome::Missed},
      {"our outgoing", WavePhase::Outgoing, true, WaveOutcome::Declined},
      {"outgoing not placed here", WavePhase::Outgoing, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one conversation, so the previous case's row has to go before this one is
    // counted.
    conversation_of(a).rows.clear();
    call_in(c.phase, c.outgoing);
    const std::int64_t offer = a.app->call->offer_time;
    receive(signal(CallSignalKind::hangup, 0x80), now());
    if (!c.recorded) {
      EXPECT_TRUE(a.app->call);
      EXPECT_TRUE(call_rows().empty());
      continue;
    }
    EXPECT_FALSE(a.app->call);
    // An id kept here no longer rings if a late copy of its offer turns up. The next case can
    // still use it, because call_in sets the call directly.
    EXPECT_TRUE(a.app->ended_waves.contains(id_of(0x80)));
    ASSERT_EQ(call_rows(), std::vector{static_cast<std::uint8_t>(*c.recorded)});
    const auto row = std::ranges::find_if(conversation_of(a).rows, [](const auto& r) { return r.wave_out != 0; });
    // The stamp comes from the offer, five seconds back, and not from the time of the hang-up.
    EXPECT_EQ(row->timestamp, offer + 1);
    EXPECT_EQ(row->is_outgoing, c.outgoing);
  }
}

TEST_F(WaveSignals, DeclineAndBusyEndOnlyTheCallersCall) {
  struct Case {
    CallSignalKind kind;
    bool outgoing;
    std::optional<WaveOutcome> recorded;
  } cases[] = {{CallSignalKind::busy, true, WaveOutcome::Busy},
               {CallSignalKind::decline, true, WaveOutcome::Declined},
               {CallSignalKind::decline, false, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(conv::call_signal_name(c.kind)) + (c.outgoing ? " to the caller" : " to the callee"));
    conversation_of(a).rows.clear();
    // The caller's side is put in Outgoing and the callee's in Ringing, the phases in which a
    // decline or busy could matter.
    call_in(c.outgoing ? WavePhase::Outgoing : WavePhase::Ringing, c.outgoing);
    receive(signal(c.kind, 0x80), now());
    // The call must remain exactly when nothing is recorded: a decline reaching the callee has no
    // effect.
    EXPECT_EQ(a.app->call.has_value(), !c.recorded);
    if (c.recorded) EXPECT_EQ(call_rows(), std::vector{static_cast<std::uint8_t>(*c.recorded)});
  }
}

TEST_F(WaveSignals, ASignalAboutOurCallFromAnotherContactChangesNothing) {
  const std::size_t other = stranger();
  for (CallSignalKind kind : {CallSignalKind::hangup, CallSignalKind::decline, CallSignalKind::busy,
                              CallSignalKind::answer, CallSignalKind::taken}) {
    SCOPED_TRACE(std::string(conv::call_signal_name(kind)));
    // The two phases also cover both directions: the outgoing call is A's own, the active one was
    // placed by the peer.
    for (WavePhase phase : {WavePhase::Outgoing, WavePhase::Active}) {
      call_in(phase, phase == WavePhase::Outgoing);
      // A taken is meant for the callee, so the call is made one that A did not place. Its
      // direction is then not what keeps it alive.
      if (kind == CallSignalKind::taken) a.app->call->outgoing = false;
      // The id is that of A's call and the contact is the wrong one. Id 0x80 alone must not be
      // enough to act on.
      receive(signal(kind, 0x80, 0x71), now(), false, false, other);
      ASSERT_TRUE(a.app->call);
      EXPECT_EQ(a.app->call->phase, phase);
      // Looks for a half-applied answer: the phase could be unchanged and the stranger's nonce
      // still stored.
      EXPECT_FALSE(a.app->call->answer_nonce);
    }
  }
  EXPECT_TRUE(call_rows().empty());
  EXPECT_TRUE(sent.empty());
}

TEST_F(WaveSignals, ASiblingsAnswerStopsTheRingAndIsRemembered) {
  call_in(WavePhase::Ringing, false);
  conv::ControlValue answer = signal(CallSignalKind::answer, 0x80, 0x55);
  // Names the sibling device that answered, so A can remember where the call is running.
  answer.dev = filled(0x56);
  // Marked as both history and our own. A sibling's answer counts even when it arrives as history,
  // unlike an offer.
  receive(answer, now(), true, true);
  EXPECT_FALSE(a.app->call);
  ASSERT_TRUE(a.app->sibling_wave);
  EXPECT_EQ(a.app->sibling_wave->device, filled(0x56));
  EXPECT_EQ(a.app->sibling_wave->call_id, id_of(0x80));
  // A has no call by now, so the hang-up is matched by id against the remembered sibling call.
  receive(signal(CallSignalKind::hangup, 0x80), now());
  EXPECT_FALSE(a.app->sibling_wave) << "the call's end clears it";
  EXPECT_TRUE(call_rows().empty());
}

TEST_F(WaveSignals, TakenEndsOnlyTheCalleesActiveCallWithoutARow) {
  call_in(WavePhase::Active, false);
  receive(signal(CallSignalKind::taken, 0x80), now());
  EXPECT_FALSE(a.app->call);
  ASSERT_TRUE(a.app->sibling_wave);
  // The signal names no device, so A remembers that the call runs elsewhere but not where.
  EXPECT_FALSE(a.app->sibling_wave->device);
  // The same signal and phase again, with the direction alone changed, so the direction decides.
  call_in(WavePhase::Active, true);
  receive(signal(CallSignalKind::taken, 0x80), now());
  EXPECT_TRUE(a.app->call) << "the caller is never told taken";
  EXPECT_TRUE(call_rows().empty());
}

// A ringing offer asks for a fresh consensus on a stale fit, at most once in
// ten minutes; on a fresh fit it asks nothing.
TEST_F(WaveSignals, ARingOnAStaleFitAsksForAFreshConsensusOnceInTenMinutes) {
  // Counts the log lines as the measure of requests made. The log is cleared once, so the count
  // runs on through the whole test.
  const auto asked = [] { return log_lines_starting("Clock: a wave is starting on a stale fit").size(); };
  logging::clear_log();
  receive(signal(CallSignalKind::offer, 0x21, 1), now());
  EXPECT_EQ(asked(), 0u) << "fresh fit";
  // Teardown works on what the call holds, so it has to come before the reset empties it. With the
  // call gone, the next offer rings instead of being answered busy.
  calls::teardown_wave(a.app->call);
  a.app->call.reset();
  // Set by hand, so the test doesn't depend on how a fit becomes stale.
  a.app->clock_fit_stale = true;
  receive(signal(CallSignalKind::offer, 0x22, 2), now());
  EXPECT_EQ(asked(), 1u);
  calls::teardown_wave(a.app->call);
  a.app->call.reset();
  // 599 s is one second short of the ten minutes. The further second below makes exactly 600 s, at
  // which a new request is already allowed.
  clock.advance(std::chrono::seconds(599));
  receive(signal(CallSignalKind::offer, 0x23, 3), now());
  EXPECT_EQ(asked(), 1u) << "asked 599 s ago";
  calls::teardown_wave(a.app->call);
  a.app->call.reset();
  clock.advance(std::chrono::seconds(1));
  receive(signal(CallSignalKind::offer, 0x24, 4), now());
  EXPECT_EQ(asked(), 2u);
}

}  // namespace
}  // namespace qorvat::testing
