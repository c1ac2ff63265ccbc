// The device vault's block files damaged between two opens, and opened again
// by the program's own opener: what comes back, what is counted as lost and
// what is logged.

#include <gtest/gtest.h>

#include <functional>

#include "base/format.hpp"
#include "log_capture.hpp"
#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

using namespace belmistrad;
using testing::BlockFileView;
using testing::file_state;
using testing::key_of;
using testing::value_of;

class VaultDamageTest : public testing::VaultFilesTest {
 protected:
  // Both layouts: files the opener makes, or legacy files made by hand.
  void start_over(bool legacy) {
    std::filesystem::remove(paths().primary_file);
    std::filesystem::remove(paths().mirror_file);
    if (legacy) make_legacy_files();
  }
  // New files holding keys 0-39 (300 bytes each), written in passes of 8;
  // the primary's committed state.
  std::optional<testing::FileState> forty_values(bool legacy) {
    start_over(legacy);
    {
      auto v = open();
      EXPECT_TRUE(v);
      if (!v) return std::nullopt;
      fill(*v->vault, 0, 40, 8, 300);
    }
    return file_state(paths().primary_file);
  }
};

// Damage done to one file, given the primary's committed state.
struct OneFileDamage {
  const char* what;
  std::function<void(const testing::FileState&, const BlockFileView&)> damage;
};

const OneFileDamage kRootNodeZeroed{"root node zeroed",
                                    [](const auto& s, const auto& f) { f.zero(s.root_block()); }};
const OneFileDamage kLeafZeroed{"one leaf zeroed", [](const auto& s, const auto& f) {
                                  f.zero(*s.leaf_block(key_of(7)));
                                }};
const OneFileDamage kHeadSpineZeroed{"head spine zeroed",
                                     [](const auto& s, const auto& f) { f.zero(s.head_block); }};
const OneFileDamage kCutBehindFirstLeaf{"cut behind the first leaf", [](const auto& s, const auto& f) {
                                          f.truncate(*s.leaf_block(key_of(0)) + 1);
                                        }};

// Writes the block on both files.
void write_both(const BlockFileView& a, const BlockFileView& b, std::uint64_t n, const Block& block) {
  a.write(n, block);
  b.write(n, block);
}

// The opener makes new vaults in the banded layout; files a format left
// with its root record but without its genesis spine hold nothing and are
// formatted again, while files that also hold data are refused.
TEST_F(VaultDamageTest, ANewVaultIsBandedAndAFormatCutOffIsMadeAgain) {
  start_over(false);
  { ASSERT_TRUE(open()); }
  auto state = file_state(paths().primary_file);
  ASSERT_TRUE(state);
  ASSERT_TRUE(state->root);
  EXPECT_EQ(state->tract_start, belmistrad::testing::format_tract_start());
  EXPECT_EQ(state->head.gen, 0u);

  write_both(primary(), mirror(), state->head_block, Block{});
  {
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->values_lost, 0u);
    EXPECT_TRUE(read(*v->vault, 1).empty());
  }
  auto again = file_state(paths().primary_file);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->head.gen, 0u);

  {
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 0, 3, 3, 100);
  }
  auto filled = file_state(paths().primary_file);
  ASSERT_TRUE(filled);
  for (std::uint64_t b = filled->root->at; b < filled->root->at + filled->root->slots; ++b) {
    write_both(primary(), mirror(), b, Block{});
  }
  ASSERT_FALSE(filled->live.empty());
  const Block data = primary().read(filled->live[0].block);
  std::string error;
  EXPECT_FALSE(open(&error));
  EXPECT_NE(error.find("nothing bootstraps"), std::string::npos) << error;
  EXPECT_EQ(primary().read(filled->live[0].block), data);
}

// A head the engine cannot serve, written with a valid seal on both files:
// a root record or spine naming a ring of two slots (the fence needs four),
// or a spine whose time cannot advance. The committed state before it opens.
TEST_F(VaultDamageTest, GeometryAndTimesTheEngineCannotServeAreNotTaken) {
  enum class Craft { small_ring, endless_time };
  for (bool legacy : {false, true}) {
    for (Craft craft : {Craft::small_ring, Craft::endless_time}) {
      SCOPED_TRACE(::testing::Message() << (legacy ? "legacy" : "opener's layout") << ", "
                                        << (craft == Craft::small_ring ? "small ring" : "time"));
      start_over(legacy);
      {
        auto v = open();
        ASSERT_TRUE(v);
        fill(*v->vault, 0, 30, 10, 200);
      }
      auto state = file_state(paths().primary_file);
      ASSERT_TRUE(state);
      const std::uint64_t blocks = primary().blocks();
      belmistrad::testing::Placed crafted;
      if (craft == Craft::small_ring && state->root) {
        auto next = belmistrad::testing::next_root(*state, 1);
        ASSERT_TRUE(next);
        crafted = *next;
      } else if (craft == Craft::small_ring) {
        // even: slot 0 of a two-slot ring, block 0 of the legacy band
        crafted = belmistrad::testing::edited_spine(
            *state, {.gen = (state->head.gen + 2) & ~std::uint64_t{1}, .ring = 1, .empty_index = true});
        ASSERT_EQ(crafted.block, 0u);
      } else {
        crafted = belmistrad::testing::edited_spine(
            *state, {.gen = state->head.gen + 1, .time = INT64_MAX, .chained = true});
      }
      write_both(primary(), mirror(), crafted.block, crafted.content);
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
      auto seen = read(*v->vault, 30);
      EXPECT_EQ(seen.size(), 30u);
      for (std::uint32_t i = 0; i < 8; ++i) write(*v->vault, {{key_of(100 + i), value_of(i, 300)}});
      EXPECT_EQ(read(*v->vault, 30), seen);
      EXPECT_EQ(v->vault->stats().tract_len, state->head.tract);
      v.reset();
      EXPECT_EQ(primary().blocks(), blocks);
    }
  }
}

// Damage to the primary alone, the mirror whole: every committed value comes
// back from the mirror, the primary is healed, and nothing counts as lost.
TEST_F(VaultDamageTest, DamageToThePrimaryAloneIsHealedFromTheMirror) {
  const OneFileDamage cases[] = {
      kRootNodeZeroed,
      kLeafZeroed,
      kHeadSpineZeroed,
      {"spine before the head zeroed", [](const auto& s, const auto& f) { f.zero(s.head_block - 1); }},
      {"cut inside the spine ring", [](const auto& s, const auto& f) { f.truncate(s.head_block - 1); }},
      {"cut after the root node", [](const auto& s, const auto& f) { f.truncate(s.root_block() + 1); }},
      {"cut at the tract's start", [](const auto& s, const auto& f) { f.truncate(s.tract_start); }},
      kCutBehindFirstLeaf,
  };
  for (const OneFileDamage& c : cases) {
    SCOPED_TRACE(c.what);
    auto state = forty_values(false);
    ASSERT_TRUE(state);
    c.damage(*state, primary());
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->values_lost, 0u);
    auto seen = read(*v->vault, 40);
    ASSERT_EQ(seen.size(), 40u);
    for (const auto& [k, value] : seen) EXPECT_EQ(value, value_of(k, 300)) << k;
    v.reset();
    auto healed = file_state(paths().primary_file);
    ASSERT_TRUE(healed);
    EXPECT_EQ(healed->live.size(), state->live.size());
  }
}

// What the open mended in the primary is told in one warn line per open,
// counted by kind, and kept for the vault's settings page; an open that finds
// nothing to mend tells nothing.
TEST_F(VaultDamageTest, RepairsOfThePrimaryAreToldInOneLinePerOpen) {
  const char* kPrefix = "yelb: 1 block(s) of the primary vault file found damaged";
  for (IndexRead index : {IndexRead::at_open, IndexRead::in_background}) {
    SCOPED_TRACE(index == IndexRead::at_open ? "at open" : "in the background");
    auto state = forty_values(false);
    ASSERT_TRUE(state);
    kLeafZeroed.damage(*state, primary());
    testing::LogCapture log;
    {
      auto v = open(nullptr, index);
      ASSERT_TRUE(v);
      settle(*v, 7);
      EXPECT_EQ(v->values_lost, 0u);
      EXPECT_EQ(read(*v->vault, 40).size(), 40u);
      ASSERT_TRUE(v->repairs);
      belmistrad::RepairCounts one_leaf;
      one_leaf.leaves = 1;
      EXPECT_EQ(v->repairs->of(VaultFile::primary), one_leaf);
      EXPECT_EQ(v->repairs->of(VaultFile::secondary), belmistrad::RepairCounts{});
    }
    EXPECT_EQ(log.count_starting(kPrefix), 1u);
    EXPECT_EQ(log.count_starting("yelb: 1 block(s) of the primary vault file found damaged and "
                                 "written again from the mirror file (1 value leaf)"),
              1u);
    testing::LogCapture again;
    {
      auto v = open(nullptr, index);
      ASSERT_TRUE(v);
      settle(*v, 7);
      EXPECT_EQ(v->repairs->of(VaultFile::primary), belmistrad::RepairCounts{});
    }
    for (const std::string& line : again.lines()) {
      EXPECT_EQ(line.find("found damaged and written again"), std::string::npos) << line;
    }
  }
}

// Damage in the mirror file alone is found by the check that runs after the
// open and mended from the primary: afterwards both files hold every live
// block alike, and nothing was lost.
TEST_F(VaultDamageTest, TheMirrorCheckMendsDamageInTheMirrorFile) {
  const OneFileDamage cases[] = {
      kRootNodeZeroed,
      kLeafZeroed,
      {"garbage in a leaf",
       [](const auto& s, const auto& f) {
         Block junk;
         junk.fill(0x5A);
         f.write(*s.leaf_block(key_of(3)), junk);
       }},
      kHeadSpineZeroed,
      kCutBehindFirstLeaf,
  };
  for (bool legacy : {false, true}) {
    for (const OneFileDamage& c : cases) {
      SCOPED_TRACE(::testing::Message() << (legacy ? "legacy" : "opener's layout") << ", "
                                        << c.what);
      auto state = forty_values(legacy);
      ASSERT_TRUE(state);
      c.damage(*state, mirror());
      {
        auto v = open();
        ASSERT_TRUE(v);
        EXPECT_EQ(v->values_lost, 0u);
        const belmistrad::MirrorCheckStep total = check_mirror_fully(*v->vault, 16);
        EXPECT_TRUE(total.done);
        EXPECT_EQ(total.unrepaired, 0u);
        EXPECT_FALSE(v->vault->degraded());
        auto seen = read(*v->vault, 40);
        ASSERT_EQ(seen.size(), 40u);
      }
      auto after = file_state(paths().primary_file);
      ASSERT_TRUE(after);
      for (const auto& live : after->live) {
        EXPECT_EQ(mirror().read(live.block), primary().read(live.block)) << live.block;
      }
      EXPECT_EQ(mirror().read(after->head_block), primary().read(after->head_block));
    }
  }
}

// A file cut short of a new file's size is grown back to it by the opener
// before the heal looks; the heal still sees the cut and rebuilds that file
// from the other at the open, not leaving it to the mirror check, so damage
// the other file suffers next, where the cut was, loses nothing.
TEST_F(VaultDamageTest, AFileCutShortOfANewFilesSizeIsRebuiltAtTheOpen) {
  for (bool cut_mirror : {true, false}) {
    SCOPED_TRACE(cut_mirror ? "mirror cut" : "primary cut");
    auto state = forty_values(false);
    ASSERT_TRUE(state);
    const BlockFileView cut = cut_mirror ? mirror() : primary();
    const BlockFileView other = cut_mirror ? primary() : mirror();
    const std::uint64_t end = *state->leaf_block(key_of(0)) + 1;
    ASSERT_LT(end, kNewFileBytes / kBlockSize);
    cut.truncate(end);
    {
      auto v = open();
      ASSERT_TRUE(v);
      EXPECT_EQ(v->values_lost, 0u);
    }
    std::uint64_t beyond = 0;
    for (const auto& live : state->live) {
      EXPECT_EQ(cut.read(live.block), other.read(live.block)) << live.block;
      if (live.block >= end) ++beyond;
    }
    ASSERT_GT(beyond, 0u);
    for (const auto& live : state->live) {
      if (live.block >= end) other.zero(live.block);
    }
    auto v = open();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->values_lost, 0u);
    auto seen = read(*v->vault, 40);
    ASSERT_EQ(seen.size(), 40u);
    for (const auto& [k, value] : seen) EXPECT_EQ(value, value_of(k, 300)) << k;
  }
}

// The same block damaged on both files: what it held is lost (for a block of
// the last commit, every value that commit wrote), counted in values (not
// pointers) and logged, never silent; everything else stays.
// Whether the open reads the whole index or leaves it to be read after (while
// the values the damage spared are read already), the outcome is the same.
TEST_F(VaultDamageTest, DamageToBothFilesIsCountedInValuesAndLogged) {
  constexpr std::uint32_t kSmall = 40, kLarge = 2;  // large ones: keys 40 and 41
  const Block garbage = [] {
    Block b;
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return b;
  }();
  struct Case {
    const char* what;
    std::function<std::uint64_t(const testing::FileState&)> block;
    bool garbage = false;
    std::vector<std::uint32_t> lost;  // keys gone; empty with lost_commit: the last pass
    bool lost_commit = false;
  };
  const Case cases[] = {
      {"one leaf zeroed", [](const auto& s) { return *s.leaf_block(key_of(7)); }, false, {7}},
      {"one leaf overwritten", [](const auto& s) { return *s.leaf_block(key_of(7)); }, true, {7}},
      // The root node is a block of the last commit, whose spine went out with
      // it: lost on both files, the commit before it is the state, and the
      // values the last one wrote are counted lost.
      {"the root node zeroed", [](const auto& s) { return s.root_block(); }, false,
       {32, 33, 34, 35, 36, 37, 38, 39}},
      {"a leaf of the last commit zeroed", [](const auto& s) { return *s.leaf_block(key_of(35)); },
       false, {32, 33, 34, 35, 36, 37, 38, 39}},
      {"a furrow zeroed", [](const auto& s) { return *s.furrow_block(key_of(40), 1); }, false, {40}},
      {"the head spine overwritten", [](const auto& s) { return s.head_block; }, true,
       {32, 33, 34, 35, 36, 37, 38, 39}, true},
  };
  for (const IndexRead index : {IndexRead::at_open, IndexRead::in_background})
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SCOPED_TRACE(index == IndexRead::at_open ? "index read at open" : "index read after the open");
    start_over(false);
    {
      auto v = open();
      ASSERT_TRUE(v);
      for (std::uint32_t i = kSmall; i < kSmall + kLarge; ++i) {
        write(*v->vault, {{key_of(i), value_of(i, 10000)}});
      }
      fill(*v->vault, 0, kSmall, 8, 300);
    }
    auto state = file_state(paths().primary_file);
    ASSERT_TRUE(state);
    const std::uint64_t n = c.block(*state);
    write_both(primary(), mirror(), n, c.garbage ? garbage : Block{});
    testing::LogCapture log;
    auto v = open(nullptr, index);
    ASSERT_TRUE(v);
    if (index == IndexRead::in_background) {
      // What the damage spared reads before the index is read through.
      const std::uint32_t spared = c.lost.empty() || c.lost.front() != 0 ? 0 : kSmall - 1;
      if (std::find(c.lost.begin(), c.lost.end(), spared) == c.lost.end() && !c.lost_commit) {
        auto got = v->vault->lookup(key_of(spared));
        ASSERT_TRUE(got && *got) << spared;
        EXPECT_EQ(**got, value_of(spared, 300));
      }
      settle(*v, 3);
    }
    auto seen = read(*v->vault, kSmall + kLarge);
    for (std::uint32_t i = 0; i < kSmall + kLarge; ++i) {
      const bool gone = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
      EXPECT_EQ(seen.contains(i), !gone) << i;
      if (seen.contains(i)) {
        EXPECT_EQ(seen[i], value_of(i, i < kSmall ? 300 : 10000)) << i;
      }
    }
    if (c.lost_commit) {
      EXPECT_EQ(v->values_lost, 0u);
      EXPECT_EQ(log.count_starting("yelb: the last commit may be LOST"), 1u);
    } else {
      EXPECT_EQ(v->values_lost, c.lost.size());
      EXPECT_EQ(log.count_starting(base::format("yelb: {} value(s) LOST at open", c.lost.size())), 1u);
    }
    // Reopened, the loss stays what it was and is not counted again.
    v.reset();
    auto again = open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->values_lost, 0u);
    EXPECT_EQ(read(*again->vault, kSmall + kLarge).size(), seen.size());
  }
}

// A vault whose files grew past their first size, the primary cut short of
// the committed geometry: it is healed from the mirror and opens whole.
TEST_F(VaultDamageTest, AGrownPrimaryCutShortIsHealedFromTheMirror) {
  constexpr std::uint32_t kValues = 24;
  constexpr std::size_t kSize = 1 << 20;  // 268 furrows each: the files grow
  const std::uint64_t first_size = kNewFileBytes / kBlockSize;
  {
    auto v = open();
    ASSERT_TRUE(v);
    fill(*v->vault, 0, kValues, 4, kSize);
  }
  const std::uint64_t grown = primary().blocks();
  ASSERT_GT(grown, first_size);
  primary().truncate(grown - (grown - first_size) / 2);
  testing::LogCapture log;
  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->values_lost, 0u);
  EXPECT_EQ(log.count_starting("yelb: vault open refused"), 0u);
  for (std::uint32_t i = 0; i < kValues; ++i) {
    auto got = v->vault->lookup(key_of(i));
    ASSERT_TRUE(got && *got) << i;
    EXPECT_EQ(**got, value_of(i, kSize)) << i;
  }
  v.reset();
  EXPECT_EQ(primary().blocks(), grown);
}

}  // namespace
}  // namespace yelb
