/*
 * Zeroes blocks on the primary file of a small vault and checks that they are restored from the
 * mirror file and that the repairs are reported in a single event. A shared list collects the
 * storage events, so it can still be read after the vault is closed. One test damages the disks
 * before opening, in both open modes; the other does so under an open vault and expects the report
 * at close. Closing is done by leaving a scope, so the braces in the tests matter.
 */
#include <gtest/gtest.h>

#include "records.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::core_of;
using testing::key_of;
using testing::kNow;
using testing::value_of;
using testing::VaultDisks;

// Positions in records and in the index count from the start of the tract; this is added to get
// the block on disk.
constexpr std::uint64_t kRepairStart = banded_tract_start(kFormatBands, kDefaultRing);
constexpr std::uint64_t kRepairTract = 600;
constexpr std::uint32_t kRepairKeys = 24;

// Hears events into a list that outlives the mirror it is installed in.
class SharedSink final : public StorageEventSink {
 public:
  explicit SharedSink(std::shared_ptr<std::vector<StorageEvent>> into) : into_(std::move(into)) {}
  void on_event(const StorageEvent& event) override { into_->push_back(event); }

 private:
  std::shared_ptr<std::vector<StorageEvent>> into_;
};

// Every fourth key gets 9000 bytes, which take three furrows; the others fit in a lone leaf. Key 1
// therefore serves as the leaf case and key 4 as the furrow case.
base::Bytes repair_value(std::uint32_t k) { return value_of(k % 4 == 0 ? 9000 : 300, k); }

// The vault is closed when this returns, so the tests can change the disks directly afterwards.
void fill_repair_vault(VaultDisks& disks) {
  auto v = Vault::format(disks.mirror(), kNow);
  ASSERT_TRUE(v) << v.error().message();
  std::vector<testing::BatchOp> batch;
  for (std::uint32_t k = 0; k < kRepairKeys; ++k) batch.push_back({key_of(k), repair_value(k)});
  ASSERT_TRUE(testing::write_batch(*v, batch, kNow));
}

struct Heard {
  std::shared_ptr<std::vector<StorageEvent>> events = std::make_shared<std::vector<StorageEvent>>();
  std::vector<StorageEvent> repairs() const {
    std::vector<StorageEvent> out;
    for (const StorageEvent& e : *events) {
      if (e.kind == StorageEvent::Kind::Repaired) out.push_back(e);
    }
    return out;
  }
};

VaultResult<Vault> open_heard(VaultDisks& disks, Heard& heard, OpenMode mode) {
  Mirror m = disks.mirror();
  // The sink has to be in place before the mirror is handed to the open, or the events of the open
  // itself would be lost.
  m.set_sink(std::make_unique<SharedSink>(heard.events));
  auto opened = open_existing(std::move(m), nullptr, mode);
  if (!opened) return std::unexpected(opened.error());
  // An open can succeed without yielding a Vault. That becomes an error here, so callers have one
  // result to check.
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
  return std::move(std::get<Vault>(*opened));
}

void settle_all(Vault& v) {
  // The bound turns settling that makes no progress into a test failure instead of a hang.
  for (int i = 0; i < 10000; ++i) {
    auto step = v.settle(3, kNow + 1);
    ASSERT_TRUE(step) << step.error().message();
    if (step->done) return;
  }
  FAIL() << "settling never ended";
}

// A block zeroed on the primary is written again from the mirror file by the
// open (or by the index read a deferred open leaves), and the open tells it
// in one event counting it by kind; the next open has nothing to tell.
TEST(RepairCounts, AnOpenTellsWhatItMendedOnceByKind) {
  struct Case {
    const char* what;
    RepairCounts expected;
  };
  RepairCounts leaf;
  leaf.leaves = 1;
  RepairCounts node;
  node.nodes = 1;
  RepairCounts furrow;
  furrow.furrows = 1;
  const Case cases[] = {{"a lone leaf", leaf}, {"the root node", node}, {"a furrow", furrow}};
  for (const Case& c : cases) {
    for (OpenMode mode : {OpenMode::ordinary, OpenMode::deferred}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(mode == OpenMode::deferred ? "deferred" : "eager");
      // Fresh disks for each case and mode, so a repair made in one round cannot hide damage in
      // the next.
      VaultDisks disks(kRepairStart + kRepairTract);
      fill_repair_vault(disks);
      std::optional<std::uint64_t> pos;
      // The expected counts also choose the block to damage: whichever kind is set to one is
      // looked up and zeroed.
      if (c.expected.leaves) {
        pos = testing::find_record(disks, disks.primary, kRepairStart, kRepairTract,
                                   [](const DecodedRecord& r) {
                                     auto* lone = std::get_if<LoneLeaf>(&r);
                                     return lone && lone->key == key_of(1);
                                   });
      } else if (c.expected.furrows) {
        pos = testing::find_record(disks, disks.primary, kRepairStart, kRepairTract,
                                   [](const DecodedRecord& r) {
                                     auto* f = std::get_if<FurrowLeaf>(&r);
                                     return f && f->key == key_of(4) && f->index == 1;
                                   });
      } else {
        // The root's position comes from the index of a vault opened for this alone, which is
        // closed again before the block is zeroed.
        auto v = testing::reopen(disks);
        ASSERT_TRUE(v);
        pos = core_of(*v).index().root.at;
      }
      ASSERT_TRUE(pos);
      // Kept to check later that the repair restores the block byte for byte.
      const Block whole = disks.block_on(disks.primary, kRepairStart + *pos);
      disks.put_block(disks.primary, kRepairStart + *pos, Block{});

      Heard heard;
      {
        auto v = open_heard(disks, heard, mode);
        ASSERT_TRUE(v) << v.error().message();
        if (mode == OpenMode::deferred) {
          EXPECT_TRUE(heard.repairs().empty());  // told once the index is read
          settle_all(*v);
        }
        ASSERT_EQ(heard.repairs().size(), 1u);
        EXPECT_EQ(heard.repairs()[0], StorageEvent::repaired(VaultFile::primary, c.expected));
        // Reading every key also shows that the open left no damage behind: a further repair would
        // add a second event at close.
        for (std::uint32_t k = 0; k < kRepairKeys; ++k) {
          EXPECT_EQ(*v->lookup(key_of(k)), repair_value(k)) << k;
        }
      }
      EXPECT_EQ(heard.repairs().size(), 1u);  // closing had nothing left to tell
      EXPECT_EQ(disks.block_on(disks.primary, kRepairStart + *pos), whole);

      Heard again;
      {
        auto v = open_heard(disks, again, mode);
        ASSERT_TRUE(v) << v.error().message();
        if (mode == OpenMode::deferred) settle_all(*v);
      }
      EXPECT_TRUE(again.repairs().empty());
    }
  }
}

// Repairs that reads make after the open are told once, when the vault is
// closed, however many there were.
TEST(RepairCounts, ReadsAfterTheOpenAreToldOnceAtClose) {
  VaultDisks disks(kRepairStart + kRepairTract);
  fill_repair_vault(disks);
  Heard heard;
  std::uint64_t zeroed = 0;
  {
    auto v = open_heard(disks, heard, OpenMode::ordinary);
    ASSERT_TRUE(v) << v.error().message();
    ASSERT_TRUE(heard.repairs().empty());
    // Keys 1, 5, 9 and so on up to 21 are never multiples of four, so all six have lone leaves.
    // They are zeroed after the open has read the index, which leaves the lookups below to find
    // the damage.
    for (std::uint32_t k = 1; k < kRepairKeys; k += 4) {
      auto pos = testing::find_record(disks, disks.primary, kRepairStart, kRepairTract,
                                      [k](const DecodedRecord& r) {
                                        auto* lone = std::get_if<LoneLeaf>(&r);
                                        return lone && lone->key == key_of(k);
                                      });
      ASSERT_TRUE(pos);
      disks.put_block(disks.primary, kRepairStart + *pos, Block{});
      ++zeroed;
    }
    for (std::uint32_t k = 0; k < kRepairKeys; ++k) {
      EXPECT_EQ(*v->lookup(key_of(k)), repair_value(k)) << k;
    }
    EXPECT_TRUE(heard.repairs().empty());
    // The mirror has counted the repairs already, although no event has been sent.
    EXPECT_EQ(core_of(*v).mirror().repairs(VaultFile::primary).leaves, zeroed);
  }
  ASSERT_EQ(heard.repairs().size(), 1u);
  EXPECT_EQ(heard.repairs()[0].repairs.leaves, zeroed);
  // The total equals the leaves, so no node or furrow was counted along with them.
  EXPECT_EQ(heard.repairs()[0].repairs.total(), zeroed);
}

}  // namespace
}  // namespace belmistrad
