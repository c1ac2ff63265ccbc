// Two people become friends while B's program is closed through its quit path
// and started again on B's folder mid-ceremony: after B's offer left, after
// B's proof left but before A's arrived, and with B's stored round made
// unreadable (a fresh round then runs on both). Each run ends Complete on
// both with equal keys, and a message goes each way.

#include <gtest/gtest.h>

#include "friends_fixture.hpp"

namespace qorvat::testing {
namespace {

using network::status::ClutchCompleteReceived;
using network::status::StatusUpdate;

class FriendsRestart : public FriendsTest {
 protected:
  void SetUp() override {
    FriendsTest::SetUp();
    add_each_other();
  }

  // Time goes on in ping cycles until both are Complete. A cycle moves the
  // clock past the next ping whether or not the offers in flight (560 KB each)
  // have landed, so a loaded machine needs more cycles; the budget also leaves
  // room for a side that gives its proof up after 40 cycles and starts afresh.
  void finish() {
    run_until([&] { return !b.app->contacts.empty(); });
    for (int cycle = 0; cycle < 60 && !(complete(a) && complete(b)); ++cycle) {
      ASSERT_TRUE(ping_cycle());
      run_until([&] { return (complete(a) && complete(b)) || (!busy(a) && !busy(b)); });
    }
    ASSERT_TRUE(complete(a) && complete(b))
        << "A " << types::clutch_state_name(friend_of(a).clutch_state) << ", B "
        << types::clutch_state_name(friend_of(b).clutch_state) << ceremony_log_tail();
    expect_one_friendship();
    ASSERT_NO_FATAL_FAILURE(weave_both());
    exchange_messages("to B after its restart", "to A after the restart");
  }
};

TEST_F(FriendsRestart, BRestartedAfterItsOfferLeftGoesOnWithItsRound) {
  ASSERT_TRUE(run_until([&] { return friend_of(b).round.offer_sent; }));
  restart_resumed(b);
  finish();
}

TEST_F(FriendsRestart, BRestartedAfterItsProofLeftTakesAsProofOnTheNextStart) {
  taps[&b].pass = [this](StatusUpdate& u) {
    const auto* proof = std::get_if<ClutchCompleteReceived>(&u);
    return proof == nullptr || proof->signer != a.device;
  };
  ASSERT_TRUE(run_until([&] { return !completions[&b]->values().empty(); }));
  EXPECT_NE(friend_of(b).clutch_state, types::ClutchState::Complete);
  restart_resumed(b);
  finish();
}

TEST_F(FriendsRestart, BsUnreadableRoundIsStartedOverOnBothSides) {
  ASSERT_TRUE(run_until([&] { return friend_of(b).round.offer_sent; }));
  const std::vector<types::Id32> first = rounds[&b];
  restart_resumed(b, [&] { damage_stored_round(b, a); });
  finish();
  ASSERT_FALSE(rounds[&b].empty());
  for (const types::Id32& id : first) EXPECT_NE(rounds[&b].back(), id) << "B went on with the round it could not read";
}

}  // namespace
}  // namespace qorvat::testing
