// The wrap that answers our Join is opened on the seal worker: the group is
// joined only when the tick takes it, and not at all when its sponsor stopped
// being a contact meanwhile.

#include <gtest/gtest.h>

#include <latch>

#include "group_flow_fixture.hpp"

namespace qorvat::testing {
namespace {

class JoinWrapIntake : public GroupFlowTest {};

TEST_F(JoinWrapIntake, TheJoinIsMadeByTheTickThatTakesTheWrapAndDroppedWhenTheSponsorWentMeanwhile) {
  struct Case {
    const char* name;
    bool sponsor_deleted;
  };
  const Case cases[] = {{"nothing changed", false}, {"the sponsor deleted meanwhile", true}};
  // The counter gives each case a group of its own, so the second round meets no roster left by
  // the first. The case that ends joined runs first, which is why its expected line can name Club
  // 1.
  int round = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::optional<types::Id32> g = found(a, "Club " + std::to_string(++round));
    ASSERT_TRUE(g);
    ui::offer_molecule(*a.app, *g, contact_in(a, b));
    ASSERT_EQ(deliver_sent(a).size(), 1u);
    press_bind(b, *g);
    ASSERT_EQ(deliver_sent(b).size(), 1u);
    finish_all();
    // A's answer is taken out of its outbox instead of being delivered, so the test chooses the
    // moment at which B receives the wrap.
    std::vector<std::pair<std::size_t, ui::ChatMessage>> answer = std::move(a.sent);
    a.sent.clear();
    ASSERT_EQ(answer.size(), 1u);
    logging::clear_log();

    // The latch holds the seal worker inside a job posted first; the wrap handed over next waits
    // behind it, which lets the test act between its arrival and its opening.
    std::latch gate(1);
    ASSERT_TRUE(qorvat::app::post_boxed_job(b.app->seal_worker, [&gate] { gate.wait(); }));
    hand_friend_frame(a, b, answer.front().second, false);
    ui::take_molecule_jobs(*b.app);  // a tick while the wrap is still on the worker
    EXPECT_FALSE(holds_roster(b, *g)) << "nothing is joined before the tick takes the wrap";
    EXPECT_FALSE(chains(b, *g)->lane_root);
    EXPECT_TRUE(lines_starting("MOLECULE:").empty());
    if (k.sponsor_deleted) {
      // The contact goes after B was handed the frame and before the worker opens it, so a check
      // made on arrival alone would miss it.
      std::erase_if(b.app->contacts, [&](const types::Contact& c) { return c.pubkey == a.device; });
    }
    gate.count_down();
    finish_jobs(*b.app);

    EXPECT_TRUE(b.app->join_wrap_opens.empty());
    EXPECT_EQ(holds_roster(b, *g), !k.sponsor_deleted);
    EXPECT_EQ(chains(b, *g)->lane_root.has_value(), !k.sponsor_deleted);
    const std::string g4 = base::to_hex(base::ByteView(*g).first(4));
    const std::string line = k.sponsor_deleted
                                 ? "MOLECULE: wrap from 91919191 for " + g4 +
                                       " \u2014 the sponsor is no longer a contact; dropped"
                                 : "MOLECULE: joined \"Club 1\" (" + g4 + ") via 91919191 at era ";
    EXPECT_EQ(lines_starting(line).size(), 1u) << line;
    if (!k.sponsor_deleted) {
      // When A has an era pending, the wrap carries that era's root and not the held lane root, so
      // the comparison prefers the pending one.
      const types::FriendshipChains& held = *chains(a, *g);
      EXPECT_EQ(*chains(b, *g)->lane_root, held.pending ? held.pending->root : *held.lane_root)
          << "the era A answered with, whole";
    }
  }
}

}  // namespace
}  // namespace qorvat::testing
