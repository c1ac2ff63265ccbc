// The focus, attention and departure arms of our siblings, and the later kinds
// that act on what they and the presence verdict noted: the ball voided and
// handed on, the summary alert for rows a dropped claim kept silent, the
// fleet sweep and our own ball told again to a sibling that came online.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/network_events/presence_follow_ups.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
namespace ns = network::status;

// A key filled with one byte prints as that byte four times in the logs, so kLow shows up as
// 10101010. The order kLow below kHigh decides ties, so the bytes may not be swapped.
const DrainKey kLow = filled(0x10);
const DrainKey kHigh = filled(0x20);
const DrainKey kLocked = filled(0x30);

// Fixture with three sibling contacts, one of them locked out. Tests feed updates to pass() and
// then look at two places: the call, which holds what the pass noted, and the app, which holds
// what the later kinds settled from it.
class AttentionArms : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    own = app->services->device_keys()->ed25519_public_key();
    for (const DrainKey& k : {kLow, kHigh, kLocked}) {
      types::Contact s;
      s.id = k;
      // The id differs from the device key in its last byte, so code that looked a sibling up by
      // id instead of by key would find nothing here.
      s.id[31] = 1;
      s.identity_key = k;
      s.pubkey = k;
      s.sibling = true;
      s.locked_out = k == kLocked;
      app->contacts.push_back(s);
    }
  }
  // Applies updates through the program's handlers, then its later kinds.
  void pass(std::vector<ns::StatusUpdate> updates) {
    // The handler is picked by the variant's index, so the table must keep the order of the
    // StatusUpdate alternatives. All updates are handled before the first later kind runs, which
    // lets those kinds act on the sum of the pass.
    for (ns::StatusUpdate& u : updates) app->status_handlers[u.index()](*app, call, u);
    for (const DrainStep& kind : app->drain_steps.later) {
      // Retransmissions and whatever is listed after them stay out of these tests; moving a kind
      // behind that label would silently stop it from running here.
      if (kind.label == "retransmissions") break;
      if (kind.run) kind.run(*app, call);
    }
  }
  // The sender goes in twice, once inside the frame and once as the device it was received from.
  // The two agree in these tests.
  static ns::StatusUpdate attention(const DrainKey& from, std::int64_t osc) {
    return ns::AttentionReceived{network::wire::AttnFrame{osc, from}, from};
  }
  static ns::StatusUpdate focus(const DrainKey& from, const DrainKey& token, std::int64_t osc, bool act) {
    return ns::FocusClaimReceived{network::wire::FocusFrame{token, osc, act, from}, from};
  }
  // The online field keeps its default, which has to mean down for this helper to describe a
  // departure.
  static ns::StatusUpdate offline(const DrainKey& device) {
    ns::Online u;
    u.device = device;
    return u;
  }

  // The call survives from one pass() to the next within a test, so notes pile up until the test
  // assigns an empty one.
  StatusCall call;
  DrainKey own{};
};

// Both claims carry 500, so time cannot decide and 0x20.. beats 0x10... Running both orders shows
// that the result does not depend on which claim arrived last.
TEST_F(AttentionArms, TheNewestClaimOfAPassWinsAndATieGoesToTheGreaterKey) {
  for (bool low_first : {true, false}) {
    SCOPED_TRACE(low_first);
    call = {};
    // Without this the second round would start with kHigh at 500 already installed and prove
    // nothing about the tie.
    app->attention.holder.reset();
    if (low_first) {
      pass({attention(kLow, 500), attention(kHigh, 500)});
    } else {
      pass({attention(kHigh, 500), attention(kLow, 500)});
    }
    EXPECT_EQ(call.pass_ball_holder, (sync::BallHolder{kHigh, 500}));
    EXPECT_EQ(app->attention.holder, (sync::BallHolder{kHigh, 500}));
    EXPECT_FALSE(app->services->holds_ball()) << "a sibling holds the ball";
  }
}

// The attention is one tick short, 899 against 900, so it may leave no note in the call, no new
// holder and no log line.
TEST_F(AttentionArms, AnOlderAttentionChangesNothingAndSaysNothing) {
  app->attention.holder = sync::BallHolder{kLow, 900};
  pass({attention(kHigh, 899)});
  EXPECT_FALSE(call.pass_ball_holder);
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{kLow, 900}));
  EXPECT_TRUE(testing::log_lines_starting("ATTN:").empty());
}

// A retraction has to match the held claim's token and device and carry a time no lower than the
// claim's. The table breaks one condition at a time, then the last pass meets all three.
TEST_F(AttentionArms, OnlyItsClearerRetractsAHeldClaimForItsTokenAtItsTimeOrLater) {
  const DrainKey token = filled(0x77);
  pass({focus(kLow, token, 100, true)});
  ASSERT_EQ(app->held_focus_claim, (HeldFocusClaim{token, kLow, 100}));
  struct Case {
    const char* name;
    ns::StatusUpdate update;
  };
  // The claim by kHigh at 100 merely equals the held time and does not replace it, although its
  // key is greater; the ball's tie rule does not carry over to claims. The last two rows are
  // newer, at 200, so they fail on the sender alone.
  const std::vector<Case> kept = {
      {"another token", focus(kLow, filled(0x78), 100, false)},
      {"another device", focus(kHigh, token, 100, false)},
      {"older", focus(kLow, token, 99, false)},
      {"an older claim", focus(kHigh, filled(0x79), 100, true)},
      {"a locked-out sibling", focus(kLocked, filled(0x79), 200, true)},
      {"no contact at all", focus(filled(0x55), filled(0x79), 200, true)},
  };
  // The call is not reset between rounds, so an empty voided_claims also vouches for the rounds
  // before.
  for (const Case& c : kept) {
    SCOPED_TRACE(c.name);
    pass({c.update});
    EXPECT_EQ(app->held_focus_claim, (HeldFocusClaim{token, kLow, 100}));
    EXPECT_TRUE(call.voided_claims.empty());
  }
  // Time 100 equals the claim's own time, which is the lowest value that still retracts it.
  pass({focus(kLow, token, 100, false)});
  EXPECT_FALSE(app->held_focus_claim);
  ASSERT_EQ(call.voided_claims.size(), 1u);
  EXPECT_EQ(call.voided_claims[0].token, token);
  // Just two lines for the whole test: the six updates in the table must have logged nothing under
  // this prefix.
  EXPECT_EQ(testing::log_lines_starting("FOCUS:"),
            (std::vector<std::string>{"FOCUS: sibling 10101010 claims the clearer role for tok 77777777\u2026",
                                      "FOCUS: sibling 10101010 retracted its clearer claim"}));
}

// The claim at 100 comes from kLow and the ball at 150 from kHigh. The claim is noted as voided,
// so that silenced rows can be swept, yet held_focus_claim stays until its clearer retracts it or
// another claim replaces it.
TEST_F(AttentionArms, AnotherSiblingsBallVoidsTheHeldClaimButKeepsIt) {
  const DrainKey token = filled(0x77);
  pass({focus(kLow, token, 100, true), attention(kHigh, 150)});
  EXPECT_EQ(app->held_focus_claim, (HeldFocusClaim{token, kLow, 100}));
  ASSERT_EQ(call.voided_claims.size(), 1u);
  EXPECT_EQ(call.voided_claims[0].osc, 100);
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{kHigh, 150}));
}

// With no holder left the ball falls back to this device. When a departure and a new claim share a
// pass, the void has to come first, or it would wipe out the holder that was just installed.
TEST_F(AttentionArms, AHolderGoingOfflineVoidsTheBallBeforeTheNewClaimIsInstalled) {
  app->attention.holder = sync::BallHolder{kLow, 100};
  pass({offline(kLow)});
  EXPECT_FALSE(app->attention.holder);
  EXPECT_TRUE(app->services->holds_ball());
  EXPECT_EQ(testing::log_lines_starting("ATTN: holder"),
            std::vector<std::string>{"ATTN: holder 10101010 went offline \u2014 ball voided"});

  app->attention.holder = sync::BallHolder{kLow, 100};
  call = {};
  pass({offline(kLow), attention(kHigh, 150)});
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{kHigh, 150})) << "voided, then the new holder installed";
  EXPECT_FALSE(app->services->holds_ball());

  call = {};
  // Our key is in no contact entry yet, so this attention is ignored even though 160 is newer than
  // 150. The same update is accepted once contacts[0] carries the key.
  pass({attention(own, 160)});
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{kHigh, 150})) << "our own key is no sibling";
  app->contacts[0].pubkey = own;  // as if our key were heard from a sibling entry
  pass({attention(own, 160)});
  EXPECT_TRUE(app->services->holds_ball()) << "the ball came back to this device";
}

// Two devices in one process (as the two-application tests run them): a
// sibling taking the ball on one leaves the other's ball where it was.
TEST_F(AttentionArms, TheBallFlagIsThisDevicesOwn) {
  // Declared before the second app, so it is destroyed after it.
  base::ManualClock other_clock;
  const auto other = testing::make_test_app(testing::services_with_keys(other_clock));
  pass({attention(kHigh, 500)});
  EXPECT_FALSE(app->services->holds_ball());
  EXPECT_TRUE(other->services->holds_ball());
  // The other flag is forced to false because both would otherwise end up true, and a flag shared
  // by the two apps would go unnoticed in the last check.
  other->services->set_holds_ball(false);
  call = {};
  pass({offline(kHigh)});
  EXPECT_TRUE(app->services->holds_ball()) << "the holder went offline: the ball is ours again";
  EXPECT_FALSE(other->services->holds_ball());
}

TEST_F(AttentionArms, ADepartRequestFromALiveSiblingIsQueued) {
  // Two requests in one pass, the second from the locked-out sibling. That one is dropped, so the
  // queue holds a single entry with the fields of frame 77.
  pass({ns::DepartReqReceived{network::wire::DepartReqFrame{77, base::Bytes{1, 2}, 3, std::nullopt, kHigh}, kHigh},
        ns::DepartReqReceived{network::wire::DepartReqFrame{78, base::Bytes{}, 1, std::nullopt, kLocked}, kLocked}});
  ASSERT_EQ(call.depart_requests.size(), 1u);
  EXPECT_EQ(call.depart_requests[0].t, 77u);
  EXPECT_EQ(call.depart_requests[0].requester, kHigh);
  EXPECT_EQ(call.depart_requests[0].cs, (base::Bytes{1, 2}));
  EXPECT_EQ(call.depart_requests[0].it, 3);
}

// Adds a friend with an empty conversation and records which contact's rows get persisted. Tests
// fill in rows with add() and call the sweep directly, so no handler or other later kind
// interferes.
class NotificationSweep : public AttentionArms {
 protected:
  void SetUp() override {
    AttentionArms::SetUp();
    // Set before party_id() is asked below, because its result is dereferenced without a check.
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    types::Contact f;
    f.id = filled(0xA1);
    f.identity_key = filled(0xB1);
    f.identity_hash = filled(0xC1);
    f.published_name = "Ann";
    // The friend goes to the front, which makes its contact index 0, the value expected in
    // persisted, and moves the siblings to 1 to 3.
    app->contacts.insert(app->contacts.begin(), f);
    conversation::Conversation c = session::contact_conversation(f, *types::party_id(app->identity, false));
    // Copied before the conversation is moved into the app, since c may not be relied on
    // afterwards.
    token = c.token;
    app->conversations.push_back(std::move(c));
    app->messaging.persist_rows = [this](AppState&, std::size_t contact, std::span<const conversation::MessageRow>,
                                         std::vector<std::uint64_t>) { persisted.push_back(contact); };
  }
  void add(std::int64_t time, bool outgoing, bool control = false) {
    conversation::MessageRow r;
    r.timestamp = time;
    r.is_outgoing = outgoing;
    if (control) r.control = conversation::ControlValue{};
    app->conversations[0].rows.push_back(r);
  }
  DrainKey token{};
  std::vector<std::size_t> persisted;
};

TEST_F(NotificationSweep, RowsADroppedClaimKeptSilentGetOneAlert) {
  add(90, false);
  add(100, true);
  add(110, false);
  add(120, false, true);
  add(130, false);
  // With the claim at 100, the row at 90 is too early, 100 is outgoing and 120 is a control row,
  // which leaves 110 and 130. The second voided claim names a token without a conversation and
  // adds nothing.
  call.voided_claims = {VoidedClaim{token, 100}, VoidedClaim{filled(0x66), 0}};
  notification_sweep(*app, call);
  std::vector<bool> notified;
  for (const auto& r : app->conversations[0].rows) notified.push_back(r.notified);
  EXPECT_EQ(notified, (std::vector<bool>{false, false, true, false, true}));
  // One persist call for the contact covers both rows.
  EXPECT_EQ(persisted, std::vector<std::size_t>{0});
  EXPECT_EQ(testing::log_lines_starting("NOTIFY: claim dropped"),
            std::vector<std::string>{"NOTIFY: claim dropped with 2 suppressed row(s) in the crossing window \u2014 sweeping"});
}

// The row at 110 lies after the claim but is our own, and the incoming one at 90 lies before it,
// so nothing was suppressed and nothing needs saving.
TEST_F(NotificationSweep, OnlyOutgoingRowsAfterTheClaimLogNothing) {
  add(90, false);
  add(100, true);
  add(110, true);
  call.voided_claims = {VoidedClaim{token, 100}};
  notification_sweep(*app, call);
  EXPECT_TRUE(testing::log_lines_starting("NOTIFY:").empty());
  EXPECT_TRUE(persisted.empty());
}

struct Announced {
  std::vector<std::string> sweeps;
  int forwards = 0;
  std::vector<base::Bytes> broadcasts;
};

// The hooks keep a reference to seen, so no pass may run once it has gone out of scope. The fake
// frames hold a letter and the low byte of the osc, enough to tell kind, time and order apart in
// broadcasts.
void record_fleet(QorvatApp& app, Announced& seen) {
  app.fleet_seams.history_fleet_sweep = [&seen](AppState&, std::string_view reason) {
    seen.sweeps.emplace_back(reason);
  };
  app.fleet_seams.fleet_forwards = [&seen](AppState&) { ++seen.forwards; };
  app.attention_seams.build_attn_frame = [](std::uint64_t osc, const std::array<std::uint8_t, 32>&) {
    return std::expected<base::Bytes, std::string>(base::Bytes{'a', static_cast<std::uint8_t>(osc)});
  };
  app.attention_seams.build_focus_frame = [](const std::array<std::uint8_t, 32>&, std::int64_t osc, bool act) {
    return std::expected<base::Bytes, std::string>(base::Bytes{'f', static_cast<std::uint8_t>(osc), act});
  };
  app.attention_seams.broadcast_to_siblings = [&seen](const base::Bytes& f) { seen.broadcasts.push_back(f); };
}

// Both the ball at 7 and the claim at 9 are held under our own key, which is why they are told
// again, the ball first. The trailing 1 in the second frame is the act flag.
TEST_F(AttentionArms, ASiblingComingOnlineHearsOurBallAndClaimAgain) {
  Announced seen;
  record_fleet(*app, seen);
  app->attention.holder = sync::BallHolder{own, 7};
  app->held_focus_claim = HeldFocusClaim{filled(0x77), own, 9};
  ns::Online up;
  up.device = kHigh;
  up.online = true;
  pass({up});
  EXPECT_EQ(seen.sweeps, std::vector<std::string>{"sibling online"});
  EXPECT_EQ(seen.forwards, 1);
  EXPECT_EQ(seen.broadcasts, (std::vector<base::Bytes>{{'a', 7}, {'f', 9, 1}}));
  call = {};
  // The contact was marked online by the first pass, so the same event is no transition and arms
  // no second sweep.
  pass({up});
  EXPECT_EQ(seen.sweeps.size(), 1u) << "already online: nothing again";
}

// A null vault leaves the app without a key of its own. The history sweep does not need one, but
// announcing does, as there is nothing to compare the holder with.
TEST(AttentionWithoutKeys, ASiblingComingOnlineArmsTheSweepButNothingIsAnnounced) {
  base::ManualClock clock;
  auto app = testing::make_test_app(std::make_shared<services::Services>(std::shared_ptr<yelb::DeviceVault>(), clock));
  Announced seen;
  record_fleet(*app, seen);
  app->attention.holder = sync::BallHolder{filled(0x44), 7};
  StatusCall call;
  // Set by hand because the follow-ups are called directly and no presence handler has run.
  call.sibling_came_online = true;
  sibling_online_sweep(*app, call);
  reannounce_to_siblings(*app, call);
  EXPECT_EQ(seen.sweeps.size(), 1u);
  EXPECT_TRUE(seen.broadcasts.empty());
  call.pass_ball_holder = sync::BallHolder{filled(0x45), 8};
  settle_ball_holder(*app, call);
  EXPECT_TRUE(app->services->holds_ball()) << "without our keys the ball counts as ours";
}

}  // namespace
}  // namespace qorvat::ui
