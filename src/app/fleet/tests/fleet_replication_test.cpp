// What our devices replicate between them, as the drain takes it: chain
// resets, pong tails that would not open, chain syncs under the fleet epoch,
// and the recovery of a friendship's chains through the fleet (a claim
// without chains asks the siblings; a sibling's pull is answered; misses from
// every live sibling re-key the friend).

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "fleet_arm_fixture.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "zemk/epoch_seal.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;

// Builds on a fixture with one friend and two siblings. Handlers for incoming frames queue work on
// a StatusCall, and the later steps of a pass take it from there; what must last between passes is
// kept on the app.
class Replication : public FleetArmTest {
 protected:
  void SetUp() override {
    FleetArmTest::SetUp();
    // Records the contact's index instead of starting a ceremony, so a test can tell who was
    // re-keyed and how often.
    app->ceremony_rekey = [this](ui::AppState&, std::size_t i) { rekeyed.push_back(i); };
  }
  // Takes the party id without checking it, so the identity has to be set up before this is
  // called.
  types::Id32 our_id() { return *types::party_id(app->identity, false); }
  // The token of our conversation with the friend.
  types::Id32 friend_token() {
    const types::Id32 ids[] = {our_id(), app->contacts[kFriend].identity_key};
    return types::conversation_token(ids);
  }
  // Chains of the friendship at era `era` under era key `v`.
  types::FriendshipChains& hold_chains(std::uint64_t era = 1, std::uint8_t v = 0x51) {
    // Friendship id 0x31 is the key that the watermark tests below use as well. The era and its
    // key can be chosen so that a pull can be older than, equal to or newer than what we hold. The
    // returned reference may dangle after another friendship is added.
    auto c = types::make_friendship_chains(filled(0x31), {our_id(), app->contacts[kFriend].identity_key}, {}, {}, {}, {}, {});
    c.lane_root = base::Secret<32>(filled(v));
    c.era_index = era;
    app->friendships.emplace_back(filled(0x31), std::move(c));
    return app->friendships.back().second;
  }
  // By default a frame that should be accepted: nonce sealed under the fleet key, signed by the
  // first sibling, naming our conversation with it. A test overrides one part to get one fault.
  // sibling_party_id_for must find a value for that sibling, because the result is used unchecked.
  ns::ChainResetReceived reset_frame(base::ByteView nonce, std::uint8_t device = kSiblingDev,
                                     std::optional<types::Id32> tok = std::nullopt) {
    ns::ChainResetReceived r;
    r.frame.data = *sync::seal_under(base::Secret<32>(fleet_key()), nonce);
    const auto ours = app->services->device_keys()->ed25519_public_key();
    r.frame.tok = tok ? *tok : *ui::sibling_party_id_for(app->contacts, kSibling, ours);
    r.signer = filled(device);
    return r;
  }
  // Picks the misses out of whatever was sent and skips other frames. There is one token per
  // frame, so a miss sent to two siblings shows up as the same token twice.
  std::vector<types::Id32> sent_misses() {
    std::vector<types::Id32> out;
    for (const auto& r : sent()) {
      if (auto f = network::wire::parse_chain_pull_miss(r.frame)) out.push_back(f->tok);
    }
    return out;
  }
  std::vector<std::size_t> rekeyed;
};

// Each faulty frame is wrong in one respect, so the log line shows which check turned it away:
// signer, nonce or token.
TEST_F(Replication, ResetsAreQueuedOnlyWhenTheyOpenAndNameOurSiblingConversation) {
  struct Case {
    const char* what;
    ns::ChainResetReceived frame;
    const char* line;
  };
  // The sealed nonce must be 32 bytes. The 31-byte one is sealed under the right key and is still
  // reported as failing to open.
  const base::Bytes nonce(32, 0x4E);
  const std::vector<Case> cases = {
      {"a friend's device", reset_frame(nonce, kFriendDev), "CHAIN-RESET: frame from a non-sibling or unknown device"},
      {"a 31-byte nonce", reset_frame(base::ByteView(nonce).first(31)), "CHAIN-RESET: sealed nonce failed to open"},
      {"another token", reset_frame(nonce, kSiblingDev, filled(9)), "CHAIN-RESET: token mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    ui::StatusCall pass;
    ui::on_chain_reset(*app, pass, c.frame);
    EXPECT_TRUE(pass.chain_resets.empty());
    const auto lines = log_lines_starting("CHAIN-RESET");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(c.line)) << lines[0];
  }

  // Two copies in one pass are both queued; once applied, a copy is dropped silently.
  logging::clear_log();
  // Queueing does not remember the nonce, so a second copy in the same pass is queued as well.
  ui::on_chain_reset(*app, call, reset_frame(nonce));
  ui::on_chain_reset(*app, call, reset_frame(nonce));
  ASSERT_EQ(call.chain_resets.size(), 2u);
  EXPECT_EQ(call.chain_resets[0].contact_index, kSibling);
  EXPECT_EQ(call.chain_resets[0].flag, 1);
  EXPECT_EQ(call.chain_resets[0].nonce, filled(0x4E));
  // Stands in for the step that applies a reset. From here on, a frame with this nonce counts as a
  // repeat.
  app->contacts[kSibling].last_reset_nonce = filled(0x4E);
  ui::StatusCall later;
  ui::on_chain_reset(*app, later, reset_frame(nonce));
  EXPECT_TRUE(later.chain_resets.empty());
  // A repeat is normal traffic, so it must leave no log line, unlike the faulty frames above.
  EXPECT_TRUE(log_lines_starting("CHAIN-RESET").empty());

}

// Three tails leave three log lines but set one flag on the pass, so however many fail in a pass
// there is a single request to rebuild.
TEST_F(Replication, UnopenablePongTailsLogEachAndAskForOneRebuild) {
  for (int i = 0; i < 3; ++i) ui::on_pong_seal_missing(*app, call, ns::PongSealMissing{filled(kSiblingDev)});
  EXPECT_TRUE(call.pong_seal_reseed);
  EXPECT_EQ(log_lines_starting("Status: pong-seal reseed requested (tail from f2f2f2f2 unopenable)").size(), 3u);
}

TEST_F(Replication, ASyncUnderTheCurrentOrPreviousEpochOpensAnOlderOneAsksForTheState) {
  // Epoch 8 is current and 7 is the previous one; an epoch 6 sync is one step too old.
  set_epoch(8, 7);
  types::FriendshipChains chains = hold_chains();
  auto doc = types::encode_friendship_chains(chains);
  ASSERT_TRUE(doc);
  for (std::uint64_t k : {8u, 7u}) {
    const auto key = ::zemk::chain_sync_key(value_of(k));
    ui::on_chain_sync(*app, call, ns::ChainSyncReceived{*sync::seal_under(key, *doc), chains.token, k, filled(kSiblingDev)});
    // Opening happens on the worker, and the result arrives through a channel, so the worker has
    // to be drained before the channel is read.
    drain_worker();
    auto result = app->worker_channels->chain_sync.rx.try_recv();
    ASSERT_TRUE(result) << "epoch " << k;
    EXPECT_EQ(result->chains.participants, chains.participants);
    EXPECT_EQ(result->device, filled(kSiblingDev));
  }
  // Syncs that open must not ask anyone for state.
  EXPECT_TRUE(sent().empty());

  const auto old_key = ::zemk::chain_sync_key(value_of(6));
  // Sealed correctly under the epoch 6 key, so its age is the only reason it is not taken.
  ui::on_chain_sync(*app, call, ns::ChainSyncReceived{*sync::seal_under(old_key, *doc), chains.token, 6, filled(kSiblingDev)});
  drain_worker();
  EXPECT_FALSE(app->worker_channels->chain_sync.rx.try_recv());
  // Two requests go out, and both name our epoch 8 rather than the frame's 6.
  EXPECT_EQ(ckpt_requests(sent()), (std::vector<std::uint64_t>{8, 8}));
  EXPECT_EQ(log_lines_starting("CKPT: chain_sync sealed at k=6 but our spine is at k=8 \u2014 requesting state from f2f2f2f2")
                .size(),
            1u);
  // The ciphertext is empty, yet the log speaks of the device: the sender is checked before
  // anything is opened.
  ui::on_chain_sync(*app, call, ns::ChainSyncReceived{{}, chains.token, 8, filled(kFriendDev)});
  EXPECT_EQ(log_lines_starting("CHAIN-SYNC: frame from a non-sibling or unknown device").size(), 1u);
}

// Follows a claim through to its end: ask the siblings, collect their misses, and re-key once the
// last of them has answered.
TEST_F(Replication, AClaimWithoutChainsAsksTheFleetOnceAndEveryLiveSiblingsMissReKeysOnce) {
  // The same token twice in one pass must lead to one question per sibling, not two.
  call.chainless_tokens = {friend_token(), friend_token()};
  ui::ask_fleet_for_chainless(*app, call);
  auto pulls = sent();
  ASSERT_EQ(pulls.size(), 2u);  // one frame to each sibling, once
  auto pull = network::wire::parse_chain_pull(pulls[0].frame);
  ASSERT_TRUE(pull);
  EXPECT_EQ(pull->tok, friend_token());
  // A plain pull names no era, because we hold nothing to compare with.
  EXPECT_FALSE(pull->era);
  EXPECT_EQ(log_lines_starting("CLUTCH: deadbeef claims Complete but holds NO chains \u2014 asking the fleet").size(), 1u);
  EXPECT_TRUE(rekeyed.empty());

  // The first sibling's miss waits, a repeat of it changes nothing, the second completes the set.
  ui::StatusCall misses;
  // Answers are counted per device, so the repeated one does not stand in for the second sibling.
  misses.chain_pull_misses = {{friend_token(), filled(kSiblingDev)}, {friend_token(), filled(kSiblingDev)}};
  ui::take_chain_pull_misses(*app, misses);
  EXPECT_TRUE(rekeyed.empty());
  // This is a separate call after the first one returned: the earlier answer was kept on the app,
  // and this one completes the set.
  misses.chain_pull_misses = {{friend_token(), filled(kSibling2Dev)}};
  ui::take_chain_pull_misses(*app, misses);
  EXPECT_EQ(rekeyed, std::vector<std::size_t>{kFriend});
  // The collected answers are dropped with the re-key, so they cannot count towards a later
  // question.
  EXPECT_TRUE(app->chain_pull_responders.empty());
  EXPECT_EQ(log_lines_starting("CLUTCH: deadbeef \u2014 every live sibling answered chain_pull_miss").size(), 1u);
}

// A sibling without a pubkey cannot be matched to an answer, so the set stays incomplete and the
// friend is not re-keyed, even with two answers in hand.
TEST_F(Replication, ASiblingWithoutADeviceKeyKeepsTheTokenWaiting) {
  app->contacts[kSibling2].pubkey.reset();
  // Marks the token as asked directly, in place of a call to ask_fleet_for_chainless.
  app->chain_pull_asked.insert(friend_token());
  call.chain_pull_misses = {{friend_token(), filled(kSiblingDev)}, {friend_token(), filled(kSibling2Dev)}};
  ui::take_chain_pull_misses(*app, call);
  EXPECT_TRUE(rekeyed.empty());
  ASSERT_EQ(app->chain_pull_responders.size(), 1u);
  // Both answers are kept even though they are not enough.
  EXPECT_EQ(app->chain_pull_responders[0].devices.size(), 2u);
}

TEST_F(Replication, MissesAnswerTheEraPullInFlightOrWaitForTheIdentitySeed) {
  const types::Id32 token = friend_token();
  // A miss for a token with an era pull in flight answers that pull alone.
  app->chain_pull_asked.insert(token);
  // The token is now both asked for and in an era pull for era 3. The miss must go to the era pull
  // and leave the re-key count untouched.
  app->era_pulls_in_flight.push_back({token, 3, {}});
  call.chain_pull_misses = {{token, filled(kSiblingDev)}};
  ui::take_chain_pull_misses(*app, call);
  ASSERT_EQ(app->era_pulls_in_flight.size(), 1u);
  EXPECT_EQ(app->era_pulls_in_flight[0].missed_by, std::vector<types::Id32>{filled(kSiblingDev)});
  EXPECT_TRUE(app->chain_pull_responders.empty());

  // Without the identity seed every answer is recorded and nothing re-keys.
  app->era_pulls_in_flight.clear();
  // Both siblings answer below, which would normally complete the set. Without the seed nothing
  // may be re-keyed, and the answers stay recorded.
  app->identity.user_identity_seed.reset();
  ui::StatusCall pass;
  pass.chain_pull_misses = {{token, filled(kSiblingDev)}, {token, filled(kSibling2Dev)}};
  ui::take_chain_pull_misses(*app, pass);
  EXPECT_TRUE(rekeyed.empty());
  ASSERT_EQ(app->chain_pull_responders.size(), 1u);
  EXPECT_EQ(app->chain_pull_responders[0].devices,
            (std::vector<types::Id32>{filled(kSiblingDev), filled(kSibling2Dev)}));
}

// Locks out every sibling so that there is nobody to ask. The first case then re-keys at once;
// each of the others changes one condition that must prevent it.
TEST_F(Replication, WithoutALiveSiblingAClaimReKeysAtOnceAndSettledFriendsAreLeftAlone) {
  const types::Id32 token = friend_token();
  // Copied up front because the last case clears the seed; the loop puts it back for each round.
  const base::Secret<32> seed = *app->identity.user_identity_seed;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    bool rekeys;
  };
  const std::vector<Case> cases = {
      {"no live sibling", [] {}, true},
      {"chains held", [&] { hold_chains(); }, false},
      {"ceremony not complete", [&] { app->contacts[kFriend].clutch_state = types::ClutchState::AwaitingProof; }, false},
      {"keys being made", [&] { app->contacts[kFriend].keygen_in_flight = true; }, false},
      {"no identity seed", [&] { app->identity.user_identity_seed.reset(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->friendships.clear();
    app->contacts[kFriend].clutch_state = types::ClutchState::Complete;
    app->contacts[kFriend].keygen_in_flight = false;
    app->identity.user_identity_seed = seed;
    // Siblings become locked out and friends do not, which leaves no live sibling in any of the
    // cases.
    for (auto& contact : app->contacts) contact.locked_out = contact.sibling;
    rekeyed.clear();
    c.arrange();
    ui::StatusCall pass;
    pass.chainless_tokens = {token};
    ui::ask_fleet_for_chainless(*app, pass);
    EXPECT_EQ(rekeyed.size(), c.rekeys ? 1u : 0u);
    // With no live sibling a pull has no recipient, so no frame may go out, whether or not the
    // friend is re-keyed.
    EXPECT_TRUE(sent().empty());
  }
  // The log is not cleared between cases, so a count of one shows that the four settled cases did
  // not write this line.
  EXPECT_EQ(log_lines_starting("CLUTCH: deadbeef claims Complete but holds NO chains and there are no siblings to ask")
                .size(),
            1u);
}

// We hold era 3. A plain pull needs just the token to match. An era pull finds something at era 2,
// or at era 3 without a tag; at era 3 with our own tag the asker already names what we hold, and
// era 4 is past ours, so both get a miss.
TEST_F(Replication, PullsAreAnsweredByClearingWatermarksOrWithAMissToEverySibling) {
  types::FriendshipChains& held = hold_chains(3, 0x52);
  const std::uint32_t tag = *types::era_tag(held);
  const types::Id32 token = held.token;
  // Sets three lane watermarks, two for friendship 0x31 and one for 0x77, plus one push watermark
  // for 0x31.
  auto mark = [&] {
    app->chain_sync_pushed[filled(0x31)] = 5;
    app->chain_sync_lanes[{filled(0x31), filled(1)}] = 2;
    app->chain_sync_lanes[{filled(0x31), filled(2)}] = 4;
    app->chain_sync_lanes[{filled(0x77), filled(1)}] = 9;
  };
  struct Case {
    const char* what;
    ui::ChainPullAsk ask;
    bool found;
  };
  const std::vector<Case> cases = {
      {"a plain pull", {false, 0, token, filled(kSiblingDev), false, 0}, true},
      {"a plain pull for chains we lack", {false, 0, filled(0x44), filled(kSiblingDev), false, 0}, false},
      {"an era pull naming our era and tag", {true, 3, token, filled(kSiblingDev), true, tag}, false},
      {"an era pull for an older era", {true, 2, token, filled(kSiblingDev), true, tag}, true},
      {"an era pull for our era without a tag", {true, 3, token, filled(kSiblingDev), false, 0}, true},
      {"an era pull past our era", {true, 4, token, filled(kSiblingDev), false, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    mark();
    ui::StatusCall pass;
    pass.chain_pulls = {c.ask};
    ui::answer_chain_pulls(*app, pass);
    EXPECT_EQ(app->chain_sync_pushed.contains(filled(0x31)), !c.found);
    // A pull that is met clears the two lanes of 0x31 and leaves the one of 0x77, so 1 remains; a
    // miss leaves all 3.
    EXPECT_EQ(app->chain_sync_lanes.size(), c.found ? 1u : 3u);
    // A miss goes to both siblings and not just to the one that asked, hence the token twice.
    EXPECT_EQ(sent_misses(), (c.found ? std::vector<types::Id32>{} : std::vector<types::Id32>{c.ask.token, c.ask.token}));
    EXPECT_EQ(log_lines_starting("CHAIN-PULL: sibling f2f2f2f2 lacks chains").size(), c.found ? 1u : 0u);
    // True for just one case, the era pull that names era 3 with a tag; that miss is logged with
    // its own reason.
    const bool same_era = c.ask.era_pull && c.ask.era_index == 3 && c.ask.has_tag;
    EXPECT_EQ(log_lines_starting("CHAIN-PULL: era_pull from f2f2f2f2 names the era we hold too (#3 " +
                                 sync::fingerprint_text(tag) + ")")
                  .size(),
              same_era ? 1u : 0u);
  }

  // Two pulls in one pass each clear the watermarks and each log.
  logging::clear_log();
  mark();
  ui::StatusCall pass;
  // The second pull finds the watermarks already cleared by the first and must still be treated as
  // met.
  pass.chain_pulls = {{false, 0, token, filled(kSiblingDev), false, 0}, {false, 0, token, filled(kSibling2Dev), false, 0}};
  app->chain_sync_pushed[filled(0x31)] = 5;
  ui::answer_chain_pulls(*app, pass);
  EXPECT_FALSE(app->chain_sync_pushed.contains(filled(0x31)));
  EXPECT_EQ(log_lines_starting("CHAIN-PULL: sibling").size(), 2u);
}

// The friend's device is a known one, but chains are exchanged between our own devices, so its
// pull and its miss are both dropped.
TEST_F(Replication, PullsAndMissesAreQueuedOnlyFromLiveSiblings) {
  // Carries both an era and a tag, which must come out as era_pull and has_tag set. Token 7
  // matches no chains here; queueing does not look it up.
  network::wire::ChainPullFrame pull{filled(7), 3, 0xAB, {}};
  ui::on_chain_pull(*app, call, ns::ChainPullReceived{pull, filled(kFriendDev)});
  ui::on_chain_pull_miss(*app, call, ns::ChainPullMissReceived{{filled(7), {}}, filled(kFriendDev)});
  EXPECT_TRUE(call.chain_pulls.empty());
  EXPECT_TRUE(call.chain_pull_misses.empty());
  ui::on_chain_pull(*app, call, ns::ChainPullReceived{pull, filled(kSiblingDev)});
  ui::on_chain_pull_miss(*app, call, ns::ChainPullMissReceived{{filled(7), {}}, filled(kSibling2Dev)});
  ASSERT_EQ(call.chain_pulls.size(), 1u);
  EXPECT_TRUE(call.chain_pulls[0].era_pull);
  EXPECT_EQ(call.chain_pulls[0].era_index, 3u);
  EXPECT_TRUE(call.chain_pulls[0].has_tag);
  EXPECT_EQ(call.chain_pulls[0].era_tag, 0xABu);
  ASSERT_EQ(call.chain_pull_misses.size(), 1u);
  // The responder is taken from the device that delivered the miss, and this is what the
  // per-sibling count relies on.
  EXPECT_EQ(call.chain_pull_misses[0].device_key, filled(kSibling2Dev));
}

}  // namespace
}  // namespace qorvat::testing
