// The chain-weave probe's verdict: woven once the peer was heard and has
// shown that it decrypts ours; heard without that proof, our probe is sent
// again, at most three times.

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace {

// Every contact starts with a completed ceremony and a friendship, and the seams record calls
// instead of sending. The tests set the weave_probe flags by hand and call on_chain_probe
// directly, so the verdict depends on those flags and the contact alone.
class ChainProbe : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    for (auto& c : app->contacts) {
      c.clutch_state = types::ClutchState::Complete;
      c.friendship_id = c.identity_key;  // any id: the probe needs a friendship
    }
    // Replaced after the base set-up, which provides app. The list shows which contacts had their
    // held rows flushed, and in what order.
    app->messaging.flush_held = [this](ui::AppState&, std::size_t contact) { flushed.push_back(contact); };
    // Our probe reaches the send gate, which takes it.
    app->messaging.send = [this](ui::AppState&, std::size_t contact, const ui::ChatMessage& m) {
      // Only a control with tag 0 counts as a probe. Any other message is accepted too, but leaves
      // no trace in probes.
      if (m.control == conversation::ControlValue{.tag = 0}) probes.push_back(contact);
      return true;
    };
    app->fleet_seams.fleet_push = [this](ui::AppState&) { ++fleet_pushes; };
  }
  types::Contact& contact(std::size_t i) { return app->contacts[i]; }

  std::vector<std::size_t> flushed;
  std::vector<std::size_t> probes;
  int fleet_pushes = 0;
};

TEST_F(ChainProbe, WithoutTheHeardMarkNothingHappensWhateverTheOtherFlags) {
  // Both other flags are set, so the missing heard mark alone must stop the verdict.
  contact(kFriend).weave_probe.receive_proven = true;
  contact(kFriend).weave_probe.probe_sent = true;
  ui::on_chain_probe(*app, kFriend);
  // An index without a contact must return before a contact is read.
  ui::on_chain_probe(*app, 7);  // past the contacts
  EXPECT_FALSE(contact(kFriend).chain_woven);
  EXPECT_TRUE(probes.empty());
  EXPECT_TRUE(flushed.empty());
}

TEST_F(ChainProbe, HeardWithoutProofReArmsOurProbeThreeTimesThenStops) {
  contact(kFriend).weave_probe.heard = true;
  contact(kFriend).weave_probe.probe_sent = true;
  // Four calls against a budget of three: rearms falls to 2, 1 and 0 with a probe sent at every
  // step, and the fourth call sends nothing and logs nothing.
  for (int i = 0; i < 4; ++i) ui::on_chain_probe(*app, kFriend);
  EXPECT_EQ(probes, (std::vector<std::size_t>{kFriend, kFriend, kFriend}));
  EXPECT_EQ(contact(kFriend).weave_probe.rearms, 0);
  EXPECT_EQ(lines_starting("CHAIN-PROBE: their probe landed"),
            (std::vector<std::string>{
                "CHAIN-PROBE: their probe landed but ours was never acked \u2014 re-arming our probe (2 left)",
                "CHAIN-PROBE: their probe landed but ours was never acked \u2014 re-arming our probe (1 left)",
                "CHAIN-PROBE: their probe landed but ours was never acked \u2014 re-arming our probe (0 left)"}));
  EXPECT_FALSE(contact(kFriend).chain_woven);
  // Once the proof arrives the chain is woven after all.
  contact(kFriend).weave_probe.receive_proven = true;
  // A spent budget stops further probes but doesn't bar the verdict.
  ui::on_chain_probe(*app, kFriend);
  EXPECT_TRUE(contact(kFriend).chain_woven);
}

TEST_F(ChainProbe, AWovenFriendOwnsTheCeremonyRecoversHistoryIsSavedAndPushed) {
  contact(kFriend).weave_probe.heard = true;
  contact(kFriend).weave_probe.receive_proven = true;
  // Starts above zero, so the zero checked below shows that weaving cleared the resends.
  contact(kFriend).round.proof_resends_left = 5;
  // With a vault in place the contact can be saved. The check for no "failed to persist" line
  // rests on this.
  app->storage = h.vault;
  ui::on_chain_probe(*app, kFriend);
  const types::Contact& c = contact(kFriend);
  EXPECT_TRUE(c.chain_woven);
  EXPECT_EQ(c.round.proof_resends_left, 0);
  EXPECT_TRUE(c.round.completion_done_at);
  EXPECT_EQ(c.ceremony_owner, app->services->device_keys()->ed25519_public_key());
  EXPECT_NE(c.roster_updated, 0);
  EXPECT_EQ(conversation_of(kFriend).history, conversation::HistoryState::armed());
  EXPECT_EQ(fleet_pushes, 1);
  EXPECT_EQ(flushed, std::vector<std::size_t>{kFriend});
  EXPECT_EQ(lines_starting("HISTORY: recovery kicked off").size(), 1u);
  EXPECT_TRUE(lines_starting("CHAIN-PROBE: failed to persist").empty());
  // Further calls do nothing.
  ui::on_chain_probe(*app, kFriend);
  // The flags are still set, so it is the woven state that keeps a second call from pushing again.
  EXPECT_EQ(fleet_pushes, 1);
}

TEST_F(ChainProbe, AFriendKeepsTheCeremonyOwnerItHas) {
  contact(kFriend).weave_probe.heard = true;
  contact(kFriend).weave_probe.receive_proven = true;
  // Set beforehand to a value other than our device key, so an overwrite by the weave would show.
  contact(kFriend).ceremony_owner = filled(0x0E);
  ui::on_chain_probe(*app, kFriend);
  EXPECT_EQ(contact(kFriend).ceremony_owner, filled(0x0E));
}

TEST_F(ChainProbe, ASiblingIsWovenWithoutOwnerHistoryOrPushButItsRowsAreFlushed) {
  contact(kSibling).weave_probe.heard = true;
  contact(kSibling).weave_probe.receive_proven = true;
  ui::on_chain_probe(*app, kSibling);
  const types::Contact& c = contact(kSibling);
  EXPECT_TRUE(c.chain_woven);
  // A sibling becomes woven like a friend, but the steps that belong to a friendship are skipped:
  // no ceremony owner, no roster time, no push and no history recovery. The flush still has to
  // run, or its held rows would stay behind.
  EXPECT_FALSE(c.ceremony_owner);
  EXPECT_EQ(c.roster_updated, 0);
  EXPECT_EQ(fleet_pushes, 0);
  EXPECT_FALSE(conversation_of(kSibling).history);
  EXPECT_EQ(flushed, std::vector<std::size_t>{kSibling});
}

}  // namespace
}  // namespace qorvat::testing
