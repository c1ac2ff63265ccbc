#include <gtest/gtest.h>

#include "geometry.hpp"
#include "records.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::kNow;
using testing::value_of;
using testing::VaultDisks;

constexpr std::uint64_t kDeferredStart = banded_tract_start(kFormatBands, kDefaultRing);
constexpr std::uint64_t kDeferredTract = 600;
constexpr std::uint32_t kDeferredKeys = 40;

// Keys 0..kDeferredKeys-1, each written once, every fifth one large (three furrows).
base::Bytes deferred_value(std::uint32_t k) { return value_of(k % 5 == 0 ? 9000 : 200, k); }

void fill_deferred(VaultDisks& disks) {
  auto v = Vault::format(disks.mirror(), kNow);
  ASSERT_TRUE(v) << v.error().message();
  for (std::uint32_t k = 0; k < kDeferredKeys; k += 4) {
    std::vector<testing::BatchOp> batch;
    for (std::uint32_t j = k; j < k + 4; ++j) batch.push_back({key_of(j), deferred_value(j)});
    ASSERT_TRUE(testing::write_batch(*v, batch, kNow));
  }
}

VaultResult<Vault> open_deferred(VaultDisks& disks, RepairReport* report = nullptr) {
  auto opened = open_existing(disks.mirror(), report, OpenMode::deferred);
  if (!opened) return std::unexpected(opened.error());
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
  return std::move(std::get<Vault>(*opened));
}

// The tract position of the one lone leaf of `key`.
std::uint64_t lone_leaf_of(VaultDisks& disks, const Key& key) {
  for (std::uint64_t pos = 0; pos < kDeferredTract; ++pos) {
    const Block b = disks.block_on(disks.primary, kDeferredStart + pos);
    if (!seal_of_block(b)) continue;
    auto record = decode_record(b);
    if (!record) continue;
    if (auto* lone = std::get_if<LoneLeaf>(&*record); lone && lone->key == key) return pos;
  }
  ADD_FAILURE() << "no leaf";
  return 0;
}

// The tract position of furrow `index` of `key`.
std::uint64_t furrow_of(VaultDisks& disks, const Key& key, std::uint64_t index) {
  for (std::uint64_t pos = 0; pos < kDeferredTract; ++pos) {
    const Block b = disks.block_on(disks.primary, kDeferredStart + pos);
    if (!seal_of_block(b)) continue;
    auto record = decode_record(b);
    if (!record) continue;
    if (auto* f = std::get_if<FurrowLeaf>(&*record); f && f->key == key && f->index == index) {
      return pos;
    }
  }
  ADD_FAILURE() << "no furrow";
  return 0;
}

SettleStep settle_through(Vault& v, std::uint64_t budget) {
  for (int i = 0; i < 100000; ++i) {
    auto step = v.settle(budget, kNow + 10);
    EXPECT_TRUE(step) << step.error().message();
    if (!step || step->done) return step ? *step : SettleStep{};
  }
  ADD_FAILURE() << "settling never ended";
  return {};
}

// A deferred open serves at once, and once settled its live map is the one
// an ordinary open of the same files builds: blocks retired by commits made
// before the walk reached them are not booked live again.
TEST(DeferredOpen, ServesAtOnceAndSettlesToTheOrdinaryOpensLiveMap) {
  VaultDisks disks(kDeferredStart + kDeferredTract);
  fill_deferred(disks);
  auto v = open_deferred(disks);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_FALSE(v->settled());
  for (std::uint32_t k = 0; k < kDeferredKeys; ++k) EXPECT_EQ(*v->lookup(key_of(k)), deferred_value(k)) << k;
  // Before the walk: a value rewritten (its old leaf and furrows retired),
  // one deleted, one added, and a value that is already stored matches.
  EXPECT_TRUE(*v->value_matches(key_of(7), deferred_value(7)));
  ASSERT_TRUE(testing::write_batch(*v, {{key_of(0), value_of(150, 99)},
                                        {key_of(3), std::nullopt},
                                        {key_of(kDeferredKeys), value_of(8000, 7)}},
                                   kNow + 1));
  const SettleStep last = settle_through(*v, 3);
  ASSERT_TRUE(last.found);
  EXPECT_EQ(last.found->values_lost, 0u);
  EXPECT_TRUE(last.found->dangling.empty());
  EXPECT_TRUE(v->settled());
  const LiveMap settled = core_of(*v).live();
  const std::uint64_t reap = core_of(*v).tract().reap;
  v = testing::reopen(disks);
  ASSERT_TRUE(v) << v.error().message();
  EXPECT_EQ(core_of(*v).live(), settled);
  EXPECT_EQ(core_of(*v).tract().reap, reap);
  EXPECT_EQ(*v->lookup(key_of(0)), value_of(150, 99));
  EXPECT_EQ(*v->lookup(key_of(3)), std::nullopt);
}

// Before the walk, a get reads the blocks on its own key's path and no more:
// the root, the nodes below it and the leaf, whichever file serves them. A
// get that waited for the walk, or read the index ahead, reads most of it.
TEST(DeferredOpen, AGetBeforeTheWalkReadsOnlyItsPath) {
  // 40 keys below a 32-way root: a small value lies under at most two nodes.
  constexpr std::uint64_t kPath = 4;  // the root, two nodes, the lone leaf
  VaultDisks disks(kDeferredStart + kDeferredTract);
  fill_deferred(disks);
  auto v = open_deferred(disks);
  ASSERT_TRUE(v) << v.error().message();
  const auto reads = [&] { return disks.primary->reads + disks.secondary->reads; };
  for (std::uint32_t k = 1; k < kDeferredKeys; k += 3) {
    if (k % 5 == 0) continue;  // large values read their furrows as well
    const std::uint64_t before = reads();
    EXPECT_EQ(*v->lookup(key_of(k)), deferred_value(k)) << k;
    EXPECT_LE(reads() - before, kPath) << k;
  }
  EXPECT_FALSE(v->settled());
  const SettleStep last = settle_through(*v, 3);
  ASSERT_TRUE(last.found);
  EXPECT_EQ(last.found->values_lost, 0u);
}

// What a deferred open leaves unread is read before anything relies on the
// live map (a reap), or when a write meets damage both files share.
TEST(DeferredOpen, AReapOrAWriteIntoDamageSettlesFirst) {
  struct Case {
    const char* what;
    bool damaged;  // key 1's leaf overwritten on both files
    int action;    // 0 reap step, 1 put of key 1, 2 delete of key 1
  };
  const Case cases[] = {
      {"a reap step", false, 0},
      {"a put over a leaf lost on both files", true, 1},
      {"a delete of a leaf lost on both files", true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VaultDisks disks(kDeferredStart + kDeferredTract);
    fill_deferred(disks);
    if (c.damaged) {
      const std::uint64_t pos = lone_leaf_of(disks, key_of(1));
      disks.put_block(disks.primary, kDeferredStart + pos, testing::pattern_block(1));
      disks.put_block(disks.secondary, kDeferredStart + pos, testing::pattern_block(2));
    }
    auto v = open_deferred(disks);
    ASSERT_TRUE(v) << v.error().message();
    ASSERT_FALSE(v->settled());
    if (c.damaged) {
      EXPECT_FALSE(v->lookup(key_of(1)));
    }
    switch (c.action) {
      case 0: ASSERT_TRUE(v->reap_step(kNow + 1)); break;
      case 1: {
        auto w = testing::write_batch(*v, {{key_of(1), value_of(10, 5)}}, kNow + 1);
        ASSERT_TRUE(w) << w.error().message();
        break;
      }
      default: {
        auto removed = v->delete_key(key_of(1));
        ASSERT_TRUE(removed) << removed.error().message();
        EXPECT_FALSE(*removed);
        ASSERT_TRUE(v->commit(kNow + 1));
      }
    }
    EXPECT_TRUE(v->settled());
    for (std::uint32_t k = 2; k < kDeferredKeys; ++k) EXPECT_EQ(*v->lookup(key_of(k)), deferred_value(k)) << k;
    if (c.action == 1) {
      EXPECT_EQ(*v->lookup(key_of(1)), value_of(10, 5));
    } else if (c.action == 2) {
      EXPECT_EQ(*v->lookup(key_of(1)), std::nullopt);
    }
  }
}

// Damage the walk meets: on one file it is mended from the other and nothing
// is lost; on both files the value is counted lost and its pointer pruned,
// durably, so the next open finds a sound index.
TEST(DeferredOpen, SettlingMendsOneFileAndPrunesWhatBothLost) {
  for (bool both : {false, true}) {
    SCOPED_TRACE(both ? "both files" : "the primary only");
    VaultDisks disks(kDeferredStart + kDeferredTract);
    fill_deferred(disks);
    const std::uint64_t pos = lone_leaf_of(disks, key_of(2));
    const Block whole = disks.block_on(disks.primary, kDeferredStart + pos);
    disks.put_block(disks.primary, kDeferredStart + pos, testing::pattern_block(4));
    if (both) disks.put_block(disks.secondary, kDeferredStart + pos, Block{});
    RepairReport report;
    auto v = open_deferred(disks, &report);
    ASSERT_TRUE(v) << v.error().message();
    EXPECT_EQ(report.values_lost, 0u);
    const SettleStep last = settle_through(*v, 5);
    ASSERT_TRUE(last.found);
    EXPECT_EQ(last.found->values_lost, both ? 1u : 0u);
    EXPECT_EQ(last.found->dangling.size() + last.found->stale.size(), both ? 1u : 0u);
    if (!both) {
      EXPECT_EQ(disks.block_on(disks.primary, kDeferredStart + pos), whole);
    }
    EXPECT_EQ(*v->lookup(key_of(2)), both ? std::nullopt : std::optional(deferred_value(2)));
    EXPECT_FALSE(v->has_pending());
    RepairReport again;
    auto reopened = open_existing(disks.mirror(), &again);
    ASSERT_TRUE(reopened) << reopened.error().message();
    EXPECT_EQ(again.values_lost, 0u);
    EXPECT_TRUE(again.dangling.empty());
    EXPECT_TRUE(again.stale.empty());
  }
}

// A furrow overwritten by another sealed furrow (of another key, or of the
// same key under another index) is judged by its owner and index in both
// opens: the eager open counts what the deferred open counts, and mends a
// furrow the other file still holds whole.
TEST(DeferredOpen, TheEagerOpenCountsTheLossesTheDeferredOpenCounts) {
  struct Case {
    const char* what;
    Key owner;
    std::uint64_t index;
    bool both;
    std::uint64_t lost;
  };
  const Case cases[] = {
      {"a furrow of another key on both files", key_of(5), 1, true, 1},
      {"a furrow of the same key under another index on both files", key_of(0), 2, true, 1},
      {"a furrow of another key on the primary only", key_of(5), 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t counted[2] = {};
    for (bool deferred : {false, true}) {
      SCOPED_TRACE(deferred ? "deferred" : "eager");
      VaultDisks disks(kDeferredStart + kDeferredTract);
      fill_deferred(disks);
      const std::uint64_t pos = furrow_of(disks, key_of(0), 1);
      const Block whole = disks.block_on(disks.primary, kDeferredStart + pos);
      const Block foreign = encode_furrow_leaf(c.owner, c.index, value_of(1000, 3));
      disks.put_block(disks.primary, kDeferredStart + pos, foreign);
      if (c.both) disks.put_block(disks.secondary, kDeferredStart + pos, foreign);
      testing::OpenReport report;
      auto v = testing::open_like_opener(disks, kNow + 1, &report,
                                         deferred ? OpenMode::deferred : OpenMode::ordinary);
      ASSERT_TRUE(v) << v.error().message();
      counted[deferred] = report.repair.values_lost;
      if (deferred) {
        EXPECT_FALSE(report.repaired);
        const SettleStep last = settle_through(*v, 4);
        ASSERT_TRUE(last.found);
        counted[deferred] = last.found->values_lost;
      }
      EXPECT_EQ(counted[deferred], c.lost);
      for (std::uint32_t k = 0; k < kDeferredKeys; ++k) {
        auto got = v->lookup(key_of(k));
        ASSERT_TRUE(got) << k << ": " << got.error().message();
        const bool gone = k == 0 && c.lost;
        EXPECT_EQ(*got, gone ? std::nullopt : std::optional(deferred_value(k))) << k;
      }
      if (!c.both) {
        EXPECT_EQ(disks.block_on(disks.primary, kDeferredStart + pos), whole);
      }
    }
    EXPECT_EQ(counted[0], counted[1]);
  }
}

// A block file that remembers the read-ahead it is asked for.
class ReadAheadRecorder final : public BlockFile {
 public:
  ReadAheadRecorder(std::shared_ptr<MemoryDisk> disk, std::shared_ptr<std::uint64_t> asked)
      : file_(std::move(disk)), asked_(std::move(asked)) {}
  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override {
    return file_.read_at(offset, out);
  }
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset, base::ByteView data) override {
    return file_.write_at(offset, data);
  }
  std::expected<void, FileError> sync() override { return file_.sync(); }
  std::expected<void, FileError> set_length(std::uint64_t bytes) override {
    return file_.set_length(bytes);
  }
  std::expected<std::uint64_t, FileError> length() override { return file_.length(); }
  void will_read(std::uint64_t, std::uint64_t bytes) override { *asked_ += bytes / kBlockSize; }

 private:
  MemoryBlockFile file_;
  std::shared_ptr<std::uint64_t> asked_;
};

// Settling reads ahead in step with the pointers its steps may read: the
// small steps taken while requests are served ask the platform for little
// (their requests' reads do not queue behind read-ahead), an idle step for
// a stretch, and the walk still finds everything.
TEST(DeferredOpen, ReadAheadKeepsPaceWithTheStepsBudgets) {
  constexpr std::uint64_t kTract = 12000;
  constexpr std::uint32_t kValues = 3000;
  VaultDisks disks(kDeferredStart + kTract);
  {
    auto v = Vault::format(disks.mirror(), kNow);
    ASSERT_TRUE(v) << v.error().message();
    for (std::uint32_t k = 0; k < kValues; k += 500) {
      std::vector<testing::BatchOp> batch;
      for (std::uint32_t j = k; j < k + 500; ++j) batch.push_back({key_of(j), value_of(300, j)});
      ASSERT_TRUE(testing::write_batch(*v, batch, kNow));
    }
  }
  auto asked = std::make_shared<std::uint64_t>(0);
  Mirror mirror(std::move(*BlockDevice::open(std::make_unique<ReadAheadRecorder>(disks.primary, asked))),
                testing::memory_device(disks.secondary));
  auto opened = open_existing(std::move(mirror), nullptr, OpenMode::deferred);
  ASSERT_TRUE(opened && std::holds_alternative<Vault>(*opened));
  Vault v = std::move(std::get<Vault>(*opened));
  const VaultShape shape = v.shape();
  ASSERT_GT(shape.plow - shape.reap, 3000u) << "a region of a few stretches";
  *asked = 0;
  // Sixteen steps of four pointers: the first stretch only.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(v.settle(4, kNow));
  EXPECT_EQ(*asked, 1024u);
  // An idle step of 128 pointers: one stretch more.
  ASSERT_TRUE(v.settle(128, kNow));
  EXPECT_EQ(*asked, 2048u);
  for (;;) {
    auto step = v.settle(128, kNow);
    ASSERT_TRUE(step) << step.error().message();
    if (step->done) break;
  }
  EXPECT_LE(*asked, shape.plow - shape.reap);
  EXPECT_GE(v.live_count(), kValues);
  for (std::uint32_t k = 0; k < kValues; k += 97) {
    auto got = v.lookup(key_of(k));
    ASSERT_TRUE(got && *got) << k;
    EXPECT_EQ(**got, value_of(300, k));
  }
}

}  // namespace
}  // namespace belmistrad
