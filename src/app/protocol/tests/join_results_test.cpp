// The join's results as the flows step takes them: words and failures shown in
// arrival order, an unknown kind ending the batch, a bound join handed to the
// confirmation waiter on a new channel, its confirmation attesting; and a
// waiter that gives up no longer blocks every later join.

#include <gtest/gtest.h>

#include "launch_fixture.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/protocol/identity_flows.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;

// The confirmation starter is swapped for a recorder, so no real waiter runs: a bound join ends up
// as a sender and result in `waiters`, and the test plays the waiter by sending on that sender or
// by dropping it.
class JoinResults : public LaunchFlow {
 protected:
  void SetUp() override {
    LaunchFlow::SetUp();
    app->launch_starters.join_confirmation = [this](base::Sender<JoinResult> results, JoinResult bound) {
      waiters.emplace_back(std::move(results), std::move(bound));
    };
  }
  // Starts a join for "alice"; its worker's sending end.
  base::Sender<JoinResult> start_join() {
    // The text goes in before the start because a join with an empty field does not begin. The
    // returned sender is a copy; the one in `join_senders` stays alive, so letting go of the copy
    // does not end the channel.
    type("alice");
    start_join_by_pairing(*app, std::nullopt);
    EXPECT_FALSE(join_senders.empty());
    return join_senders.back();
  }
  static JoinResult words(std::string text) { return JoinResult{JoinResult::kWords, std::move(text)}; }
  static JoinResult failed(std::string text) { return JoinResult{JoinResult::kFailed, std::move(text)}; }
  // Both forms carry the same roots and identity, so the flag alone decides: false hands the join
  // to a waiter, true completes it and asks for the attestation.
  JoinResult bound(bool confirmed) const {
    return JoinResult{JoinResult::kBound, "", probe_roots(0x21, 0x23), filled(0x23), confirmed};
  }

  std::vector<std::pair<base::Sender<JoinResult>, JoinResult>> waiters;
};

TEST_F(JoinResults, OneTicksResultsApplyInArrivalOrder) {
  struct Case {
    const char* what;
    std::vector<JoinResult> sent;
    std::optional<std::string> words_after;
    std::optional<std::string> status_after;
    bool channel_after;
  };
  const std::string shown = text::ui_text(text::ui_key<314>()).to_string();
  // In the first case the failure drops the channel, then the last words replace the failure's
  // status but do not bring the channel back. In the second, kind 7 is none of the known kinds, so
  // "alpha bravo" behind it is never shown and the channel stays.
  const std::vector<Case> cases = {
      {"words, failed, words: the last words stand, the channel is gone",
       {words("alpha bravo"), failed("no sponsor"), words("charlie delta")},
       "charlie delta",
       shown,
       false},
      {"an unknown kind drops what follows it", {JoinResult{7}, words("alpha bravo")}, std::nullopt, "Preparing\u2026",
       true},
      {"a failure alone", {failed("no sponsor")}, std::nullopt, "Join failed: no sponsor", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second case leaves its channel in place, which would refuse the third case's join; the
    // first leaves "charlie delta", which must not pass for a result of the second.
    app->join_results.reset();
    app->pairing_words.reset();
    base::Sender<JoinResult> tx = start_join();
    // Everything is sent before the single take, so the whole list is handled as one batch.
    for (const JoinResult& r : c.sent) ASSERT_TRUE(tx.send(r));
    take_join_results(*app);
    EXPECT_EQ(app->pairing_words, c.words_after);
    EXPECT_EQ(app->join_status, c.status_after);
    EXPECT_EQ(app->join_results.has_value(), c.channel_after);
  }
}

TEST_F(JoinResults, ABoundJoinWaitsOnANewChannelAndItsConfirmationAttests) {
  scripted_worker();
  base::Sender<JoinResult> tx = start_join();
  ASSERT_TRUE(tx.send(words("alpha bravo")));
  ASSERT_TRUE(tx.send(bound(false)));
  take_join_results(*app);
  EXPECT_EQ(lines_starting("JOIN: bound \u2014 GREEN (Selected!), holding for the sponsor's confirm").size(), 1u);
  EXPECT_TRUE(app->joining);
  EXPECT_FALSE(app->pairing_words);
  ASSERT_EQ(waiters.size(), 1u);
  EXPECT_EQ(waiters[0].second.identity, filled(0x23));
  EXPECT_FALSE(tx.send(words("late"))) << "the worker's channel was replaced by the waiter's";
  // An unconfirmed bound join must not ask for an attestation yet; the request may appear only
  // after the waiter's answer below.
  EXPECT_FALSE(asked());

  // The waiter's answer comes through the same `take_join_results`, which now reads the
  // replacement channel. The confirmed result closes that channel and clears `joining`.
  ASSERT_TRUE(waiters[0].first.send(bound(true)));
  take_join_results(*app);
  EXPECT_FALSE(app->joining);
  EXPECT_FALSE(app->join_results);
  EXPECT_EQ(app->joined_identity, filled(0x23));
  auto request = asked();
  ASSERT_TRUE(request);
  ASSERT_TRUE(std::holds_alternative<network::AttestRoots>(*request));
  EXPECT_EQ(std::get<network::AttestRoots>(*request).roots, probe_roots(0x21, 0x23));
  EXPECT_TRUE(app->screen.is(ScreenTag::launch));
  EXPECT_FALSE(app->focus);
}

// Left present and silent, the channel would refuse every later join.
TEST_F(JoinResults, AWaiterThatGivesUpLetsANewJoinStart) {
  base::Sender<JoinResult> tx = start_join();
  ASSERT_TRUE(tx.send(bound(false)));
  tick();
  ASSERT_EQ(waiters.size(), 1u);
  waiters.clear();  // the waiter's checks ran out: its end goes without a word
  // This tick finds the waiter's channel closed with nothing in it and turns that into a failure,
  // which frees `join_results` for the next join.
  tick();
  EXPECT_FALSE(app->join_results);
  EXPECT_FALSE(app->joining);
  EXPECT_EQ(app->join_status, "Join failed: the join ended without an answer");

  // Clearing the list first makes the comparison below prove that the second join really started,
  // not that the first one had.
  started.clear();
  start_join();
  EXPECT_EQ(started, std::vector<std::string>{"join alice"});
  EXPECT_TRUE(app->join_results);
}

TEST_F(JoinResults, AJoinWithAnEmptyFieldChangesNothing) {
  app->join_status = "unchanged";
  type("");
  start_join_by_pairing(*app, std::nullopt);
  EXPECT_TRUE(started.empty());
  EXPECT_EQ(app->join_status, "unchanged");
  EXPECT_FALSE(app->join_results);
}

}  // namespace
}  // namespace qorvat::ui
