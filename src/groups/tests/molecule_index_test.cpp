// The group index in the vault, and finding a held roster by its group token.

#include <gtest/gtest.h>

#include "qorvat/groups/molecule_index.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::groups::molecule_index_cases {
namespace {

using base::testing::filled;

struct IndexTest : yelb::testing::MemoryVaultTest<0x4E> {
  base::ManualClock clock;
};

// The result tells whether the id was new: the second add of 2 gives false and leaves the list as
// 2, 1, in order of arrival and not sorted. A vault with no index reads as an empty list, not as
// an error.
TEST_F(IndexTest, AddsEachGroupOnceInOrder) {
  EXPECT_EQ(load_molecule_index(*h.vault).value(), std::vector<Id32>{});
  EXPECT_TRUE(add_to_molecule_index(filled(2), *h.vault, clock).value());
  EXPECT_TRUE(add_to_molecule_index(filled(1), *h.vault, clock).value());
  EXPECT_FALSE(add_to_molecule_index(filled(2), *h.vault, clock).value());
  EXPECT_EQ(load_molecule_index(*h.vault).value(), (std::vector<Id32>{filled(2), filled(1)}));
}

TEST(RosterByToken, TheTokenFindsTheGroupAndTheGroupIdFindsNothing) {
  // The last two rosters share an id so that a repeated search has a second match to go on to.
  const std::vector<MoleculeRoster> rosters{{filled(1), {}, {}}, {filled(2), {}, {}}, {filled(2), {}, {}}};
  // The search starts at `at` and moves it: one past the match on a hit, to the end on a miss. A
  // hit at index 1 leaves 2, from where the next call finds index 2 and the one after finds
  // nothing. It must be set back to 0 for a new search.
  std::size_t at = 0;
  EXPECT_EQ(find_roster_by_token(rosters, at, filled(2)), nullptr);  // a group id is no token
  EXPECT_EQ(at, rosters.size());
  at = 0;
  EXPECT_EQ(find_roster_by_token(rosters, at, types::molecule_token_key(filled(2))), &rosters[1]);
  EXPECT_EQ(at, 2u);
  EXPECT_EQ(find_roster_by_token(rosters, at, types::molecule_token_key(filled(2))), &rosters[2]);
  EXPECT_EQ(find_roster_by_token(rosters, at, types::molecule_token_key(filled(2))), nullptr);
  at = 0;
  EXPECT_EQ(find_roster_by_token(std::span<const MoleculeRoster>{}, at, types::molecule_token_key(filled(1))), nullptr);
}

}  // namespace
}  // namespace qorvat::groups::molecule_index_cases
