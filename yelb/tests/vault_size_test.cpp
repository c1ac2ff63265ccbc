// A vault whose keys are written again and again: its files stop growing,
// and the passes make their room within their own commits.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

using testing::key_of;
using testing::value_of;

class VaultSizeTest : public testing::VaultFilesTest {};

constexpr std::uint32_t kKeys = 2000;
constexpr std::uint32_t kPerPass = 100;
constexpr std::uint32_t kRounds = 10;
constexpr std::size_t kSize = 100;

std::vector<VaultWrite> round_pass(std::uint32_t round, std::uint32_t at) {
  std::vector<VaultWrite> writes;
  for (std::uint32_t i = at; i < at + kPerPass; ++i) {
    writes.push_back({key_of(i), value_of(i + round * kKeys, kSize)});
  }
  return writes;
}

// Once the rewriting settled, the files do not grow at all, stay within the
// reaper's limit (the tract doubles only while more than half of it is live),
// and a pass is one commit: the dead space is reaped inside the passes, not
// by commits of their own.
TEST_F(VaultSizeTest, RewritingTheSameKeysLeavesTheFilesBoundedWithOneCommitAPass) {
  auto v = open();
  ASSERT_TRUE(v);
  PassVault& vault = *v->vault;
  fill(vault, 0, kKeys, kPerPass, kSize);
  std::uint64_t settled_blocks = 0, settled_gen = 0;
  for (std::uint32_t round = 1; round <= kRounds; ++round) {
    for (std::uint32_t at = 0; at < kKeys; at += kPerPass) write(vault, round_pass(round, at));
    if (round == 2) {
      settled_blocks = primary().blocks();
      settled_gen = vault.stats().gen;
    }
  }
  const VaultStats s = vault.stats();
  EXPECT_EQ(primary().blocks(), settled_blocks) << "the files grew while only rewritten";
  EXPECT_LE(s.tract_len, 4 * s.live) << s.tract_len << " blocks for " << s.live << " live";
  // A spine a pass, and a few that lift the rollback fence where a pass found
  // too little room under it (about one in ten passes here; reaps committed
  // on their own came to one in four).
  const std::uint64_t passes = (kRounds - 2) * (kKeys / kPerPass);
  EXPECT_LE(s.gen - settled_gen, passes + passes * 3 / 20) << s.gen - settled_gen;
  const auto held = read(vault, kKeys);
  ASSERT_EQ(held.size(), kKeys);
  for (std::uint32_t i = 0; i < kKeys; ++i) {
    EXPECT_EQ(held.at(i), value_of(i + kRounds * kKeys, kSize)) << i;
  }
}

}  // namespace
}  // namespace yelb
