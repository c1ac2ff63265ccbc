// A crash while the persist writers work: the application writes rows and
// chains into a vault on block files in memory until the disks die at a random
// write or sync, then the program starts again on what a power loss kept. Every
// row the writer answered as stored, and the chains behind every frame the gate
// released, must be there.

#include <chrono>
#include <future>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "belmistrad/memory_block_file.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/storage_thread.hpp"
#include "yelb/vault_open.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using belmistrad::MemoryDisk;

constexpr std::uint64_t kFileBlocks = 1024;
constexpr std::uint8_t kFriendship = 0xF5;

class PersistCrash : public ConversationAppTest {
 protected:
  struct Disks {
    std::shared_ptr<MemoryDisk> primary = MemoryDisk::with_blocks(kFileBlocks);
    std::shared_ptr<MemoryDisk> mirror = MemoryDisk::with_blocks(kFileBlocks);
  };

  yelb::VaultPaths paths() const {
    yelb::VaultPaths p;
    p.primary_dir = root() / "config";
    p.mirror_dir = root() / "data";
    p.primary_file = p.primary_dir / "vault.qxd";
    p.mirror_file = p.mirror_dir / "vault.shadow.qxd";
    p.secret_file = p.primary_dir / "vault.secret";
    p.token = "vault";
    return p;
  }

  // The program's vault open over the disks and a storage thread serving it;
  // `before_serving` runs between the two. `closed` is set once the thread has
  // let the disks go.
  std::shared_ptr<yelb::DeviceVault> open_disks(Disks& d, std::promise<void>& closed,
                                                const std::function<void()>& before_serving = {}) {
    const yelb::VaultPaths p = paths();
    auto opened = yelb::open_vault_engine(p, [&](const std::filesystem::path& file) {
      return belmistrad::BlockDevice::open(
          std::make_unique<belmistrad::MemoryBlockFile>(file == p.primary_file ? d.primary : d.mirror));
    });
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().text);
    if (!opened) return nullptr;
    EXPECT_EQ(opened->values_lost, 0u);
    if (before_serving) before_serving();
    auto mailbox = yelb::start_vault_thread(yelb::engine_pass_vault(std::move(opened->vault)),
                                            [&closed] { closed.set_value(); });
    EXPECT_TRUE(mailbox);
    if (!mailbox) return nullptr;
    yelb::DeviceVaultOptions options;
    options.device_id = filled(0xD1);
    return yelb::DeviceVault::create(std::move(*mailbox), options);
  }

  // Drops the application and the vault, and waits until the storage thread is gone.
  void shut(std::shared_ptr<yelb::DeviceVault>& vault, std::promise<void>& closed) {
    app.reset();
    vault.reset();
    ASSERT_EQ(closed.get_future().wait_for(60s), std::future_status::ready);
  }

  static types::FriendshipChains chains_at(std::int64_t mutated) {
    auto c = types::make_friendship_chains(filled(kFriendship), {filled(2), filled(3)}, {}, {}, {}, {}, {});
    c.mutated_osc = mutated;
    return c;
  }

  // Cuts one disk or both after a random number of further writes, or during
  // one of the next syncs.
  static void plan_cut(Disks& d, std::mt19937_64& rng) {
    const int which = static_cast<int>(rng() % 3);  // primary, mirror, both
    for (int side = 0; side < 2; ++side) {
      if (which != 2 && which != side) continue;
      MemoryDisk& disk = side == 0 ? *d.primary : *d.mirror;
      if (rng() % 3 == 0) {
        disk.cut_at_sync = disk.sync_calls + rng() % 12;
      } else {
        disk.cut_after_writes = disk.writes + rng() % 60;
        disk.torn_bytes = rng() % 2 ? 0 : rng() % belmistrad::kBlockSize;
      }
    }
  }
};

TEST_F(PersistCrash, NothingReportedWrittenIsLost) {
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937_64 rng(seed);
    Disks disks;
    std::promise<void> closed;
    auto vault = open_disks(disks, closed, [&] {
      disks.primary->start_tracking_durable();
      disks.mirror->start_tracking_durable();
      plan_cut(disks, rng);
    });
    ASSERT_TRUE(vault);
    open_app(vault);
    auto [ack_tx, ack_rx] = base::channel<network::status::AckSendRequest>();

    std::set<std::int64_t> reported;
    std::uint64_t released = 0;
    for (std::int64_t round = 1; round <= 12; ++round) {
      add_row(kFriend, 1000 + round);
      ui::post_message_persist(*app, conversation_of(kFriend), {static_cast<std::uint64_t>(1000 + round)});
      network::status::AckSendRequest ack;
      ack.orven_time = static_cast<std::uint64_t>(round);
      ui::persist_chains(*app, chains_at(round), {qorvat::app::Gated<network::status::AckSendRequest>{ack, ack_tx}});
      // Each round's writes are answered before the next begins.
      app->message_writer.stop();
      app->chains_writer.stop();
      for (const qorvat::app::PersistDone& done : app->message_writer.take_done()) {
        if (!done.error) reported.insert(done.signals.begin(), done.signals.end());
      }
      while (auto a = ack_rx.try_recv()) released = std::max(released, a->orven_time);
    }
    const bool cut = disks.primary->cut || disks.mirror->cut;
    shut(vault, closed);

    // What a power loss kept: everything synced, and of each block written
    // since, all of it, none or a torn part.
    auto fate = [&](std::uint64_t) -> std::size_t {
      switch (rng() % 3) {
        case 0: return 0;
        case 1: return belmistrad::kBlockSize;
        default: return rng() % belmistrad::kBlockSize;
      }
    };
    disks.primary = disks.primary->survivor(fate);
    disks.mirror = disks.mirror->survivor(fate);
    std::promise<void> closed_again;
    auto reopened = open_disks(disks, closed_again);
    ASSERT_TRUE(reopened);
    open_app(reopened);

    std::set<std::int64_t> loaded;
    for (const MessageRow& r : conversation_of(kFriend).rows) loaded.insert(r.timestamp);
    for (std::int64_t t : reported) EXPECT_TRUE(loaded.contains(t)) << "row " << t << " was reported stored";
    if (released > 0) {
      auto chains = groups::gc_retired_lanes_at_load(filled(kFriendship), *reopened);
      ASSERT_TRUE(chains) << "an acknowledgement left before its chains were stored";
      EXPECT_GE(chains->mutated_osc, static_cast<std::int64_t>(released));
    }
    // The run must have met the cut, or it proved nothing about a crash.
    EXPECT_TRUE(cut) << "the disks were never cut";
    shut(reopened, closed_again);
  }
}

}  // namespace
}  // namespace qorvat::testing
