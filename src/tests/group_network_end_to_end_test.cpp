// A group across three programs over their network threads and the
// discovery service's relay: A founds and offers, B and C bind, each one's
// message reaches the other two once (B and C, no friends, through the fleets
// each folded for the other), and the offer, the Join and the wrap that
// answered it, handed to the drains again, leave the three rosters and eras as
// they were.

#include <gtest/gtest.h>

#include <chrono>

#include "group_peers_fixture.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;

class GroupNetworkEndToEnd : public GroupPeersTest {
 protected:
  // Runs until `done`; when it has not come after a while (a lost frame waits
  // for its retransmission), time moves 30 s, at most `cycles` times.
  bool run_until_resent(const std::function<bool()>& done, int cycles = 8) {
    for (int cycle = 0; cycle <= cycles; ++cycle) {
      if (run_until(done, cycle == cycles ? base::testing::kEventBound : std::chrono::milliseconds(3s))) {
        return true;
      }
      if (cycle < cycles) clock.advance(30s);
    }
    return false;
  }

  static bool offered(Peer& p, const types::Id32& g) {
    return std::ranges::any_of(p.app->bond_offers, [&](const groups::BondOffer& o) { return o.group_id == g; });
  }

  // A offers the group to `joiner`, the joiner binds and holds the group's
  // keys; where the kept frames of this bind begin.
  std::size_t bind(Peer& joiner, const types::Id32& g) {
    const std::size_t mark = heard.size();
    ui::offer_molecule(*a.app, g, contact_in(a, joiner));
    EXPECT_TRUE(run_until([&] { return offered(joiner, g); })) << "no offer reached " << int(joiner.tag) << state_of(g);
    ui::join_molecule(*joiner.app, g);
    EXPECT_TRUE(run_until([&] {
      const types::FriendshipChains* k = chains(joiner, g);
      return k != nullptr && k->lane_root.has_value();
    })) << int(joiner.tag) << " never held the group's keys" << state_of(g);
    return mark;
  }

  // Every one of `members` holds the group's keys in one era, the same era
  // number, lane root and history key, and no pending era.
  bool one_era(const types::Id32& g, std::initializer_list<Peer*> members) {
    const types::FriendshipChains* k0 = chains(**members.begin(), g);
    if (k0 == nullptr || !k0->lane_root || k0->pending) return false;
    return std::ranges::all_of(members, [&](Peer* p) {
      const types::FriendshipChains* k = chains(*p, g);
      return k != nullptr && k->lane_root && !k->pending && k->era_index == k0->era_index &&
             *k->lane_root == *k0->lane_root && k->history_key == k0->history_key;
    });
  }

  // Each of `senders` writes once; each text is held once by every other member.
  void each_says(const types::Id32& g, std::initializer_list<Peer*> senders, std::initializer_list<Peer*> members,
                 const std::string& what) {
    std::vector<std::pair<Peer*, std::string>> said;
    for (Peer* p : senders) {
      std::string text = what + " from " + std::to_string(p->tag);
      say(*p, g, text);
      said.emplace_back(p, std::move(text));
    }
    const auto all_held = [&] {
      for (auto& [from, text] : said) {
        for (Peer* p : members) {
          if (p != from && group_rows_with(*p, g, text) == 0) return false;
        }
      }
      return true;
    };
    ASSERT_TRUE(run_until_resent(all_held)) << state_of(g);
    for (auto& [from, text] : said) {
      for (Peer* p : members) EXPECT_EQ(group_rows_with(*p, g, text), 1u) << text << " at " << int(p->tag);
    }
  }
};

TEST_F(GroupNetworkEndToEnd, AFoundsBAndCBindAndEachMessageReachesTheOtherTwoOnce) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  const std::size_t b_bind = bind(b, *g);
  ASSERT_FALSE(HasFailure());
  // A holds what B told the group on joining before it offers C: C's
  // snapshot carries it (the era line needs no wait: see the test below).
  ASSERT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b}); })) << state_of(*g);
  bind(c, *g);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
  each_says(*g, {&a, &b, &c}, {&a, &b, &c}, "hello");
  EXPECT_GT(relay.delivered(), 0u) << "B and C reached each other through the relay";
  // B and C stayed no friends; each program folded the other's fleet on its own.
  for (auto [at, of] : {std::pair{&b, &c}, std::pair{&c, &b}}) {
    EXPECT_EQ(contact_in(*at, *of), at->app->contacts.size());
    EXPECT_EQ(folded_for(*at, *of).value_or(std::vector<types::Id32>{}), std::vector<types::Id32>{of->device}) << int(at->tag) << " of " << int(of->tag);
  }

  // B's Join and the wrap that answered it, handed to A's and B's drains again.
  const std::uint64_t era = chains(a, *g)->era_index;
  std::size_t handed = 0;
  for (const auto& m : heard_on(a, token_of(a, friendship_with(a, b)), b_bind)) {
    hand_again(a, m);
    ++handed;
  }
  for (const auto& m : heard_on(b, token_of(b, friendship_with(b, a)), b_bind)) {
    hand_again(b, m);
    ++handed;
  }
  ASSERT_GE(handed, 3u) << "the offer, the Join and the wrap were kept";
  // A message each way behind them: once held, both drains took the repeats.
  ASSERT_TRUE(ui::post_message(*a.app, contact_in(a, b), "behind the repeats to B", false, 0, 0));
  ASSERT_TRUE(ui::post_message(*b.app, contact_in(b, a), "behind the repeats to A", false, 0, 0));
  ASSERT_TRUE(run_until([&] { return rows_with(b, "behind the repeats to B") == 1 && rows_with(a, "behind the repeats to A") == 1; }))
      << state_of(*g);
  ASSERT_TRUE(run_until([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
  EXPECT_EQ(chains(a, *g)->era_index, era) << "nobody re-keyed";
}

// The mend: A answered C's Join while the era it minted for B was still
// pending at A and minted a second era of that number, so B and C held
// different keys. Here A hears nothing B sends in the group until C holds its
// keys, so that era is still pending at A when C's Join comes: A goes on in
// it and mints C's era from it, and the three end in one era.
TEST_F(GroupNetworkEndToEnd, BAndCBoundBackToBackGoOnInOneEraWithEqualKeys) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  const types::Id32 a_b = token_of(a, friendship_with(a, b));
  drop = [&](Peer& at, const network::status::ChatMessage& m) { return &at == &a && m.signer == b.device && m.tok != a_b; };
  bind(b, *g);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(chains(a, *g)->pending) << state_of(*g);
  bind(c, *g);
  ASSERT_FALSE(HasFailure());
  drop = nullptr;
  ASSERT_TRUE(run_until_resent([&] { return one_era(*g, {&a, &b, &c}); })) << state_of(*g);
  EXPECT_EQ(chains(a, *g)->era_index, 2u) << "B's era, then C's minted from it";
  each_says(*g, {&b, &c}, {&a, &b, &c}, "one era");
}

}  // namespace
}  // namespace qorvat::testing
