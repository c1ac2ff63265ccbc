// Merging records into a record set: newer wins; at an equal time the larger
// signature, so arrival order never matters.

#include <gtest/gtest.h>

#include "qorvat/groups/records.hpp"
#include "signed_records_testing.hpp"

namespace qorvat::groups::records_cases {
namespace {

using testing::filled;

const Id32 kFounder = filled(0xF0), kParty = filled(1);

TEST(RosterMerge, NewerReplacesOlderOrEqualStays) {
  RosterRecords r;
  const MemberRecord first = testing::member(kParty, 1, 10, "first");
  EXPECT_TRUE(r.insert_member(first));
  EXPECT_FALSE(r.insert_member(first));  // identical: a duplicate
  EXPECT_FALSE(r.insert_member(testing::member(kParty, 1, 9, "older")));
  EXPECT_TRUE(r.insert_member(testing::member(kParty, 1, 11, "newer")));
  EXPECT_EQ(r.members.at(kParty).m_name, "newer");

  EXPECT_TRUE(r.insert_leave(testing::leave(kParty, 1, 5)));
  EXPECT_FALSE(r.insert_leave(testing::leave(kParty, 1, 5)));
  EXPECT_TRUE(r.insert_leave(testing::leave(kParty, 1, 6)));

  EXPECT_TRUE(r.insert_bundle(testing::bundle(kParty, 1, 5)));
  EXPECT_TRUE(r.insert_bundle(testing::bundle(kParty, 2, 5)));  // a second device sits beside the first
  EXPECT_FALSE(r.insert_bundle(testing::bundle(kParty, 1, 4)));
  EXPECT_TRUE(r.insert_bundle(testing::bundle(kParty, 1, 6)));
  EXPECT_EQ(r.bundles.size(), 2u);

  EXPECT_TRUE(r.offer_title(testing::title(kParty, 1, 5, "any title when none is held")));
  EXPECT_FALSE(r.offer_title(testing::title(kParty, 1, 4, "older")));
  EXPECT_TRUE(r.offer_title(testing::title(filled(2), 2, 6, "a newer rename by anyone")));
  EXPECT_EQ(r.title->t_title, "a newer rename by anyone");
}

// Two different records of one key and time, in both orders.
TEST(RosterMerge, EqualTimesKeepTheLargerSignatureWhateverTheOrder) {
  struct Pair {
    const char* what;
    std::function<bool(RosterRecords&, bool)> insert;  // inserts record a (false) or b (true)
  };
  const Pair pairs[] = {
      {"member", [](RosterRecords& r, bool b) { return r.insert_member(testing::member(kParty, 1, 10, b ? "b" : "a")); }},
      {"leave", [](RosterRecords& r, bool b) { return r.insert_leave(testing::leave(kParty, b ? 2 : 1, 10)); }},
      {"bundle", [](RosterRecords& r, bool b) { return r.insert_bundle(testing::bundle(kParty, 1, 10, b ? 2 : 1)); }},
      {"title", [](RosterRecords& r, bool b) { return r.offer_title(testing::title(kParty, 1, 10, b ? "b" : "a")); }},
      {"vouch and withdrawal",
       [](RosterRecords& r, bool b) { return r.insert_vouch(testing::vouch(kFounder, kParty, 1, 10, b)); }},
  };
  for (const Pair& p : pairs) {
    RosterRecords ab, ba;
    EXPECT_TRUE(p.insert(ab, false)) << p.what;
    const bool b_won = p.insert(ab, true);
    EXPECT_TRUE(p.insert(ba, true)) << p.what;
    const bool a_won = p.insert(ba, false);
    EXPECT_NE(a_won, b_won) << p.what;  // exactly one of the two replaces the other
    EXPECT_EQ(ab, ba) << p.what;
    EXPECT_FALSE(p.insert(ab, !b_won)) << p.what;  // the loser never comes back
  }
}

TEST(RosterMerge, VouchHistories) {
  RosterRecords r;
  EXPECT_FALSE(r.insert_vouch(testing::vouch(kFounder, kFounder, 1, 1)));  // no genesis yet
  r.genesis = testing::genesis(filled(0x99), kFounder, 1, 0);
  EXPECT_FALSE(r.insert_vouch(testing::vouch(kParty, kParty, 2, 1)));  // not the founder
  EXPECT_TRUE(r.insert_vouch(testing::vouch(kFounder, kFounder, 1, 1)));
  for (std::int64_t at : {30, 10, 20}) EXPECT_TRUE(r.insert_vouch(testing::vouch(kFounder, kParty, 1, at)));
  EXPECT_FALSE(r.insert_vouch(testing::vouch(kFounder, kParty, 1, 20)));  // the same vouch again
  std::vector<std::int64_t> times;
  for (const VouchRecord& v : r.vouches.at(VouchKey{kFounder, kParty})) times.push_back(v.v_osc);
  EXPECT_EQ(times, (std::vector<std::int64_t>{10, 20, 30}));
}

}  // namespace
}  // namespace qorvat::groups::records_cases
