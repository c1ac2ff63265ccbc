// A sibling's chain sync taken in: the era conflict rule (index on one
// lineage, genesis and key across lineages, the 300-second genesis bound),
// the merge that never takes this device's own lane, a booted friendship
// refused, a contact without a ceremony made complete, the era-pull answer,
// and the merged chains stored in the vault.

#include <functional>

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/conversations/chain_sync.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using types::FriendshipChains;
using types::Id32;

const Id32 kSyncSibling = filled(0x5D);
// Test times are built as multiples of this, so 299 * kSyncSecond is 299 seconds.
constexpr std::int64_t kSyncSecond = 1'420'407'826;  // Orven ticks

// One lane in short form. The label byte fills both the lane's id and its key window, so a test
// can tell whose keys a merged lane holds.
struct LaneSpec {
  std::uint8_t label = 0;
  std::uint64_t position = 0;
};

// One era in short form. The key and lineage bytes are each repeated over a whole 32-byte value,
// so comparing two eras comes down to comparing single bytes.
struct EraSpec {
  std::uint8_t key = 0;  // 0: no era key
  std::uint64_t index = 0;
  std::uint8_t lineage = 0;
  std::int64_t genesis = 0;
};

// Sets up one friend and one sibling, and calls the sync handler directly, without any transport
// between.
class ChainSyncApply : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    app->contacts[kSibling].pubkey = kSyncSibling;
    // The handler reads the same clock as the tests, so a genesis given relative to now() has an
    // exact distance from the bound.
    app->history_seams.time_base_now = [this] { return now(); };
    ours = *types::party_id(app->identity, false);
    // The friendship id and the conversation token are both derived from the same two parties, so
    // a pushed result refers to the friend's conversation.
    const Id32 parties[] = {ours, app->contacts[kFriend].identity_key};
    fid = types::compute_friendship_id(parties);
    token = types::conversation_token(parties);
  }
  void TearDown() override {
    // The writer is stopped before the base class tears down what it works with. The check covers
    // a set-up that failed before app existed.
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  std::int64_t now() { return qxd::OrvenTime::now(clock); }

  // Builds a complete record for the test friendship. Only the era and lanes vary; the history key
  // is the same everywhere and so never causes a difference.
  FriendshipChains chains(const EraSpec& era, std::vector<LaneSpec> lanes) {
    FriendshipChains c =
        types::make_friendship_chains(fid, {ours, app->contacts[kFriend].identity_key}, {}, {}, {}, {}, {});
    if (era.key != 0) c.lane_root = base::Secret<32>(filled(era.key));
    c.history_key = base::Secret<32>(filled(0x4B));
    c.era_index = era.index;
    c.era_lineage = filled(era.lineage);
    c.genesis_osc = era.genesis;
    for (const LaneSpec& l : lanes) {
      // These vectors run in parallel, one entry per lane, and must grow together. A missing
      // push_back would pair a lane with another lane's position or label.
      c.lane_labels.push_back(filled(l.label));
      c.positions.push_back(l.position);
      c.lanes.push_back(types::Lane{std::nullopt, base::SecretBytes(types::kLaneWindowBytes, l.label)});
      c.era_tags.push_back(0);
      c.last_ident.push_back({});
      c.last_received_hash.push_back(std::nullopt);
      c.last_received_time.push_back(std::int64_t{1});
      c.anchors.push_back({});
    }
    return c;
  }
  // Puts chains in place directly, without the conflict rule, so a test can choose its starting
  // state.
  void hold(FriendshipChains c) { app->friendships.emplace_back(fid, std::move(c)); }
  // Sends chains through the real handler. The sender is the trusted sibling unless a test names
  // another.
  void push(FriendshipChains c, const Id32& from = kSyncSibling) {
    ui::apply_chain_sync(*app, ui::sync::ChainSyncResult{token, from, std::move(c)});
  }
  const FriendshipChains* held() { return ui::chains_of_friendship(*app, fid); }
  // Returns the first byte of the era key, which stands for the whole key since all its bytes are
  // equal. 0 means no chains or no key, so the cases use nonzero key bytes.
  std::uint8_t held_key() {
    const FriendshipChains* c = held();
    return c != nullptr && c->lane_root ? c->lane_root->span()[0] : 0;
  }
  // Looks a lane up by label, not by place, so a check does not depend on the merge order. An
  // absent lane gives nullopt, which differs from position 0.
  std::optional<std::uint64_t> held_position(std::uint8_t label) {
    const FriendshipChains* c = held();
    if (c == nullptr) return std::nullopt;
    for (std::size_t i = 0; i < c->lane_labels.size(); ++i) {
      if (c->lane_labels[i] == filled(label)) return c->positions[i];
    }
    return std::nullopt;
  }
  // The contact back as it was set up, with no friendship and no ceremony.
  void fresh() {
    // The writer is stopped and its results are dropped, so a later case does not see what an
    // earlier one stored.
    app->chains_writer.stop();
    (void)app->chains_writer.take_stored();
    app->friendships.clear();
    app->booted_contacts.clear();
    app->era_pulls_in_flight.clear();
    add_contacts();
    // add_contacts sets the contacts up anew, so the sibling's key must be set again or its pushes
    // would be refused.
    app->contacts[kSibling].pubkey = kSyncSibling;
    // The cases count log lines, so each must start with an empty log.
    logging::clear_log();
  }

  Id32 ours{}, fid{}, token{};
};

TEST_F(ChainSyncApply, TheSevenEdgeCases) {
  // Read once, so that all cases compare against the same genesis.
  const std::int64_t t = now();
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<void()> check;
  };
  // Each case separates its actions from its checks. Paired cases push the same two eras in both
  // orders, since devices may hear them in either order and must end up with the same one.
  const std::vector<Case> cases = {
      {"same lineage: the greater index wins, pushed first",
       [&] {
         // The first push finds nothing held and is adopted. The second has index 3 against 5 and
         // loses, although its genesis is 9 seconds later: on one lineage the index decides.
         push(chains({0x20, 5, 0x01, t}, {}));
         push(chains({0x10, 3, 0x01, t + 9 * kSyncSecond}, {}));
       },
       [&] {
         EXPECT_EQ(held_key(), 0x20);
         EXPECT_EQ(lines_starting("CHAIN-SYNC: era REFUSED for fid").size(), 1u);
       }},
      {"same lineage: the greater index wins, pushed second",
       [&] {
         push(chains({0x10, 3, 0x01, t + 9 * kSyncSecond}, {}));
         push(chains({0x20, 5, 0x01, t}, {}));
       },
       [&] {
         // The reverse order reaches the same key. Here the later push replaces the held era, so
         // the log reports it as superseded, not refused.
         EXPECT_EQ(held_key(), 0x20);
         EXPECT_EQ(held()->era_index, 5u);
         EXPECT_EQ(lines_starting("CHAIN-SYNC: superseded chain era for fid").size(), 1u);
       }},
      {"other lineages, equal genesis: the greater key wins, pushed first",
       [&] {
         // Across lineages the index is not compared: key 0x90 beats 0x80 despite index 1 against
         // 7.
         push(chains({0x90, 1, 0x01, t}, {}));
         push(chains({0x80, 7, 0x02, t}, {}));
       },
       [&] { EXPECT_EQ(held_key(), 0x90); }},
      {"other lineages, equal genesis: the greater key wins, pushed second",
       [&] {
         push(chains({0x80, 7, 0x02, t}, {}));
         push(chains({0x90, 1, 0x01, t}, {}));
       },
       [&] { EXPECT_EQ(held_key(), 0x90); }},
      {"a genesis 299 s ahead is adopted",
       [&] {
         // The held era is put in directly, so only the newcomer is tested. Being 299 seconds
         // ahead stays within the 300-second bound, and the later genesis wins.
         hold(chains({0x10, 1, 0x01, t}, {}));
         push(chains({0x30, 1, 0x02, t + 299 * kSyncSecond}, {}));
       },
       [&] { EXPECT_EQ(held_key(), 0x30); }},
      {"a genesis 301 s ahead is refused",
       [&] {
         // Two seconds more crosses the bound, so the later genesis no longer helps and the held
         // era stays.
         hold(chains({0x10, 1, 0x01, t}, {}));
         push(chains({0x30, 1, 0x02, t + 301 * kSyncSecond}, {}));
       },
       [&] {
         EXPECT_EQ(held_key(), 0x10);
         EXPECT_EQ(lines_starting("CHAIN-SYNC: era REFUSED for fid").size(), 1u);
       }},
      {"the greatest genesis is never beyond the bound's saturation",
       [&] {
         hold(chains({0x10, 1, 0x01, t}, {}));
         // The largest possible time must not wrap around in the bound's arithmetic and pass for
         // an acceptable one.
         push(chains({0x30, 1, 0x02, std::numeric_limits<std::int64_t>::max()}, {}));
       },
       [&] { EXPECT_EQ(held_key(), 0x10); }},
      {"our own lane is kept against a greater sibling value",
       [&] {
         FriendshipChains local = chains({0x10, 1, 0x01, t}, {{0xA0, 4}, {0xB0, 2}});
         // our_label marks 0xA0 as the lane this device writes. Only this device knows its true
         // position, so the sibling's 99 is ignored, while 0xB0 moves from 2 to 6.
         local.our_label = filled(0xA0);
         hold(std::move(local));
         push(chains({0x10, 1, 0x01, t}, {{0xA0, 99}, {0xB0, 6}}));
       },
       [&] {
         EXPECT_EQ(held_position(0xA0), 4u);
         EXPECT_EQ(held_position(0xB0), 6u) << "another writer's lane moves on";
         // The window's first byte is the label byte it was filled with, which shows whose keys
         // are there.
         EXPECT_EQ(held()->lanes[0].window[0], 0xA0) << "the own lane's keys stay";
       }},
      {"a lane id new to the local record is appended",
       [&] {
         // The two records share no lane: 0xA0 is missing from the push and must survive, and 0xC0
         // is added, giving two.
         hold(chains({0x10, 1, 0x01, t}, {{0xA0, 4}}));
         push(chains({0x10, 1, 0x01, t}, {{0xC0, 1}}));
       },
       [&] {
         EXPECT_EQ(held_position(0xA0), 4u);
         EXPECT_EQ(held_position(0xC0), 1u);
         EXPECT_EQ(held()->lane_count(), 2u);
       }},
      {"a booted friendship is refused while no contact carries it",
       [&] {
         // The friend is listed as booted and its contact carries no friendship id, so a sibling's
         // push must not bring the friendship back.
         app->booted_contacts.push_back(storage::BootedRow{filled(0xC1), app->contacts[kFriend].identity_key, 1});
         push(chains({0x10, 1, 0x01, t}, {}));
       },
       [&] {
         EXPECT_EQ(held(), nullptr);
         EXPECT_EQ(lines_starting("BOOT: chain-sync for booted friendship").size(), 1u);
         EXPECT_EQ(app->contacts[kFriend].clutch_state, types::ClutchState::Pending);
       }},
      {"a booted friend whose contact carries the friendship is adopted",
       [&] {
         app->booted_contacts.push_back(storage::BootedRow{filled(0xC1), app->contacts[kFriend].identity_key, 1});
         // The only difference from the case before: the contact now carries the friendship id, so
         // the same push is adopted.
         app->contacts[kFriend].friendship_id = fid;
         push(chains({0x10, 1, 0x01, t}, {}));
       },
       [&] { EXPECT_NE(held(), nullptr); }},
      {"a contact without a ceremony is made complete",
       [&] { push(chains({0x10, 1, 0x01, t}, {{0xB0, 3}})); },
       [&] {
         // Read after the push, so it shows the state the handler left on the contact.
         const types::Contact& c = app->contacts[kFriend];
         EXPECT_EQ(c.clutch_state, types::ClutchState::Complete);
         EXPECT_EQ(c.friendship_id, fid);
         EXPECT_EQ(lines_starting("CHAIN-SYNC: adopted chain for a1a1a1a1").size(), 1u);
         EXPECT_EQ(lines_starting("CHAIN-SYNC: wired a1a1a1a1").size(), 1u);
         EXPECT_TRUE(app->needs_redraw);
       }},
  };
  // fresh() runs before each case, and the trace names the failing one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.run();
    c.check();
  }
}

// Each case pushes chains that a trusted sibling could have had adopted, so the sender alone
// explains the refusal.
TEST_F(ChainSyncApply, AnUntrustedSenderChangesNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  // The senders are a key no contact has, a sibling that is locked out, and a key that belongs to
  // a friend: a known contact is not enough.
  const std::vector<Case> cases = {
      {"not a sibling", [] {}},
      {"a locked-out sibling", [&] { app->contacts[kSibling].locked_out = true; }},
      {"a friend's device", [&] { app->contacts[kFriend].pubkey = filled(0x7A); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    c.arrange();
    // The sender is chosen by the case's name, so renaming a case here without changing its string
    // above would silently test another sender.
    const Id32 from = std::string_view(c.name) == "not a sibling" ? filled(0x7B)
                      : std::string_view(c.name) == "a friend's device" ? filled(0x7A)
                                                                        : kSyncSibling;
    push(chains({0x10, 1, 0x01, now()}, {}), from);
    EXPECT_EQ(held(), nullptr);
    EXPECT_EQ(lines_starting("CHAIN-SYNC: opened frame's sender lost fold trust mid-flight").size(), 1u);
  }
}

TEST_F(ChainSyncApply, AnOpenRoundStaysWhenTheEraDidNotMoveAndIsDiscardedWhenItDid) {
  const std::int64_t t = now();
  hold(chains({0x10, 1, 0x01, t}, {{0xB0, 1}}));
  // Marks a re-key round as open on this device. The next push moves a lane from 1 to 2 but leaves
  // the era as it was, so the round still has a purpose and the contact stays pending.
  app->contacts[kFriend].keygen_in_flight = true;
  push(chains({0x10, 1, 0x01, t}, {{0xB0, 2}}));
  EXPECT_EQ(app->contacts[kFriend].clutch_state, types::ClutchState::Pending);
  EXPECT_EQ(app->contacts[kFriend].friendship_id, fid);
  EXPECT_EQ(lines_starting("CHAIN-SYNC: caught up chain for a1a1a1a1 \u2014 a re-key round is open here").size(), 1u);

  // An entry in the round makes the reset visible; an empty round would look the same before and
  // after.
  app->contacts[kFriend].round.slots.push_back(types::ClutchSlot{});
  // Index 2 follows 1 on the same lineage, so the era moves and the open round is no longer
  // needed.
  push(chains({0x20, 2, 0x01, t}, {}));
  EXPECT_EQ(held_key(), 0x20);
  EXPECT_TRUE(app->contacts[kFriend].round.slots.empty()) << "the redundant round is reset";
  EXPECT_EQ(app->contacts[kFriend].clutch_state, types::ClutchState::Complete);
  EXPECT_EQ(lines_starting("CHAIN-SYNC: the fleet finished the re-key for a1a1a1a1").size(), 1u);
}

TEST_F(ChainSyncApply, AFinishedReKeyRotatesAndANewerPendingRoundIsTaken) {
  const std::int64_t t = now();
  FriendshipChains local = chains({0x10, 1, 0x01, t}, {});
  // The pending era has index 2 and key 0x20, the very era the sibling pushes as current. The
  // sibling has thus finished the round that is still pending here.
  local.pending = types::PendingEra{2, base::Secret<32>(filled(0x20)), 0, std::nullopt, std::nullopt};
  hold(std::move(local));
  FriendshipChains theirs = chains({0x20, 2, 0x01, t}, {});
  // The sibling has already begun the round after that, index 3, which must arrive as the new
  // pending one.
  theirs.pending = types::PendingEra{3, base::Secret<32>(filled(0x30)), 0, std::nullopt, std::nullopt};
  push(std::move(theirs));
  EXPECT_EQ(held_key(), 0x20);
  EXPECT_EQ(held()->era_index, 2u);
  // Asserted first, because the next check reads through the optional.
  ASSERT_TRUE(held()->retired);
  EXPECT_EQ(held()->retired->index, 1u) << "the era we left is kept for its stragglers";
  ASSERT_TRUE(held()->pending);
  EXPECT_EQ(held()->pending->index, 3u);
}

TEST_F(ChainSyncApply, TheEraPullIsAnsweredAsAMissOrRemovedWhenTheEraMoved) {
  const std::int64_t t = now();
  hold(chains({0x20, 5, 0x01, t}, {}));
  // An open request for an era newer than the one held, index 5.
  app->era_pulls_in_flight.push_back(ui::sync::EraPullInFlight{token, 5, {}});
  push(chains({0x10, 3, 0x01, t}, {}));  // refused: the sibling holds no newer era
  EXPECT_TRUE(app->era_pulls_in_flight.empty()) << "our only sibling answered with a miss";
  EXPECT_EQ(lines_starting("ERA: every live sibling answered the era_pull with a miss").size(), 1u);

  // The same request again, this time answered with index 6. The request goes away in both halves
  // of the test; the log line tells a miss from a success.
  app->era_pulls_in_flight.push_back(ui::sync::EraPullInFlight{token, 5, {}});
  push(chains({0x30, 6, 0x01, t}, {}));
  EXPECT_EQ(held_key(), 0x30);
  EXPECT_TRUE(app->era_pulls_in_flight.empty());
  EXPECT_EQ(lines_starting("ERA: era_pull answered \u2014 a sibling's push moved our era").size(), 1u);
}

TEST_F(ChainSyncApply, EveryAcceptedEntryIsStoredAndTheVaultHoldsTheMergedChains) {
  const std::int64_t t = now();
  // The starting point is our own lane at 4 and another at 2. After the push the merge must hold
  // 4, 9 and 1: ours kept, 0xB0 advanced and 0xC0 added.
  FriendshipChains local = chains({0x10, 1, 0x01, t}, {{0xA0, 4}, {0xB0, 2}});
  local.our_label = filled(0xA0);
  hold(std::move(local));
  push(chains({0x10, 1, 0x01, t}, {{0xA0, 50}, {0xB0, 9}, {0xC0, 1}}));
  push(chains({0x10, 1, 0x01, t}, {{0xB0, 9}}));  // changes nothing: not accepted, not stored
  // The writer works in the background, so it is stopped before its results are counted.
  app->chains_writer.stop();
  const auto stored = app->chains_writer.take_stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].friendship_id, fid);

  // Reads the chains back from the vault, so the checks below cover what was stored and not the
  // copy in memory.
  auto loaded = groups::gc_retired_lanes_at_load(fid, *h.vault);
  ASSERT_TRUE(loaded.has_value());
  const FriendshipChains& c = *loaded;
  ASSERT_EQ(c.lane_labels.size(), 3u);
  EXPECT_EQ(c.lane_labels[0], filled(0xA0));
  EXPECT_EQ(c.positions[0], 4u);
  EXPECT_EQ(c.positions[1], 9u);
  EXPECT_EQ(c.lane_labels[2], filled(0xC0));
  EXPECT_EQ(*c.lane_root, base::Secret<32>(filled(0x10)));
  // The recorded position for 0xB0 is the 9 taken from the sibling.
  EXPECT_EQ(app->chain_sync_lanes.at(ui::sync::LaneKey{fid, filled(0xB0)}), 9u);
  EXPECT_FALSE(app->chain_sync_lanes.contains(ui::sync::LaneKey{fid, filled(0xA0)})) << "our own lane is ours to push";
}

}  // namespace
}  // namespace qorvat::testing
