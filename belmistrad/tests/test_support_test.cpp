// The engine's test support as tests outside the engine see it: sample blocks
// that read back as their own kind only, the index driven alone, and a vault
// file's newest state, from which a spine is made that the engine then takes.

#include <gtest/gtest.h>

#include <map>
#include <variant>

#include "base/testing/sandbox.hpp"
#include "belmistrad/block_file.hpp"
#include "belmistrad/bootstrap.hpp"
#include "belmistrad/runs.hpp"
#include "belmistrad/testing/records.hpp"
#include "belmistrad/testing/tract_index.hpp"
#include "belmistrad/testing/vault_file.hpp"
#include "belmistrad/vault.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

namespace bt = belmistrad::testing;
using bt::RoundTrip;

TEST(TestSupportRecords, EachSampleReadsBackAsItsOwnKindOnly) {
  const std::map<std::string, bt::RecordKind> kinds{
      {"node", bt::RecordKind::node},
      {"lone", bt::RecordKind::lone_leaf},
      {"extent", bt::RecordKind::extent_leaf},
      {"direct", bt::RecordKind::direct_leaf},
      {"furrow", bt::RecordKind::furrow},
  };
  const auto samples = bt::sample_blocks();
  // The two extra samples are the root record and the spine, which have no RecordKind and so are
  // missing from the map.
  ASSERT_EQ(samples.size(), kinds.size() + 2);
  for (const bt::SampleBlock& s : samples) {
    SCOPED_TRACE(s.name);
    const bool root = s.name == "root";
    const bool spine = s.name == "spine";
    const auto kind = kinds.find(s.name);
    ASSERT_TRUE(root || spine || kind != kinds.end());
    // For the root and spine samples the answer must be nullopt: they are sealed blocks too, but
    // not tract records.
    EXPECT_EQ(bt::record_kind(s.block),
              kind == kinds.end() ? std::nullopt : std::optional(kind->second));
    EXPECT_EQ(bt::record_round_trip(s.block), kind != kinds.end() ? RoundTrip::same : RoundTrip::not_read);
    // The modulo brings the slot of any sample into the root slots, so the other kinds are refused
    // for what they are and not for a slot out of range.
    EXPECT_EQ(bt::root_round_trip(s.block, s.slot % bt::kRootSlotCount),
              root ? RoundTrip::same : RoundTrip::not_read);
    EXPECT_EQ(bt::spine_round_trip(s.block, s.slot), spine ? RoundTrip::same : RoundTrip::not_read);
    // Root records and spines belong in their own slot.
    if (root) {
      EXPECT_EQ(bt::root_round_trip(s.block, (s.slot + 1) % bt::kRootSlotCount), RoundTrip::not_read);
    }
    if (spine) {
      EXPECT_EQ(bt::spine_round_trip(s.block, s.slot + 1), RoundTrip::not_read);
    }
  }
  const Block blank{};
  EXPECT_EQ(bt::record_round_trip(blank), RoundTrip::not_read);
  EXPECT_EQ(bt::root_round_trip(blank, 0), RoundTrip::not_read);
  EXPECT_EQ(bt::spine_round_trip(blank, 0), RoundTrip::not_read);
}

TEST(TestSupportIndex, CommittedValuesAreFoundUntilTheIndexStartsOver) {
  // The index gets the 512 blocks that start at block 4, which is exactly the rest of the pair.
  testing::MemoryPair pair(4 + 512);
  bt::TractIndex index(pair.mirror, 4, 512);
  for (std::uint32_t i = 0; i < 20; ++i) {
    // Value 7 is three blocks long, too big for a single block, so the index has to find both
    // short and spread-out values. The loop below builds the same values again to compare.
    ASSERT_TRUE(index.put(testing::key_of(i), testing::value_of(i == 7 ? 3 * kBlockSize : 50, i)));
  }
  ASSERT_TRUE(index.commit());
  for (std::uint32_t i = 0; i < 20; ++i) {
    auto got = index.lookup(testing::key_of(i));
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(*got, testing::value_of(i == 7 ? 3 * kBlockSize : 50, i)) << i;
  }
  // An absent key is a successful lookup with an empty optional, not an error, hence the
  // dereference before comparing.
  EXPECT_EQ(*index.lookup(testing::key_of(20)), std::nullopt);

  index.start_over();
  EXPECT_EQ(*index.lookup(testing::key_of(3)), std::nullopt);
  // A new length and seed, 60 and 9 instead of 50 and 3, so the value from before the restart
  // could not pass for this one.
  ASSERT_TRUE(index.put(testing::key_of(3), testing::value_of(60, 9)));
  ASSERT_TRUE(index.commit());
  EXPECT_EQ(*index.lookup(testing::key_of(3)), testing::value_of(60, 9));
}

class TestSupportFiles : public base::testing::SandboxTest {
 protected:
  static constexpr std::uint64_t kTract = 256;

  // Opens the file anew on each call and creates it if missing. The checks are EXPECT because
  // ASSERT works only in functions that return void.
  std::unique_ptr<BlockDevice> device(const char* name) {
    auto file = PosixBlockFile::open(root() / name, PosixBlockFile::Create::if_missing);
    EXPECT_TRUE(file);
    auto d = BlockDevice::open(std::move(*file));
    EXPECT_TRUE(d);
    return std::move(*d);
  }
  Mirror files() { return Mirror(device("a.qxd"), device("b.qxd")); }
  Block block_of(const char* name, std::uint64_t n) { return *device(name)->read_block(n); }
  // Gives both files the same block, so that neither is behind the other at the next open. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void write_both(std::uint64_t n, const Block& b) {
    for (const char* name : {"a.qxd", "b.qxd"}) {
      Block scratch;
      ASSERT_TRUE(device(name)->write_verified(n, b, scratch));
    }
  }
};

// The state read from a file names the blocks the engine wrote: each live
// block holds what the state says it holds; a spine made from the head and
// chained onto it, written where it belongs, is the head the engine opens.
TEST_F(TestSupportFiles, TheNewestStateNamesItsBlocksAndASpineMadeFromItIsTaken) {
  {
    // The mirror and the vault live in this inner scope, so the vault is closed before its files
    // are read and written directly below.
    Mirror m = files();
    // Both files need their full length before the format: everything in front of the tract, plus
    // 256 blocks of tract.
    ASSERT_TRUE(m.primary()->extend(bt::format_tract_start() + kTract));
    ASSERT_TRUE(m.secondary()->extend(bt::format_tract_start() + kTract));
    auto v = Vault::format(std::move(m), testing::kNow);
    ASSERT_TRUE(v) << v.error().message();
    for (std::uint32_t i = 0; i < 12; ++i) {
      ASSERT_TRUE(v->put(testing::key_of(i), testing::value_of(i == 5 ? 3 * kBlockSize : 80, i), testing::kNow));
    }
    ASSERT_TRUE(v->commit(testing::kNow));
  }
  auto state = bt::file_state(root() / "a.qxd");
  ASSERT_TRUE(state);
  EXPECT_EQ(state->tract_start, bt::format_tract_start());
  ASSERT_TRUE(state->root);
  // The head lies in the band the root points at: from at, up to but not including at + slots.
  EXPECT_GE(state->head_block, state->root->at);
  EXPECT_LT(state->head_block, state->root->at + state->root->slots);
  EXPECT_EQ(bt::record_kind(block_of("a.qxd", state->root_block())), bt::RecordKind::node);
  for (std::uint32_t i = 0; i < 12; ++i) {
    auto leaf = state->leaf_block(testing::key_of(i));
    ASSERT_TRUE(leaf) << i;
    // Key 5 holds three blocks of data and so has an extent leaf with furrows; the 80-byte values
    // fit in lone leaves.
    EXPECT_EQ(bt::record_kind(block_of("a.qxd", *leaf)),
              i == 5 ? bt::RecordKind::extent_leaf : bt::RecordKind::lone_leaf) << i;
  }
  EXPECT_FALSE(state->leaf_block(testing::key_of(12)));
  const std::uint64_t furrows = furrow_count(3 * kBlockSize);
  for (std::uint64_t f = 0; f < furrows; ++f) {
    auto furrow = state->furrow_block(testing::key_of(5), f);
    ASSERT_TRUE(furrow) << f;
    EXPECT_EQ(bt::record_kind(block_of("a.qxd", *furrow)), bt::RecordKind::furrow);
  }
  // Furrows count from 0, so index furrows is one past the last. Key 4 has none at all, not even
  // furrow 0.
  EXPECT_FALSE(state->furrow_block(testing::key_of(5), furrows));
  EXPECT_FALSE(state->furrow_block(testing::key_of(4), 0));

  const bt::Placed next = bt::edited_spine(*state, {.gen = state->head.gen + 1, .chained = true});
  // After so few commits the head is far from the end of its band, so the next spine goes into the
  // very next block, with no wrap to the band's start.
  EXPECT_EQ(next.block, state->head_block + 1);
  write_both(next.block, next.content);
  auto opened = open_existing(files(), nullptr);
  ASSERT_TRUE(opened) << opened.error().message();
  // A successful open can also hand back the bare mirror when it finds no vault, so success alone
  // is not enough.
  ASSERT_TRUE(std::holds_alternative<Vault>(*opened));
  Vault& v = std::get<Vault>(*opened);
  EXPECT_EQ(v.shape().head_gen, state->head.gen + 1);
  // The value is found through the new head, so the edited spine still leads to the index that the
  // old head had.
  EXPECT_EQ(*v.lookup(testing::key_of(5)), testing::value_of(3 * kBlockSize, 5));
}

}  // namespace
}  // namespace belmistrad
