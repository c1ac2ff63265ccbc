#include <gtest/gtest.h>

#include "geometry.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::MemoryPair;
using testing::pattern_block;
using testing::value_of;
using testing::VaultDisks;

using testing::kNow;

using testing::reopen;

using testing::append_crafted;

SpineBlock spine_of(std::uint64_t gen, const Seal& prev) {
  SpineBlock s;
  s.gen = gen;
  s.prev = prev;
  s.ring = kDefaultRing;
  s.tract = 100;
  s.time = kNow;
  s.reap = 0;
  return s;
}

// A new vault has the banded layout: its root record in slot 0, the ring in
// the first of two bands, the tract behind them. It writes nothing over
// blocks that are blank already.
TEST(Format, ANewVaultIsBandedAndReopensAtGenesis) {
  const std::uint64_t start = banded_tract_start(kFormatBands, kDefaultRing);
  VaultDisks disks(start + 100);
  {
    auto v = Vault::format(disks.mirror(), kNow);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(disks.primary->writes, disks.secondary->writes);
    EXPECT_LE(disks.primary->writes, 2u);  // the root record and the genesis spine
  }
  auto v = reopen(disks);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(core_of(*v).ring().head()->gen, 0u);
  EXPECT_EQ(core_of(*v).ring().head()->time, kNow);
  EXPECT_EQ(core_of(*v).ring().base(), band_base(0, kDefaultRing));
  EXPECT_EQ(core_of(*v).tract().start, start);
  EXPECT_EQ(core_of(*v).tract().length, 100u);
  EXPECT_EQ(core_of(*v).tract().plow, 0u);
  EXPECT_EQ(core_of(*v).tract().reap, 0u);
  EXPECT_FALSE(core_of(*v).tract().fence);
  ASSERT_TRUE(core_of(*v).root());
  EXPECT_EQ(core_of(*v).root()->gen, 0u);
  EXPECT_EQ(core_of(*v).root()->band, kFormatBands);
  EXPECT_EQ(core_of(*v).root()->stay, kFormatStay);
  EXPECT_EQ(read_root_slot(disks.block_on(disks.secondary, 0), 0).value(), *core_of(*v).root());

  // Leftovers of an earlier use of the files are blanked.
  VaultDisks used(start + 100);
  used.put_block(used.primary, 7, pattern_block(7));
  used.put_block(used.secondary, start - 1, pattern_block(8));
  ASSERT_TRUE(Vault::format(used.mirror(), kNow));
  EXPECT_EQ(used.block_on(used.primary, 7), Block{});
  EXPECT_EQ(used.block_on(used.secondary, start - 1), Block{});
  ASSERT_TRUE(reopen(used));

  VaultDisks small(start);
  auto refused = Vault::format(small.mirror(), kNow);
  EXPECT_EQ(refused.error(), VaultError::corrupt("device too small: 516 blocks \u2264 ring 516"));
}

// Files cut off in the middle of a format hold a root record and no spine:
// nothing bootstraps, so the opener formats them again.
TEST(Format, AFormatCutOffBeforeItsGenesisSpineBootstrapsNothing) {
  const std::uint64_t start = banded_tract_start(kFormatBands, kDefaultRing);
  VaultDisks disks(start + 100);
  ASSERT_TRUE(Vault::format(disks.mirror(), kNow));
  for (auto& disk : {disks.primary, disks.secondary}) disks.put_block(disk, band_base(0, 8), Block{});
  auto opened = open_existing(disks.mirror(), nullptr);
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_TRUE(std::holds_alternative<Mirror>(*opened));
}

TEST(OpenExisting, BlankDisksBootstrapNothing) {
  VaultDisks disks(300);
  auto opened = open_existing(disks.mirror(), nullptr);
  ASSERT_TRUE(opened);
  EXPECT_TRUE(std::holds_alternative<Mirror>(*opened));
  EXPECT_EQ(Vault::repair_open(disks.mirror(), kNow).error(),
            VaultError::corrupt("nothing bootstraps: not a vault (repair needs an existing spine)"));
  SpineRing empty(disks.mirror(), 0, kDefaultRing);
  EXPECT_EQ(VaultCore::open(std::move(empty), 256, std::nullopt, nullptr).error(),
            VaultError::corrupt("bootstrap found entries but head search found none"));
}

TEST(HeadSearch, FindsTheNewestSpineAfterTheRingWrapped) {
  MemoryPair pair(256);
  SpineRing ring(std::move(pair.mirror), 0, kDefaultRing);
  Seal prev{};
  for (std::uint64_t g = 0; g < 300; ++g) {
    SpineBlock s = spine_of(g, prev);
    ASSERT_TRUE(ring.append(s));
    prev = spine_hash(s);
  }
  auto opened = SpineRing::open(std::move(ring.mirror()), kDefaultRing, 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->head_slot(), 43u);
  EXPECT_EQ(opened->head()->gen, 299u);

  // Invalid slots (garbage, or a spine of another slot) do not mislead it.
  Block scratch;
  for (std::uint64_t s : {7, 100, 200}) {
    auto device = testing::memory_device(pair.primary);
    ASSERT_TRUE(device->write_verified(s, pattern_block(static_cast<std::uint32_t>(s)), scratch));
  }
  auto again = SpineRing::open(Mirror(testing::memory_device(pair.primary), nullptr),
                               kDefaultRing, 0);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->head_slot(), 43u);
  // A slot zeroed among the written ones is no end of the chain.
  ASSERT_TRUE(testing::memory_device(pair.primary)->write_verified(32, Block{}, scratch));
  auto zeroed = SpineRing::open(Mirror(testing::memory_device(pair.primary), nullptr),
                                kDefaultRing, 0);
  ASSERT_TRUE(zeroed);
  EXPECT_EQ(zeroed->head()->gen, 299u);
  // The head slot itself torn: the spine before it is the newest intact one.
  auto device = testing::memory_device(pair.primary);
  ASSERT_TRUE(device->write_verified(43, pattern_block(43), scratch));
  auto torn = SpineRing::open(Mirror(testing::memory_device(pair.primary), nullptr),
                              kDefaultRing, 0);
  ASSERT_TRUE(torn);
  EXPECT_EQ(torn->head_slot(), 42u);
  EXPECT_EQ(torn->head()->gen, 298u);
}

// A slot the primary lost is taken from the secondary and written back.
TEST(HeadSearch, ASlotThePrimaryLostComesFromTheSecondary) {
  MemoryPair pair(256);
  SpineRing ring(std::move(pair.mirror), 0, kDefaultRing);
  Seal prev{};
  for (std::uint64_t g = 0; g < 10; ++g) {
    SpineBlock s = spine_of(g, prev);
    ASSERT_TRUE(ring.append(s));
    prev = spine_hash(s);
  }
  const Block head = pair.block_on(pair.secondary, 9);
  Block scratch;
  ASSERT_TRUE(testing::memory_device(pair.primary)->write_verified(9, Block{}, scratch));
  auto opened = SpineRing::open(
      Mirror(testing::memory_device(pair.primary), testing::memory_device(pair.secondary)),
      kDefaultRing, 0);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->head()->gen, 9u);
  EXPECT_EQ(pair.block_on(pair.primary, 9), head);
}

TEST(ReadRoot, TheHighestValidGenInItsOwnSlotWins) {
  MemoryPair pair(8);
  RootRecord r;
  r.ring = kDefaultRing;
  r.band = 2;
  r.stay = 1;
  auto write = [&](std::uint64_t slot, std::uint64_t gen) {
    r.gen = gen;
    ASSERT_TRUE(pair.mirror.write_block(slot, r.encode()));
  };
  write(1, 5);
  write(2, 6);
  Block bad = r.encode();
  bad[100] ^= 1;
  ASSERT_TRUE(pair.mirror.write_block(3, bad));
  auto root = read_root(*pair.mirror.primary());
  ASSERT_TRUE(root && *root);
  EXPECT_EQ((*root)->gen, 6u);
  write(2, 7);  // gen 7 belongs in slot 3
  root = read_root(*pair.mirror.primary());
  EXPECT_EQ((*root)->gen, 5u);
}

// A young vault's only root record (slot 0) damaged: the vault opens from
// the spine ring of the first band and the record is written again, but only
// where the head's index root is sealed at the tract start the engine's
// format gives.
TEST(OpenExisting, AYoungVaultWithItsRootSlotDamagedOpensFromItsSpineRing) {
  struct Case {
    const char* what;
    bool primary_slot;    // slot 0 damaged on the primary
    bool secondary_slot;  // and on the secondary
    bool index_root;      // the head's index root blank on both files
    bool opens;
  };
  const Case cases[] = {
      {"slot 0 damaged on both files", true, true, false, true},
      {"slot 0 damaged on the primary", true, false, false, true},
      {"slot 0 and the index root damaged on both files", true, true, true, false},
  };
  // Whole on one file, the record is taken from there rather than rebuilt.
  constexpr std::uint64_t kStart = banded_tract_start(kFormatBands, kDefaultRing);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaultDisks disks(kStart + 100);
    {
      auto v = Vault::format(disks.mirror(), kNow);
      ASSERT_TRUE(v);
      for (std::uint32_t k = 0; k < 5; ++k) {
        ASSERT_TRUE(testing::write_batch(*v, {{key_of(k), value_of(300, k)}}, kNow));
      }
      ASSERT_TRUE(core_of(*v).root());
      ASSERT_EQ(core_of(*v).root()->gen, 0u);
      if (c.index_root) {
        const SpineBlock& head = *core_of(*v).ring().head();
        disks.put_block(disks.primary, kStart + head.hamtat, Block{});
        disks.put_block(disks.secondary, kStart + head.hamtat, Block{});
      }
    }
    const Block whole = disks.block_on(disks.primary, 0);
    if (c.primary_slot) disks.put_block(disks.primary, 0, pattern_block(7));
    if (c.secondary_slot) disks.put_block(disks.secondary, 0, pattern_block(8));
    RepairReport report;
    auto opened = open_existing(disks.mirror(), &report);
    ASSERT_TRUE(opened) << opened.error().message();
    if (!c.opens) {
      EXPECT_TRUE(std::holds_alternative<Mirror>(*opened));
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<Vault>(*opened));
    Vault& v = std::get<Vault>(*opened);
    EXPECT_EQ(report.root_rebuilt, c.secondary_slot);
    EXPECT_EQ(report.root_mended, !c.secondary_slot);
    EXPECT_EQ(report.values_lost, 0u);
    for (std::uint32_t k = 0; k < 5; ++k) EXPECT_EQ(*v.lookup(key_of(k)), value_of(300, k)) << k;
    ASSERT_TRUE(core_of(v).root());
    EXPECT_EQ(core_of(v).root()->band, kFormatBands);
    // Written again on both files: the next open reads it from its slot.
    for (const auto& disk : {disks.primary, disks.secondary}) {
      auto again = read_root_slot(disks.block_on(disk, 0), 0);
      ASSERT_TRUE(again) << again.error();
      EXPECT_EQ(again->at, read_root_slot(whole, 0)->at);
      EXPECT_EQ(again->band, read_root_slot(whole, 0)->band);
    }
    ASSERT_TRUE(testing::write_batch(v, {{key_of(9), value_of(300, 9)}}, kNow + 5));
  }
}

TEST(OpenExisting, ACrashDuringABandMoveOpensThePreviousBand) {
  VaultDisks disks(1);
  testing::format_banded(disks, 2, 1000, 300, kNow);
  {
    auto v = reopen(disks);
    ASSERT_TRUE(v) << v.error().message();
    ASSERT_TRUE(testing::write_batch(*v, {{key_of(1), value_of(10, 1)}}, kNow));
    ASSERT_TRUE(v->commit(kNow));
  }
  // The next root record landed, naming band 1, but no spine reached it.
  RootRecord moved;
  moved.gen = 1;
  moved.ring = kDefaultRing;
  moved.at = band_base(1, kDefaultRing);
  moved.was = band_base(0, kDefaultRing);
  moved.since = 3;
  moved.band = 2;
  moved.stay = 1000;
  {
    Mirror m = disks.mirror();
    ASSERT_TRUE(m.write_block(1, moved.encode()));
  }
  auto v = reopen(disks);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(core_of(*v).ring().base(), band_base(0, kDefaultRing));
  EXPECT_EQ(core_of(*v).ring().head()->gen, 2u);
  EXPECT_EQ(core_of(*v).root()->gen, 1u);
  EXPECT_EQ(*v->lookup(key_of(1)), value_of(10, 1));
}

// The newest root record damaged on one file: it is read from the other file
// and written back, so the open never falls back to the older record and the
// older band it names (whose spines are a lap behind).
TEST(OpenExisting, ARootSlotDamagedOnOneFileIsReadFromTheOther) {
  for (bool on_primary : {true, false}) {
    SCOPED_TRACE(on_primary ? "damaged on the primary" : "damaged on the secondary");
    VaultDisks disks(1);
    testing::format_banded(disks, 2, 1, 300, kNow);
    std::uint64_t head_gen = 0;
    {
      auto v = reopen(disks);
      ASSERT_TRUE(v) << v.error().message();
      for (std::uint32_t i = 0; core_of(*v).root()->gen < 1 || i < 270; ++i) {
        ASSERT_LT(i, 600u);
        ASSERT_TRUE(testing::write_batch(*v, {{key_of(i % 7), value_of(10, i)}}, kNow));
      }
      ASSERT_TRUE(testing::write_batch(*v, {{key_of(1), value_of(10, 1000)}}, kNow));
      head_gen = core_of(*v).ring().head()->gen;
      ASSERT_EQ(core_of(*v).root()->gen, 1u);
    }
    const Block whole = disks.block_on(disks.primary, 1);
    disks.put_block(on_primary ? disks.primary : disks.secondary, 1, pattern_block(5));
    RepairReport report;
    auto opened = open_existing(disks.mirror(), &report);
    ASSERT_TRUE(opened) << opened.error().message();
    ASSERT_TRUE(std::holds_alternative<Vault>(*opened));
    Vault& v = std::get<Vault>(*opened);
    EXPECT_EQ(core_of(v).root()->gen, 1u);
    EXPECT_EQ(core_of(v).ring().base(), band_base(1, kDefaultRing));
    EXPECT_EQ(core_of(v).ring().head()->gen, head_gen);
    EXPECT_EQ(*v.lookup(key_of(1)), value_of(10, 1000));
    EXPECT_TRUE(report.root_mended);
    EXPECT_EQ(disks.block_on(disks.primary, 1), whole);
    EXPECT_EQ(disks.block_on(disks.secondary, 1), whole);
  }
}

// A file cut short is brought back to its partner's length (its lost blocks
// read blank and come from the partner); two files cut alike are refused.
TEST(OpenExisting, AShortFileTakesItsPartnersLengthAndTwoShortFilesAreRefused) {
  VaultDisks disks(256 + 100);
  ASSERT_TRUE(testing::format_legacy(disks.mirror(), kNow));
  disks.secondary->data.resize((256 + 99) * kBlockSize);
  ASSERT_TRUE(reopen(disks));
  EXPECT_EQ(disks.secondary->data.size(), (256 + 100) * kBlockSize);
  for (auto& disk : {disks.primary, disks.secondary}) disk->data.resize((256 + 99) * kBlockSize);
  EXPECT_EQ(reopen(disks).error(),
            VaultError::corrupt("device truncated: committed geometry needs 356 blocks"));
}

TEST(VaultOpen, TheReapCursorFollowsTheOldestLiveBlock) {
  VaultDisks disks(256 + 100);
  auto v = testing::format_legacy(disks.mirror(), kNow);
  ASSERT_TRUE(v);
  // A node at position 60 naming a leaf at position 10.
  Block leaf = encode_lone_leaf(key_of(1), value_of(10, 1));
  HamtNode node = HamtNode::make(0, key_of(1));
  node.children[route_digit(key_of(1), 0)] = ChildSlot::stored(10, *seal_of_block(leaf));
  Block top = node.encode();
  ASSERT_TRUE(core_of(*v).mirror().write_block(256 + 10, leaf));
  ASSERT_TRUE(core_of(*v).mirror().write_block(256 + 60, top));
  SpineBlock s = spine_of(0, {});
  s.plow = 250;
  s.hamt = *seal_of_block(top);
  s.hamtat = 60;
  append_crafted(*v, s);
  auto r = reopen(disks);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(core_of(*r).tract().reap, 160u);
  EXPECT_EQ(*r->lookup(key_of(1)), value_of(10, 1));
}

TEST(VaultOpen, APointerToAWipedLeafIsUnlinkedAndCommitted) {
  VaultDisks disks(256 + 100);
  std::uint64_t gen = 0;
  std::uint64_t leaf_pos = 0;
  {
    auto v = testing::format_legacy(disks.mirror(), kNow);
    ASSERT_TRUE(testing::write_batch(*v, {{key_of(1), value_of(10, 1)}, {key_of(2), value_of(10, 2)}},
                                     kNow));
    gen = core_of(*v).ring().head()->gen;
    leaf_pos = 0;  // key 1's leaf was appended first
  }
  for (auto& disk : {disks.primary, disks.secondary}) disks.put_block(disk, 256 + leaf_pos, Block{});
  auto v = reopen(disks);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(core_of(*v).ring().head()->gen, gen + 1);
  EXPECT_FALSE(v->has_pending());
  EXPECT_EQ(*v->lookup(key_of(1)), std::nullopt);
  EXPECT_EQ(*v->lookup(key_of(2)), value_of(10, 2));
}

// The open's own fix-up commit moves the head on: the slot after the head,
// judged as the open found the ring, shows no lost commit, whether the ring
// has wrapped or not.
TEST(VaultOpen, AFixUpCommitIsNoLostCommit) {
  for (std::uint32_t commits : {3u, 300u}) {
    SCOPED_TRACE(commits);
    VaultDisks disks(256 + 400);
    std::uint64_t leaf_block = 0;
    {
      auto v = testing::format_legacy(disks.mirror(), kNow);
      ASSERT_TRUE(v);
      ASSERT_TRUE(testing::write_batch(*v, {{key_of(1), value_of(10, 1)}}, kNow));
      for (std::uint32_t i = 1; i < commits; ++i) {
        ASSERT_TRUE(testing::write_batch(*v, {{key_of(2), value_of(10, i)}}, kNow));
      }
      for (const auto& [pos, seal] : core_of(*v).live()) {
        auto record = decode_record(disks.block_on(disks.primary, 256 + pos));
        auto* leaf = record ? std::get_if<LoneLeaf>(&*record) : nullptr;
        if (leaf && leaf->key == key_of(1)) leaf_block = 256 + pos;
      }
      ASSERT_NE(leaf_block, 0u);
    }
    // Key 1's leaf wiped on both files.
    for (auto& disk : {disks.primary, disks.secondary}) {
      disks.put_block(disk, leaf_block, Block{});
    }
    RepairReport report;
    auto opened = open_existing(disks.mirror(), &report);
    ASSERT_TRUE(opened && std::holds_alternative<Vault>(*opened));
    EXPECT_EQ(report.stale.size(), 1u);
    EXPECT_FALSE(report.newer_spine_lost);
  }
}

struct ThreeValues {
  std::vector<std::uint64_t> furrows;  // of the large value
  std::uint64_t top = 0;               // the index's top node
};

// A large value and two small ones, committed.
ThreeValues three_values(VaultDisks& disks) {
  auto v = testing::format_legacy(disks.mirror(), kNow);
  EXPECT_TRUE(testing::write_batch(*v,
                                   {{key_of(1), value_of(9000, 1)},
                                    {key_of(2), value_of(10, 2)},
                                    {key_of(3), value_of(20, 3)}},
                                   kNow));
  return {{0, 1, 2}, core_of(*v).ring().head()->hamtat};
}

TEST(RepairOpen, AFurrowOverwrittenOnBothDisksPrunesExactlyItsKey) {
  VaultDisks disks(256 + 100);
  const ThreeValues three = three_values(disks);
  const std::vector<std::uint64_t>& furrows = three.furrows;
  const Block foreign = encode_lone_leaf(key_of(9), value_of(10, 9));
  for (auto& disk : {disks.primary, disks.secondary}) {
    disks.put_block(disk, 256 + furrows[1], foreign);
  }
  auto repaired = Vault::repair_open(disks.mirror(), kNow + 10);
  ASSERT_TRUE(repaired) << repaired.error().message();
  const RepairReport& report = repaired->second;
  EXPECT_TRUE(report.stale.empty());
  ASSERT_EQ(report.dangling.size(), 1u);
  EXPECT_EQ(report.dangling[0].message, "furrow 1 @1 lost (unsealed/foreign/mismatched owner)");
  EXPECT_EQ(report.dangling[0].key, key_of(1));
  Vault& v = repaired->first;
  EXPECT_EQ(*v.lookup(key_of(1)), std::nullopt);
  EXPECT_EQ(*v.lookup(key_of(2)), value_of(10, 2));
  EXPECT_EQ(*v.lookup(key_of(3)), value_of(20, 3));
  auto again = reopen(disks);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(*again->lookup(key_of(1)), std::nullopt);
  EXPECT_EQ(*again->lookup(key_of(3)), value_of(20, 3));
}

// On a vault whose spines carry no count of values, what the pruned pointers
// held is counted in values: an index node lost on both files counts the
// values under it (read from the older spine that names an intact copy of
// that part of the index), a lost leaf counts one.
TEST(RepairOpen, WithoutACountOfValuesALostNodeCountsTheValuesUnderIt) {
  constexpr std::uint32_t kMany = 200;
  struct Case {
    const char* what;
    bool node;  // the node under the first key's digit, else one leaf
  };
  for (const Case c : {Case{"a node lost", true}, Case{"a leaf lost", false}}) {
    SCOPED_TRACE(c.what);
    VaultDisks disks(256 + 1200);
    std::optional<Vault> v;
    {
      auto made = testing::format_legacy(disks.mirror(), kNow);
      ASSERT_TRUE(made);
      v.emplace(std::move(*made));
    }
    std::vector<testing::BatchOp> batch;
    for (std::uint32_t k = 0; k < kMany; ++k) batch.push_back({key_of(k), value_of(30, k)});
    ASSERT_TRUE(testing::write_batch(*v, batch, kNow));
    // The first key rewritten: its path gets new nodes, the older spine keeps the old ones.
    ASSERT_TRUE(testing::write_batch(*v, {{key_of(0), value_of(30, 999)}}, kNow + 1));
    const std::uint8_t digit = route_digit(key_of(0), 0);
    std::uint64_t under = 0;
    for (std::uint32_t k = 0; k < kMany; ++k) under += route_digit(key_of(k), 0) == digit;
    ASSERT_GE(under, 2u);
    // The head again, as spines written before the count existed record it.
    SpineBlock bare = *core_of(*v).ring().head();
    bare.keys.reset();
    testing::append_crafted(*v, bare);
    auto top = decode_record(disks.block_on(disks.primary, 256 + bare.hamtat));
    ASSERT_TRUE(top);
    const ChildSlot child = std::get<HamtNode>(*top).children[digit];
    ASSERT_TRUE(child.is_stored());
    std::uint64_t lost = child.at;
    // Down the first key's path to its leaf.
    for (std::uint32_t depth = 1; !c.node; ++depth) {
      auto record = decode_record(disks.block_on(disks.primary, 256 + lost));
      ASSERT_TRUE(record);
      auto* node = std::get_if<HamtNode>(&*record);
      if (!node) break;
      const ChildSlot next = node->children[route_digit(key_of(0), depth)];
      ASSERT_TRUE(next.is_stored());
      lost = next.at;
    }
    v.reset();
    disks.put_block(disks.primary, 256 + lost, testing::pattern_block(6));
    disks.put_block(disks.secondary, 256 + lost, testing::pattern_block(7));
    auto repaired = Vault::repair_open(disks.mirror(), kNow + 10);
    ASSERT_TRUE(repaired) << repaired.error().message();
    EXPECT_EQ(repaired->second.dangling.size(), 1u);
    EXPECT_EQ(repaired->second.values_lost, c.node ? under : 1u);
    std::uint64_t missing = 0;
    for (std::uint32_t k = 0; k < kMany; ++k) missing += !*repaired->first.lookup(key_of(k));
    EXPECT_EQ(missing, c.node ? under : 1u);
  }
}

// A block damaged on the primary alone is read from the secondary, written back
// over the primary, and never pruned.
TEST(RepairOpen, DamageOnThePrimaryAloneIsHealedFromTheSecondary) {
  VaultDisks disks(256 + 100);
  const ThreeValues three = three_values(disks);
  const std::vector<std::uint64_t>& furrows = three.furrows;
  const Block good_furrow = disks.block_on(disks.secondary, 256 + furrows[1]);
  Block torn = good_furrow;
  torn[500] ^= 0x40;
  disks.put_block(disks.primary, 256 + furrows[1], torn);
  // And the index's top node.
  const std::uint64_t node_block = 256 + three.top;
  const Block good_node = disks.block_on(disks.secondary, node_block);
  disks.put_block(disks.primary, node_block, Block{pattern_block(3)});

  auto repaired = Vault::repair_open(disks.mirror(), kNow + 10);
  ASSERT_TRUE(repaired) << repaired.error().message();
  EXPECT_TRUE(repaired->second.dangling.empty());
  EXPECT_TRUE(repaired->second.stale.empty());
  EXPECT_EQ(disks.block_on(disks.primary, 256 + furrows[1]), good_furrow);
  EXPECT_EQ(disks.block_on(disks.primary, node_block), good_node);
  EXPECT_EQ(*repaired->first.lookup(key_of(1)), value_of(9000, 1));

  // The ordinary lookup heals the same way.
  disks.put_block(disks.primary, 256 + furrows[2], Block{});
  auto v = reopen(disks);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v->lookup(key_of(1)), value_of(9000, 1));
  EXPECT_EQ(disks.block_on(disks.primary, 256 + furrows[2]),
            disks.block_on(disks.secondary, 256 + furrows[2]));
}

// Whether the rollback fence leaves less room at the plow than a reap pass
// needs: the state in which a legacy open has to make room before it returns.
bool fence_is_tight(const Vault& v) {
  const TractState& t = core_of(v).tract();
  if (!t.fence) return false;
  const std::uint64_t room = *t.fence > t.plow ? *t.fence - t.plow : 0;
  return room < reap_quantum(t.length) + 8;
}

// A vault filled by many batches and closed normally, with the fence tight
// against the plow, opens without rewriting its tract: what the open writes
// stays within its live blocks, in either layout.
TEST(VaultOpen, OpeningAfterABulkWriteWritesNoMoreThanTheLiveData) {
  constexpr std::uint32_t kBatch = 50;
  constexpr std::uint32_t kMaxValues = 20000;
  for (bool legacy : {true, false}) {
    SCOPED_TRACE(legacy ? "legacy" : "banded");
    const std::uint64_t start =
        legacy ? legacy_tract_start(kDefaultRing) : banded_tract_start(kFormatBands, kDefaultRing);
    VaultDisks disks(start + 64);
    std::uint64_t live = 0;
    std::uint32_t values = 0;
    {
      auto v = legacy ? testing::format_legacy(disks.mirror(), kNow)
                      : Vault::format(disks.mirror(), kNow);
      ASSERT_TRUE(v) << v.error().message();
      while (values < 1000 || (!fence_is_tight(*v) && values < kMaxValues)) {
        std::vector<testing::BatchOp> batch;
        for (std::uint32_t k = values; k < values + kBatch; ++k) {
          batch.push_back({key_of(k), value_of(100, k)});
        }
        ASSERT_TRUE(testing::write_batch(*v, batch, kNow + values));
        values += kBatch;
      }
      ASSERT_TRUE(fence_is_tight(*v)) << values;
      live = v->live_count();
    }
    const std::uint64_t written = disks.primary->writes;
    auto v = reopen(disks);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_LE(disks.primary->writes - written, live);
    for (std::uint32_t k : {0u, values / 2, values - 1}) {
      EXPECT_EQ(v->lookup(key_of(k)).value(), std::optional(value_of(100, k))) << k;
    }
  }
}

}  // namespace
}  // namespace belmistrad
