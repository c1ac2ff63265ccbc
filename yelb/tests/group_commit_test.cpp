// Writers whose requests reach the storage thread together share one commit:
// one spine, one sync of each file. Power fails during that commit's syncs
// (both at once, or after either file finished) and each disk keeps any part
// of what it had not synced: reopened by the program's opener, the files hold
// every writer's changes or none of them, and all of them whenever a writer
// heard its write committed.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "base/testing/sandbox.hpp"
#include "belmistrad/memory_block_file.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/testing/vault_files.hpp"
#include "yelb/vault_open.hpp"

namespace yelb {
namespace {

using belmistrad::MemoryDisk;
using testing::key_of;
using testing::value_of;

using GroupValues = std::map<std::uint32_t, base::Bytes>;

// Committed before the group.
const GroupValues kGroupBefore = {{1, value_of(1, 300)}, {2, value_of(2, 40)}, {3, value_of(3, 9000)}};

// Four writers: three single puts (one of a value that spans furrows) and a
// batch that rewrites, deletes and adds.
std::vector<std::vector<VaultWrite>> group_writers() {
  return {
      {{key_of(10), value_of(10, 120)}},
      {{key_of(11), value_of(11, 15000)}},
      {{key_of(12), value_of(12, 60)}},
      {{key_of(1), value_of(101, 310)}, {key_of(2), std::nullopt}, {key_of(13), value_of(13, 80)}},
  };
}

GroupValues group_after() {
  GroupValues after = kGroupBefore;
  for (const auto& writer : group_writers()) {
    for (const VaultWrite& w : writer) {
      for (std::uint32_t n = 0; n < 16; ++n) {
        if (key_of(n) != w.key) continue;
        if (w.value) {
          after[n] = *w.value;
        } else {
          after.erase(n);
        }
      }
    }
  }
  return after;
}

class GroupCommitTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    paths_.primary_dir = root() / "config";
    paths_.mirror_dir = root() / "data";
    paths_.primary_file = paths_.primary_dir / "vault.qxd";
    paths_.mirror_file = paths_.mirror_dir / "vault.qxd";
    paths_.secret_file = paths_.primary_dir / "vault.secret";
    paths_.token = "vault";
  }

  std::expected<OpenedVault, YelbError> open() {
    return open_vault_engine(paths_, [this](const std::filesystem::path& file) {
      auto disk = file == paths_.primary_file ? primary : mirror;
      return belmistrad::BlockDevice::open(std::make_unique<belmistrad::MemoryBlockFile>(disk));
    });
  }

  // Queues every writer's request before the storage thread looks, then
  // serves them as it does (on this thread) until the mailbox closes; gives
  // whether each writer heard its write committed.
  static std::vector<bool> serve_together(belmistrad::Vault vault,
                                          const std::vector<std::vector<VaultWrite>>& writers) {
    auto [tx, rx] = base::channel<VaultRequest>();
    std::vector<base::OneShotReceiver<WriteReply>> replies;
    for (const auto& writes : writers) {
      auto [reply, heard] = base::oneshot<WriteReply>();
      replies.push_back(std::move(heard));
      if (writes.size() == 1 && writes[0].value) {
        (void)tx.send(PutRequest{writes[0].key, *writes[0].value, std::move(reply)});
      } else {
        (void)tx.send(BatchRequest{writes, std::move(reply)});
      }
    }
    { auto closed = std::move(tx); }
    vault_thread_main(engine_pass_vault(std::move(vault)), std::move(rx));
    std::vector<bool> heard;
    for (auto& r : replies) {
      auto got = r.recv();
      heard.push_back(got && got->has_value());
    }
    return heard;
  }

  static GroupValues values_in(belmistrad::Vault& v) {
    GroupValues seen;
    for (std::uint32_t n = 0; n < 16; ++n) {
      auto got = v.lookup(key_of(n));
      EXPECT_TRUE(got) << n << ": " << got.error().message();
      if (got && *got) seen[n] = std::move(**got);
    }
    return seen;
  }

  // A vault on both disks holding kGroupBefore, closed.
  void commit_before() {
    auto v = open();
    ASSERT_TRUE(v) << v.error().text;
    std::vector<VaultWrite> writes;
    for (const auto& [n, value] : kGroupBefore) writes.push_back({key_of(n), value});
    const auto heard = serve_together(std::move(v->vault), {writes});
    ASSERT_EQ(heard, std::vector<bool>{true});
  }

  std::shared_ptr<MemoryDisk> primary = MemoryDisk::with_blocks(1024);
  std::shared_ptr<MemoryDisk> mirror = MemoryDisk::with_blocks(1024);

 private:
  VaultPaths paths_;
};

TEST_F(GroupCommitTest, WritersThatArriveTogetherShareOneSpineAndOneSyncOfEachFile) {
  commit_before();
  auto v = open();
  ASSERT_TRUE(v) << v.error().text;
  const std::uint64_t gen = *v->vault.shape().head_gen;
  const std::uint64_t p0 = primary->sync_calls, m0 = mirror->sync_calls;
  const auto heard = serve_together(std::move(v->vault), group_writers());
  EXPECT_EQ(heard, std::vector<bool>(group_writers().size(), true));
  EXPECT_EQ(primary->sync_calls - p0, 1u);
  EXPECT_EQ(mirror->sync_calls - m0, 1u);
  auto again = open();
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*again->vault.shape().head_gen, gen + 1);
  EXPECT_EQ(values_in(again->vault), group_after());
}

TEST_F(GroupCommitTest, APowerLossDuringTheGroupsSyncsLeavesAllOfItOrNone) {
  // What a disk kept of each block it had not synced, given the first of
  // them: the commit's spine, whose band lies before the tract.
  struct Kept {
    const char* what;
    std::function<std::size_t(std::uint64_t block, std::uint64_t spine)> bytes;
  };
  constexpr std::size_t kWhole = belmistrad::kBlockSize;
  const Kept kepts[] = {
      {"nothing", [](std::uint64_t, std::uint64_t) { return std::size_t{0}; }},
      {"the spine alone",
       [=](std::uint64_t b, std::uint64_t spine) { return b == spine ? kWhole : 0; }},
      {"the spine and every other block",
       [=](std::uint64_t b, std::uint64_t spine) { return b == spine || b % 2 ? kWhole : 0; }},
      {"the spine and torn blocks",
       [=](std::uint64_t b, std::uint64_t spine) { return b == spine ? kWhole : 100; }},
      {"everything", [=](std::uint64_t, std::uint64_t) { return kWhole; }},
  };
  struct Cut {
    const char* what;
    bool primary_synced;
    bool mirror_synced;
  };
  const Cut cuts[] = {{"both syncs cut", false, false},
                      {"the primary synced, the mirror file cut", true, false},
                      {"the mirror file synced, the primary cut", false, true}};
  const GroupValues after = group_after();
  for (const Cut& cut : cuts) {
    for (const Kept& on_primary : kepts) {
      for (const Kept& on_mirror : kepts) {
        SCOPED_TRACE(std::string(cut.what) + "; primary kept " + on_primary.what +
                     "; mirror file kept " + on_mirror.what);
        primary = MemoryDisk::with_blocks(1024);
        mirror = MemoryDisk::with_blocks(1024);
        commit_before();
        auto v = open();
        ASSERT_TRUE(v) << v.error().text;
        primary->start_tracking_durable();
        mirror->start_tracking_durable();
        if (!cut.primary_synced) primary->cut_at_sync = primary->sync_calls;
        if (!cut.mirror_synced) mirror->cut_at_sync = mirror->sync_calls;
        const auto heard = serve_together(std::move(v->vault), group_writers());
        const bool any_heard = std::find(heard.begin(), heard.end(), true) != heard.end();
        auto survive = [](const std::shared_ptr<MemoryDisk>& disk, const Kept& kept) {
          const std::uint64_t spine = disk->unsynced.empty() ? 0 : *disk->unsynced.begin();
          return disk->survivor([&](std::uint64_t b) { return kept.bytes(b, spine); });
        };
        primary = survive(primary, on_primary);
        mirror = survive(mirror, on_mirror);
        auto reopened = open();
        ASSERT_TRUE(reopened) << reopened.error().text;
        const GroupValues seen = values_in(reopened->vault);
        if (any_heard || cut.primary_synced || cut.mirror_synced) {
          EXPECT_EQ(seen, after);
        } else {
          EXPECT_TRUE(seen == kGroupBefore || seen == after) << seen.size() << " values";
        }
        // Nothing counted lost when a file kept the group, never more than the
        // six values it wrote when it is gone.
        EXPECT_LE(reopened->values_lost, seen == after ? 0u : 6u);
        // The vault goes on from what it found.
        const auto more = serve_together(std::move(reopened->vault), {{{key_of(14), value_of(14, 50)}}});
        EXPECT_EQ(more, std::vector<bool>{true});
      }
    }
  }
}

}  // namespace
}  // namespace yelb
