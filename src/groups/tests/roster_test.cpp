/*
 * Builds small rosters by hand and checks what is_active_member concludes from join times, leave
 * times and vouches. Each table row fills a fresh MoleculeRoster, so no state carries over between
 * rows, and then asks about P alone. Many rows sit one tick apart around a join or a leave, which
 * pins down the side of the boundary that counts. The second test reads the lists that add_vouch
 * fills, since the answer depends on their order.
 */
#include "qorvat/groups/roster.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"

namespace qorvat::groups {
namespace {

using base::testing::filled;

// Parties: P (1) is tested; V (2) and W (3) vouch.
constexpr std::uint8_t P = 1, V = 2, W = 3;

struct Vouch {
  std::uint8_t voucher;
  std::int64_t at;
  bool withdrawn = false;
};

// The roster holds one join time and one leave time per party, so a rejoin shows only as a join
// later than the leave: member 20 with leave 10 means V came back at 20.
struct Case {
  const char* what;
  std::vector<std::pair<std::uint8_t, std::int64_t>> members, leaves;
  std::vector<Vouch> vouches;  // about P, in the order they were added
  bool active;
};

TEST(MemberStanding, IsActiveMember) {
  const Case cases[] = {
      {"no member record", {{V, 0}}, {}, {{V, 5}}, false},
      {"a member without a vouch", {{P, 1}, {V, 0}}, {}, {}, false},
      {"a member with a standing vouch", {{P, 1}, {V, 0}}, {}, {{V, 5}}, true},
      {"member and leave at the same time", {{P, 7}, {V, 0}}, {{P, 7}}, {{V, 5}}, false},
      {"left after joining", {{P, 7}, {V, 0}}, {{P, 9}}, {{V, 5}}, false},
      {"a member record one tick after the leave", {{P, 8}, {V, 0}}, {{P, 7}}, {{V, 5}}, true},
      {"the last record of a list is a withdrawal", {{P, 1}, {V, 0}}, {}, {{V, 5}, {V, 6, true}}, false},
      {"a withdrawal followed by a new vouch", {{P, 1}, {V, 0}}, {}, {{V, 5}, {V, 6, true}, {V, 7}}, true},
      {"another voucher still stands",
       {{P, 1}, {V, 0}, {W, 0}}, {}, {{W, 4}, {V, 5}, {V, 6, true}}, true},
      {"a vouch at the voucher's leave time counts", {{P, 1}, {V, 0}}, {{V, 10}}, {{V, 10}}, true},
      {"a vouch after the voucher left is ignored", {{P, 1}, {V, 0}}, {{V, 10}}, {{V, 11}}, false},
      {"after a rejoin, a vouch before it is ignored", {{P, 1}, {V, 20}}, {{V, 10}}, {{V, 15}}, false},
      {"after a rejoin, a vouch at it counts", {{P, 1}, {V, 20}}, {{V, 10}}, {{V, 20}}, true},
      {"a voucher without a member record is ignored", {{P, 1}}, {}, {{V, 5}}, false},
      {"a withdrawal made while away is skipped for the earlier vouch",
       {{P, 1}, {V, 0}}, {{V, 10}}, {{V, 5}, {V, 12, true}}, true},
      {"a withdrawal at the leave time still cancels", {{P, 1}, {V, 0}}, {{V, 10}}, {{V, 5}, {V, 10, true}}, false},
  };
  for (const auto& t : cases) {
    MoleculeRoster roster;
    for (auto [who, at] : t.members) roster.members[filled(who)] = at;
    for (auto [who, at] : t.leaves) roster.leaves[filled(who)] = at;
    // Table order is kept because the last entry made while the voucher was a member decides. With
    // V leaving at 10, a vouch at 5 and a withdrawal at 12 still leave P active.
    for (const auto& v : t.vouches) {
      add_vouch(roster, VouchRecord{filled(v.voucher), filled(P), v.at, v.withdrawn, {}, filled(v.voucher)});
    }
    // A vouch about someone else never counts for P.
    add_vouch(roster, VouchRecord{filled(V), filled(W), 3, false, {}, filled(V)});
    // The row without a vouch expects false even though V vouched for W at 3, so the subject has
    // to be compared.
    EXPECT_EQ(is_active_member(roster, filled(P)), t.active) << t.what;
  }
}

// The times run 9, then 2, so a list sorted by time would fail here; W's record in between must
// not land in V's list.
TEST(MemberStanding, VouchListsKeepTheirOrderPerPair) {
  MoleculeRoster roster;
  add_vouch(roster, VouchRecord{filled(V), filled(P), 9, false, {}, {}});
  add_vouch(roster, VouchRecord{filled(W), filled(P), 1, false, {}, {}});
  add_vouch(roster, VouchRecord{filled(V), filled(P), 2, true, {}, {}});
  const auto& list = roster.vouches.at({filled(V), filled(P)});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].v_osc, 9);
  EXPECT_TRUE(list[1].withdrawn);
  EXPECT_EQ(roster.vouches.at({filled(W), filled(P)}).size(), 1u);
}

}  // namespace
}  // namespace qorvat::groups
