// Who stands: rooted in the founder's self-vouch, grown through vouchers who
// stood when they vouched.

#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/groups/standing.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::standing_cases {
namespace {

using testing::filled;

// F founds; P (1) is tested; V (2) and W (3) vouch.
constexpr std::uint8_t F = 0xF0, P = 1, V = 2, W = 3;

// Unlike a table that only covers vouches about P, this one names the subject, so rows can also
// say who vouched for the voucher and when.
struct Vouch {
  std::uint8_t voucher;
  std::uint8_t subject;
  std::int64_t at;
  bool withdrawn = false;
};

struct Case {
  const char* what;
  std::vector<std::pair<std::uint8_t, std::int64_t>> members, leaves;
  std::vector<Vouch> vouches;  // the founder's self-vouch at 0 comes on top
  bool stands;
};

// Records need no signatures here: standing reads only parties and times.
RosterRecords founded(const Case& c) {
  // The root comes first: genesis naming F, F's member record and F's vouch for itself, all at
  // time 0. Rows then add only what differs.
  RosterRecords r;
  r.genesis = GenesisRecord{filled(0x99), filled(F), 0, true, "", {}, {}};
  r.insert_member(MemberRecord{.m_party = filled(F), .m_osc = 0});
  r.insert_vouch(VouchRecord{filled(F), filled(F), 0, false, {}, {}});
  for (auto [who, at] : c.members) r.insert_member(MemberRecord{.m_party = filled(who), .m_osc = at});
  for (auto [who, at] : c.leaves) r.insert_leave(LeaveRecord{filled(who), at, {}, {}});
  for (const Vouch& v : c.vouches) {
    VouchRecord record{filled(v.voucher), filled(v.subject), v.at, v.withdrawn, {}, {}};
    // Stands in for a real signature and gives vouches of different times different bytes. Only
    // the low byte of the time is kept, which is enough while the table's times stay below 256.
    record.v_sig[0] = static_cast<std::uint8_t>(v.at);
    r.insert_vouch(record);
  }
  return r;
}

// A voucher must itself have stood at the moment it vouched. With V vouching for P at 5, F's
// withdrawal from V at 4 sinks P, while one at 6 comes too late to matter. A vouch must also be no
// older than the subject's own return: P leaving at 10 and rejoining at 20 gains nothing from a
// vouch at 2. Two parties vouching for each other never reach F, so neither stands.
TEST(Standing, RootedInTheFounder) {
  const Case cases[] = {
      // The roster's own cases, with vouchers the founder vouched for.
      {"no member record", {{V, 0}}, {}, {{F, V, 0}, {V, P, 5}}, false},
      {"a member without a vouch", {{P, 1}, {V, 0}}, {}, {{F, V, 0}}, false},
      {"a member with a standing vouch", {{P, 1}, {V, 0}}, {}, {{F, V, 0}, {V, P, 5}}, true},
      {"member and leave at the same time", {{P, 7}, {V, 0}}, {{P, 7}}, {{F, V, 0}, {V, P, 5}}, false},
      {"left after joining", {{P, 7}, {V, 0}}, {{P, 9}}, {{F, V, 0}, {V, P, 5}}, false},
      {"rejoined with a vouch newer than the leave", {{P, 8}, {V, 0}}, {{P, 7}}, {{F, V, 0}, {V, P, 8}}, true},
      {"the last record of a history is a withdrawal", {{P, 1}, {V, 0}}, {}, {{F, V, 0}, {V, P, 5}, {V, P, 6, true}},
       false},
      {"a withdrawal followed by a new vouch", {{P, 1}, {V, 0}}, {},
       {{F, V, 0}, {V, P, 5}, {V, P, 6, true}, {V, P, 7}}, true},
      {"another voucher still stands", {{P, 1}, {V, 0}, {W, 0}}, {},
       {{F, V, 0}, {F, W, 0}, {W, P, 4}, {V, P, 5}, {V, P, 6, true}}, true},
      {"a vouch at the voucher's leave time counts", {{P, 1}, {V, 0}}, {{V, 10}}, {{F, V, 0}, {V, P, 10}}, true},
      {"a vouch after the voucher left is ignored", {{P, 1}, {V, 0}}, {{V, 10}}, {{F, V, 0}, {V, P, 11}}, false},
      {"after a rejoin, a vouch before it is ignored", {{P, 1}, {V, 20}}, {{V, 10}}, {{F, V, 20}, {V, P, 15}},
       false},
      {"after a rejoin vouched for again, a vouch at it counts", {{P, 1}, {V, 20}}, {{V, 10}},
       {{F, V, 20}, {V, P, 20}}, true},
      {"a voucher without a member record is ignored", {{P, 1}}, {}, {{F, V, 0}, {V, P, 5}}, false},
      {"a withdrawal made while away is skipped for the earlier vouch", {{P, 1}, {V, 0}}, {{V, 10}},
       {{F, V, 0}, {V, P, 5}, {V, P, 12, true}}, true},
      {"a withdrawal at the leave time still cancels", {{P, 1}, {V, 0}}, {{V, 10}},
       {{F, V, 0}, {V, P, 5}, {V, P, 10, true}}, false},
      {"the founder's direct vouch", {{P, 1}}, {}, {{F, P, 3}}, true},
      // What the root changes.
      {"two parties vouching for each other", {{P, 1}, {V, 1}}, {}, {{V, P, 5}, {P, V, 5}}, false},
      {"a pair vouching at different times", {{P, 1}, {V, 1}}, {}, {{V, P, 5}, {P, V, 6}}, false},
      {"a departed member's newer member record", {{P, 20}, {V, 0}}, {{P, 10}}, {{F, V, 0}, {V, P, 2}}, false},
      {"a voucher who left after vouching", {{P, 1}, {V, 0}}, {{V, 30}}, {{F, V, 0}, {V, P, 5}}, true},
      {"a voucher rooted only after its vouch", {{P, 1}, {V, 0}}, {}, {{F, V, 10}, {V, P, 5}}, false},
      {"a voucher whose own voucher withdrew before the vouch", {{P, 1}, {V, 0}}, {},
       {{F, V, 0}, {F, V, 4, true}, {V, P, 5}}, false},
      {"a voucher whose own voucher withdrew after the vouch", {{P, 1}, {V, 0}}, {},
       {{F, V, 0}, {F, V, 6, true}, {V, P, 5}}, true},
      {"a rejoined voucher not vouched for since", {{P, 1}, {V, 20}}, {{V, 10}}, {{F, V, 0}, {V, P, 20}}, false},
  };
  for (const Case& c : cases) {
    const RosterRecords r = founded(c);
    EXPECT_EQ(is_standing(r, filled(P)), c.stands) << c.what;
    // The single query and the full listing must agree on P in every row, so a rule changed in one
    // but not the other shows up here.
    const auto listed = chain_ids_matching(r);
    EXPECT_EQ(std::ranges::find(listed, filled(P)) != listed.end(), c.stands) << c.what;
  }
}

TEST(Standing, NobodyStandsWithoutTheRoot) {
  // The stands field is not read in this test; founded uses only the records.
  Case c{"", {{P, 1}, {V, 0}}, {}, {{F, V, 0}, {V, P, 5}}, true};
  RosterRecords r = founded(c);
  // The comparison is order-sensitive: ids come out ascending by bytes, 1, 2, then 0xF0, although
  // F was inserted first.
  EXPECT_EQ(chain_ids_matching(r), (std::vector<Id32>{filled(P), filled(V), filled(F)}));
  // Removes F's whole self-vouch history. P and V keep their member records and vouches, yet the
  // list becomes empty because nothing anchors the chain any more.
  r.vouches.erase(VouchKey{filled(F), filled(F)});
  EXPECT_TRUE(chain_ids_matching(r).empty());
  EXPECT_TRUE(chain_ids_matching(RosterRecords{}).empty());
}

// Genesis, member record and self-vouch are enough for F to stand with no other party involved.
TEST(Standing, AFoundersFreshGroupListsTheFounder) {
  const RosterRecords r = founded(Case{"", {}, {}, {}, true});
  EXPECT_EQ(chain_ids_matching(r), std::vector<Id32>{filled(F)});
}

// Each party is vouched for only by the one before it, so one broken link would drop everyone
// after it from the count.
TEST(Standing, ALongChainOfVouchersStands) {
  RosterRecords r = founded(Case{"", {}, {}, {}, true});
  Id32 prev = filled(F);
  for (int i = 0; i < 300; ++i) {
    Id32 next{};
    // Two bytes are needed because 300 exceeds what one can hold: 255 becomes 0, 255 and 256
    // becomes 1, 0. The first byte stays at 0 or 1, so no id collides with F.
    next[0] = static_cast<std::uint8_t>(i >> 8);
    next[1] = static_cast<std::uint8_t>(i);
    r.insert_member(MemberRecord{.m_party = next, .m_osc = i});
    // Time i + 1 keeps every vouch later than the voucher's own. For i = 5 the party joins at 5
    // and is vouched for at 6 by one that was itself vouched for at 5.
    r.insert_vouch(VouchRecord{prev, next, i + 1, false, {}, {}});
    prev = next;
  }
  // The 300 chained parties plus the founder.
  EXPECT_EQ(chain_ids_matching(r).size(), 301u);
}

}  // namespace
}  // namespace qorvat::groups::standing_cases
