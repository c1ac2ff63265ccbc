// Two people become friends: each adds the other, the knock and the consent
// arm the ceremony, both generate their keys, the offers cross, both derive
// one ceremony id, answer with KEM responses and complete; each completion
// frame leaves only behind that side's chains write. Both end Complete on one
// friendship, their chain probes weave it, and a message goes each way.

#include <gtest/gtest.h>

#include "friends_fixture.hpp"

namespace qorvat::testing {
namespace {

using network::status::ClutchCompleteReceived;
using network::status::ClutchKemResponseReceived;
using network::status::ClutchOfferReceived;

TEST_F(FriendsTest, TwoPeopleAddEachOtherAndBecomeFriendsWhoCanWrite) {
  add_each_other();
  ASSERT_TRUE(run_until([&] {
    return friend_of(a).consent && friend_of(b).consent;
  })) << "no mutual consent: A " << friend_of(a).consent << ", B " << friend_of(b).consent;
  EXPECT_TRUE(friend_of(a).knock_sent || friend_of(b).knock_sent);

  ASSERT_TRUE(run_until([&] { return complete(a) && complete(b); }))
      << "A " << types::clutch_state_name(friend_of(a).clutch_state) << ", B "
      << types::clutch_state_name(friend_of(b).clutch_state);
  expect_one_friendship();
  expect_completions_behind_chains();

  // One round on both sides: every KEM response and proof each received names it.
  ASSERT_EQ(rounds[&a].size(), 1u) << "A's round restarted";
  EXPECT_EQ(rounds[&b], rounds[&a]);
  const types::Id32 round = rounds[&a][0];
  for (Peer* p : {&a, &b}) {
    EXPECT_FALSE(taps[p].of_kind<ClutchOfferReceived>().empty());
    const auto kems = taps[p].of_kind<ClutchKemResponseReceived>();
    const auto proofs = taps[p].of_kind<ClutchCompleteReceived>();
    ASSERT_FALSE(kems.empty());
    ASSERT_FALSE(proofs.empty());
    for (const auto& k : kems) EXPECT_EQ(k.hp, round);
    for (const auto& k : proofs) EXPECT_EQ(k.hp, round);
  }

  ASSERT_NO_FATAL_FAILURE(weave_both());
  exchange_messages("hello B", "hello A");
  expect_no_secret_logged();
}

}  // namespace
}  // namespace qorvat::testing
