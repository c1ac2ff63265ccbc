// A group across three programs over their network threads and the
// discovery service's relay: A founds and offers, B and C bind, each one's
// message reaches the other two once (B and C, no friends, through the fleets
// each folded for the other), and the offer, the Join and the wrap that
// answered it, handed to the drains again, leave the three rosters and eras as
// they were.

#include <gtest/gtest.h>

#include <chrono>

#include "group_peers_fixture.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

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
  struct Club {
    types::Id32 g{};
    std::size_t b_bind = 0, c_bind = 0;  // where the kept frames of each bind begin
  };
  // A's "Book club" with B and C bound in, all three at one era.
  Club book_club() {
    const auto g = found(a, "Book club");
    EXPECT_TRUE(g);
    if (!g) return {};
    const std::size_t b_bind = bind(b, *g);
    // A cuts over to the era it minted for B before it answers C.
    EXPECT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b}); })) << state_of(*g);
    const std::size_t c_bind = bind(c, *g);
    EXPECT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
    return {*g, b_bind, c_bind};
  }

  static std::size_t lines_with(std::string_view prefix) {
    logging::flush_log();
    return log_lines_starting(prefix).size();
  }

  // C stopped standing (by its leave or by losing its vouch): the era owner
  // alone mints, A and B cut over to one next era; a message B writes once C's
  // departure stands at B, before the cut-over, reaches A; A's next message,
  // as B read it, handed to C's receive path opens nothing there.
  void expect_departure_keys_out(const types::Id32& g, std::uint64_t era) {
    const auto owner = ui::era_owner(*roster(a, g));
    ASSERT_TRUE(owner);
    ASSERT_TRUE(run_until([&] { return !groups::is_standing(*roster(b, g), c.party); })) << state_of(g);
    ASSERT_EQ(chains(b, g)->era_index, era) << "B cut over before it wrote" << state_of(g);
    say(b, g, "between the departure and the cut-over");
    ASSERT_TRUE(run_until_resent([&] {
      return settled(g, {&a, &b}) && chains(a, g)->era_index == era + 1 &&
             group_rows_with(a, g, "between the departure and the cut-over") == 1;
    })) << state_of(g);
    EXPECT_EQ(lines_with("MOLECULE: minted era " + std::to_string(era + 1)), 1u) << "one mint, by the era owner";

    const std::size_t mark = heard.size();
    say(a, g, "after C is out");
    ASSERT_TRUE(run_until_resent([&] { return group_rows_with(b, g, "after C is out") == 1; })) << state_of(g);
    // Both live once their frames are taken, not "catching up…".
    EXPECT_TRUE(run_until([&] {
      return ui::molecule_local_of(*a.app, g).phase == 1 && ui::molecule_local_of(*b.app, g).phase == 1;
    })) << state_of(g);
    const std::vector<network::status::ChatMessage> frames = heard_on(b, token_of(b, g), mark);
    ASSERT_FALSE(frames.empty());
    const conversation::Conversation* at_c = group_conversation(c, g);
    const std::size_t c_rows = at_c != nullptr ? at_c->rows.size() : 0;
    for (const auto& m : frames) hand_again(c, m);
    // A message from A behind them: once C holds it, C's drain took the frames.
    ASSERT_TRUE(ui::post_message(*a.app, contact_in(a, c), "behind the next era's frames", false, 0, 0));
    ASSERT_TRUE(run_until([&] { return rows_with_friend(c, a, "behind the next era's frames") == 1; })) << state_of(g);
    EXPECT_EQ(group_rows_with(c, g, "after C is out"), 0u);
    at_c = group_conversation(c, g);
    EXPECT_EQ(at_c != nullptr ? at_c->rows.size() : 0, c_rows) << "no row added at C";
  }

  // The next frame of `from` on the group's token is lost on its way to `at`
  // (kept in `lost`), with every copy of it that comes by another path until
  // its sender has logged sending it again (however many ticks the copies take
  // to come, on a loaded machine too); later frames pass. A frame stamped
  // before now (one of `from`'s still on its way) is not the next one.
  void lose_next(Peer& at, const Peer& from, const types::Id32& g) {
    lost.reset();
    const std::uint64_t since = network::process_time_base().now_ticks();
    drop = [this, at = &at, signer = from.device, token = token_of(at, g), since](Peer& p,
                                                                                const network::status::ChatMessage& m) {
      if (&p != at || m.tok != token || m.signer != signer) return false;
      if (!lost) {
        if (m.time < since) return false;
        lost = m;
        return true;
      }
      return m.lane == lost->lane && m.time == lost->time &&
             lines_with("MOLECULE: retransmit " + std::to_string(lost->time) + " ") == 0;
    };
  }
  // The mend: C let the group's keys go on the first acknowledgement of its
  // leave, so a member that lost it never got it again and kept C standing.
  // Here C's leave is lost once on its way to `at`: C keeps its keys and sends
  // it again until `at` holds it too, the next era leaves C out, and C lets
  // the keys go on the last member's acknowledgement, not by giving up.
  void leave_lost_once_at(Peer& at) {
    const auto [g, b_bind, c_bind] = book_club();
    ASSERT_FALSE(HasFailure());
    const std::uint64_t era = chains(a, g)->era_index;
    logging::flush_log();
    logging::clear_log();
    lose_next(at, c, g);
    ASSERT_TRUE(ui::leave_molecule(*c.app, g));
    ASSERT_TRUE(run_until([&] { return lost.has_value(); })) << state_of(g);
    ASSERT_TRUE(run_until_resent([&] { return !groups::is_standing(*roster(at, g), c.party); })) << state_of(g);
    ASSERT_TRUE(run_until_resent([&] { return settled(g, {&a, &b}) && chains(a, g)->era_index == era + 1; }))
        << state_of(g);
    for (Peer* p : {&a, &b}) EXPECT_FALSE(groups::is_standing(*roster(*p, g), c.party)) << int(p->tag);
    ASSERT_TRUE(run_until([&] { return chains(c, g) == nullptr; }))
        << "C let the group's keys go once both held its leave" << state_of(g);
    const std::string group = base::to_hex(base::ByteView(g).first(4));
    EXPECT_GE(lines_with("MOLECULE: retransmit "), 1u) << "the leave went again";
    EXPECT_EQ(lines_with("MOLECULE: leave of " + group + " acknowledged by"), 1u);
    EXPECT_EQ(lines_with("MOLECULE: leave of " + group + " given up on"), 0u);
  }
  // `p` renames the group; the title record's time.
  std::int64_t rename(Peer& p, const types::Id32& g, const std::string& title) {
    // Each title later than the one held anywhere, as two users' renames would be.
    std::int64_t held = 0;
    for (Peer* q : {&a, &b, &c}) {
      if (const groups::RosterRecords* r = roster(*q, g); r && r->title) held = std::max(held, r->title->t_osc);
    }
    EXPECT_TRUE(run_until([&] { return network::process_time_base().now_ticks() > held; }));
    ui::rename_molecule(*p.app, g, title);
    const groups::RosterRecords* r = roster(p, g);
    EXPECT_TRUE(r && r->title && r->title->t_title == title) << int(p.tag);
    return r && r->title ? r->title->t_osc : 0;
  }
  bool titled(const types::Id32& g, const std::string& title) {
    for (Peer* p : {&a, &b, &c}) {
      if (groups::held_title(*roster(*p, g)) != title) return false;
    }
    return settled(g, {&a, &b, &c});
  }

  // The rows of `p`'s conversation with `of` whose text is `text`.
  static std::size_t rows_with_friend(Peer& p, const Peer& of, std::string_view text) {
    const conversation::Conversation* conv = ui::materialize_conversation(*p.app, contact_in(p, of));
    if (conv == nullptr) return 0;
    return static_cast<std::size_t>(std::ranges::count_if(conv->rows, [&](const auto& r) { return r.content == text; }));
  }

  // A signs the withdrawal of its vouch for `subject`, takes it and posts it
  // as its program takes and posts its own records.
  void a_withdraws_its_vouch_for(const types::Id32& g, Peer& subject) {
    const primitives::Ed25519KeyPair& device = a.app->services->device_keys()->ed25519();
    groups::VouchRecord withdrawal =
        groups::make_vouch_record(a.party, subject.party, device, network::process_time_base().now_ticks());
    withdrawal.v_withdrawn = true;
    withdrawal.v_sig = groups::sign_record_message(device, groups::vouch_record_message(withdrawal));
    groups::RosterRecords only;
    only.insert_vouch(withdrawal);
    auto document = groups::encode_molecule_roster(g, only, a.app->clock());
    ASSERT_TRUE(document);
    ASSERT_TRUE(ui::take_molecule_records(*a.app, g, only));
    ASSERT_FALSE(groups::is_standing(*roster(a, g), subject.party));
    ui::queue_molecule_records(*a.app, g, std::move(*document));
  }

  std::optional<network::status::ChatMessage> lost;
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
  // Again, each now holding the other two's rows: a frame that named one of
  // them was held back at every member but its author.
  each_says(*g, {&a, &b, &c}, {&a, &b, &c}, "and again");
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

// A offers C as soon as B binds, before it holds what B tells the group on
// joining (B's member record re-signed with its sponsor, its bundle): C's
// snapshot lacks them, and B's row may go out under an era A or B cuts over
// from. The three still end with one roster and one era.
TEST_F(GroupNetworkEndToEnd, COfferedRightAfterBBindsEndsWithOneRoster) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  bind(b, *g);
  ASSERT_FALSE(HasFailure());
  bind(c, *g);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
  for (Peer* p : {&b, &c}) EXPECT_TRUE(*roster(*p, *g) == *roster(a, *g)) << int(p->tag) << state_of(*g);
  const groups::MemberRecord& b_at_a = roster(a, *g)->members.at(b.party);
  EXPECT_EQ(roster(c, *g)->members.at(b.party).m_osc, b_at_a.m_osc) << "C holds B's member record as B re-signed it";
  each_says(*g, {&a, &b, &c}, {&a, &b, &c}, "right after");
}

// The mend: B sent its rows in C's era while the fetch of C's fleet was still
// out (on a loaded machine it outlasts the wait of the send), so they were
// owed to A alone: C never got the bundle B published for that era, and the
// rest of B's lane in it waited at C behind the gap. Here B's fetches of C's
// fleet are held back until A holds that bundle; then they go on: C gets what
// B sent meanwhile, and the three end with one roster.
TEST_F(GroupNetworkEndToEnd, AMembersRowsSentBeforeItFoldsANewcomersFleetStillReachTheNewcomer) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  bind(b, *g);
  ASSERT_FALSE(HasFailure());
  using Proofs = std::vector<std::array<std::uint8_t, 32>>;
  const std::function<void(Proofs)> fetch = b.app->fleet_refresh;
  std::vector<Proofs> held;
  b.app->fleet_refresh = [&, c_proof = handle_proof(c)](Proofs proofs) {
    if (std::ranges::find(proofs, c_proof) != proofs.end()) {
      held.push_back(std::move(proofs));
    } else {
      fetch(std::move(proofs));
    }
  };
  bind(c, *g);
  ASSERT_FALSE(HasFailure());
  const auto era_of_bs_bundle = [&](Peer& at) {
    const auto bundle = groups::newest_bundle_for_device(*roster(at, *g), b.device);
    return bundle ? bundle->b_era : 0;
  };
  ASSERT_TRUE(run_until_resent([&] {
    return chains(b, *g)->era_index == 2 && era_of_bs_bundle(a) == 2 && folded_for(b, c) == std::nullopt;
  })) << state_of(*g);
  ASSERT_FALSE(held.empty()) << "B asked for C's fleet";
  b.app->fleet_refresh = fetch;
  for (Proofs& proofs : held) fetch(std::move(proofs));
  ASSERT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
  EXPECT_EQ(era_of_bs_bundle(c), 2u);
  each_says(*g, {&a, &b, &c}, {&a, &b, &c}, "after the fold");
}

// The same race, its order forced: C's Join reaches A only once A holds the
// member record B re-signed on joining and B's row is acknowledged, so that
// row never goes to C and the offer's snapshot lacks it too.
TEST_F(GroupNetworkEndToEnd, CsJoinHeldBackUntilBsJoiningRecordsAreInStillEndsWithOneRoster) {
  const auto g = found(a, "Book club");
  ASSERT_TRUE(g);
  bind(b, *g);
  ASSERT_FALSE(HasFailure());
  ui::offer_molecule(*a.app, *g, contact_in(a, c));
  ASSERT_TRUE(run_until([&] { return offered(c, *g); })) << state_of(*g);
  const types::Id32 a_c = token_of(a, friendship_with(a, c));
  drop = [&](Peer& at, const network::status::ChatMessage& m) { return &at == &a && m.signer == c.device && m.tok == a_c; };
  ui::join_molecule(*c.app, *g);
  ASSERT_TRUE(run_until_resent([&] {
    const types::FriendshipChains* kb = chains(b, *g);
    return roster(a, *g)->members.at(b.party).m_sponsor == a.party && kb != nullptr && kb->pending_rows.empty();
  })) << state_of(*g);
  drop = nullptr;
  ASSERT_TRUE(run_until_resent([&] { return settled(*g, {&a, &b, &c}); })) << state_of(*g);
  EXPECT_TRUE(roster(c, *g)->members.at(b.party) == roster(a, *g)->members.at(b.party));
  each_says(*g, {&a, &b, &c}, {&a, &b, &c}, "held back");
}

TEST_F(GroupNetworkEndToEnd, CLeavesAndOnlyAAndBHoldTheNextEra) {
  const auto [g, b_bind, c_bind] = book_club();
  ASSERT_FALSE(HasFailure());
  const std::uint64_t era = chains(a, g)->era_index;
  ASSERT_TRUE(ui::leave_molecule(*c.app, g));
  expect_departure_keys_out(g, era);
  ASSERT_FALSE(HasFailure());

  // C's Join and the wrap that answered it, handed to A and C again: C does
  // not stand again, and nobody re-keys.
  std::size_t handed = 0;
  for (const auto& m : heard_on(a, token_of(a, friendship_with(a, c)), c_bind)) {
    hand_again(a, m);
    ++handed;
  }
  for (const auto& m : heard_on(c, token_of(c, friendship_with(c, a)), c_bind)) {
    hand_again(c, m);
    ++handed;
  }
  ASSERT_GE(handed, 3u) << "the offer, the Join and the wrap were kept";
  ASSERT_TRUE(ui::post_message(*a.app, contact_in(a, c), "behind the repeats to C", false, 0, 0));
  ASSERT_TRUE(ui::post_message(*c.app, contact_in(c, a), "behind the repeats to A", false, 0, 0));
  ASSERT_TRUE(run_until([&] {
    return rows_with_friend(c, a, "behind the repeats to C") == 1 && rows_with_friend(a, c, "behind the repeats to A") == 1;
  })) << state_of(g);
  ASSERT_TRUE(run_until([&] { return settled(g, {&a, &b}); })) << state_of(g);
  EXPECT_EQ(chains(a, g)->era_index, era + 1) << "nobody re-keyed";
  EXPECT_FALSE(groups::is_standing(*roster(c, g), c.party));
  const types::FriendshipChains* kc = chains(c, g);
  EXPECT_TRUE(kc == nullptr || !kc->lane_root) << "C holds no keys of the group again";
}

// No action builds a withdrawal: the test signs A's, and A takes it and posts
// it as its program takes and posts its own records.
TEST_F(GroupNetworkEndToEnd, AWithdrawsItsVouchForCAndOnlyAAndBHoldTheNextEra) {
  const auto [g, b_bind, c_bind] = book_club();
  ASSERT_FALSE(HasFailure());
  const std::uint64_t era = chains(a, g)->era_index;
  a_withdraws_its_vouch_for(g, c);
  ASSERT_FALSE(HasFailure());
  expect_departure_keys_out(g, era);
}

// A's identity sorts first, so A is the era owner once C is out: the mend,
// its own withdrawal minted nowhere. A mints on its own records, once.
class GroupNetworkEndToEndAsOwner : public GroupNetworkEndToEnd {
 protected:
  GroupNetworkEndToEndAsOwner() { a_identity = 0x6E; }
};

TEST_F(GroupNetworkEndToEndAsOwner, AWithdrawsItsVouchForCAndMintsTheNextEraItself) {
  const auto [g, b_bind, c_bind] = book_club();
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(a.party < b.party && a.party < c.party) << "A's identity sorts first";
  const std::uint64_t era = chains(a, g)->era_index;
  a_withdraws_its_vouch_for(g, c);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(ui::era_owner(*roster(a, g)), a.party);
  EXPECT_EQ(lines_with("MOLECULE: " + base::to_hex(base::ByteView(c.party).first(4)) + " left " +
                       base::to_hex(base::ByteView(g).first(4)) + " \u2014 2 standing remain; minting the next era"),
            1u)
      << state_of(g);
  expect_departure_keys_out(g, era);
}

TEST_F(GroupNetworkEndToEnd, ALeaveLostOnceAtAMemberNoFriendOfTheLeaverStillEndsItsStanding) {
  leave_lost_once_at(b);
}

TEST_F(GroupNetworkEndToEnd, ALeaveLostOnceAtTheLeaversFriendStillEndsItsStanding) { leave_lost_once_at(a); }

// B's rename is lost once on its way to C; its retransmission brings it.
TEST_F(GroupNetworkEndToEnd, ARecordsRowLostOnceReachesItsMemberLater) {
  const auto [g, b_bind, c_bind] = book_club();
  ASSERT_FALSE(HasFailure());
  lose_next(c, b, g);
  rename(b, g, "Readers");
  ASSERT_TRUE(run_until_resent([&] { return titled(g, "Readers"); })) << state_of(g);
  EXPECT_TRUE(lost) << "the row was lost once";
  EXPECT_GE(lines_with("MOLECULE: retransmit "), 1u) << "B sent it again to the member that owed its acknowledgement" << state_of(g);
}

// A and B rename; C takes the two rows in either order (one held back until
// the other is in): all three keep the newer title and one roster.
TEST_F(GroupNetworkEndToEnd, TwoMembersRecordsRowsInEitherOrderLeaveOneRoster) {
  const auto [g, b_bind, c_bind] = book_club();
  ASSERT_FALSE(HasFailure());
  struct Case {
    const char* older;
    const char* newer;
    bool newer_last;  // C takes the newer row after the older
  };
  for (const Case& k : {Case{"Readers", "Book people", true}, Case{"Page turners", "Chapter club", false}}) {
    SCOPED_TRACE(k.newer);
    lose_next(c, k.newer_last ? b : a, g);
    rename(a, g, k.older);
    rename(b, g, k.newer);
    Peer& first = k.newer_last ? a : b;
    const std::string first_title = k.newer_last ? k.older : k.newer;
    ASSERT_TRUE(run_until([&] {
      const groups::RosterRecords* r = roster(c, g);
      return lost && r->title && r->title->t_party == first.party && r->title->t_title == first_title;
    })) << state_of(g);
    hand_again(c, *lost);
    ASSERT_TRUE(run_until_resent([&] { return titled(g, k.newer); })) << state_of(g);
  }
}

}  // namespace
}  // namespace qorvat::testing
