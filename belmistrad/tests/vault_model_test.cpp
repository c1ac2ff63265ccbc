// A seeded randomized run of the vault against a std::map, on a small tract that
// forces reaps, rescues and growth, with clean reopens, crashes that cut every
// write after a random one or strike during a sync (the disk having written
// back any part of what was not synced), and single failed writes or syncs.
// After every reopen the vault must hold exactly a state that was committed:
// the one before the batch that was running, or the one after it, never a
// part of it. Half the reopens read the index later, in steps of a random
// budget between the rounds (or all at once when a reap needs it).
//
// QORVAT_SOAK_SEEDS sets how many seeds run (make soak raises it).

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "base/format.hpp"
#include "vault_harness.hpp"

namespace belmistrad {
namespace {

using testing::key_of;
using testing::open_like_opener;
using testing::OpenReport;
using testing::value_of;
using testing::VaultDisks;

constexpr std::uint32_t kKeys = 64;
using Model = std::map<std::uint32_t, base::Bytes>;

struct Op {
  std::uint32_t key = 0;
  std::optional<base::Bytes> value;  // none: delete
};

class ModelRun {
 public:
  // `one_sync`: commits send their spine out with their blocks (one sync of
  // each file) after every open.
  ModelRun(std::uint64_t seed, bool one_sync) : rng_(seed), disks_(1), one_sync_(one_sync) {
    tract_ = 300 + rng_() % 701;
    banded_ = rng_() % 4 == 0;
    if (banded_) {
      testing::format_banded(disks_, 2, 1, tract_, now_);
    } else {
      disks_.primary->data.assign((256 + tract_) * kBlockSize, 0);
      disks_.secondary->data.assign((256 + tract_) * kBlockSize, 0);
    }
    track();
    auto v = open_like_opener(disks_, now_);
    if (!v) fail("first open: " + v.error().message());
    vault_.emplace(std::move(*v));
    vault_->set_one_sync_commits(one_sync_);
  }

  // Returns an empty text when the round kept every promise, else what broke.
  std::string round() {
    now_ += 1 + rng_() % 3;
    switch (rng_() % 20) {
      case 0:
        return reopen({committed_}, false);
      case 1:
        return crash();
      case 2:
        return single_fault(true);
      case 3:
        return single_fault(false);
      case 4: {
        if (rng_() % 2) {
          auto r = vault_->reap_step(now_);
          if (!r) return "reap step: " + r.error().message();
          return {};
        }
        // A long reap of up to a whole lap, in one commit.
        auto r = vault_->reap(1 + rng_() % tract_, now_);
        if (!r) return "reap: " + r.error().message();
        return {};
      }
      case 5: {
        auto r = vault_->rescue(now_);
        if (!r) return "rescue: " + r.error().message();
        return {};
      }
      case 6: {
        auto r = vault_->settle(1 + rng_() % 64, now_);
        if (!r) return "settle: " + r.error().message();
        if (r->found && (r->found->values_lost != 0 || !r->found->dangling.empty() ||
                         !r->found->stale.empty())) {
          return "settling a reopen found values lost";
        }
        return {};
      }
      default: {
        auto batch = make_batch();
        auto r = apply(batch);
        if (!r) return "batch: " + r.error().message();
        committed_ = after(batch, batch.size());
        return {};
      }
    }
  }

  std::string failure;
  std::uint64_t tract_ = 0;
  bool banded_ = false;

 private:
  void fail(std::string text) {
    if (failure.empty()) failure = std::move(text);
  }
  void track() {
    disks_.primary->start_tracking_durable();
    disks_.secondary->start_tracking_durable();
  }

  base::Bytes make_value() {
    switch (rng_() % 10) {
      case 0:
        return value_of(3000 + rng_() % 927, static_cast<std::uint32_t>(rng_()));
      case 1:
      case 2:
        return value_of(3928 + rng_() % 12000, static_cast<std::uint32_t>(rng_()));
      default:
        return value_of(rng_() % 400, static_cast<std::uint32_t>(rng_()));
    }
  }

  // Mostly a few writes; now and then a batch long enough to meet the fence or
  // a full tract half way, where room must be made before it goes on.
  std::vector<Op> make_batch() {
    std::vector<Op> batch(rng_() % 4 == 0 ? 10 + rng_() % 40 : 1 + rng_() % 10);
    for (Op& op : batch) {
      op.key = static_cast<std::uint32_t>(rng_() % kKeys);
      if (rng_() % 5 != 0) op.value = make_value();
    }
    return batch;
  }

  // The committed state after the first `n` entries of a batch.
  Model after(const std::vector<Op>& batch, std::size_t n) const {
    Model m = committed_;
    for (std::size_t i = 0; i < n; ++i) {
      if (batch[i].value) {
        m[batch[i].key] = *batch[i].value;
      } else {
        m.erase(batch[i].key);
      }
    }
    return m;
  }

  VaultResult<void> apply(const std::vector<Op>& batch) {
    std::vector<testing::BatchOp> ops;
    for (const Op& op : batch) ops.push_back({key_of(op.key), op.value});
    return testing::write_batch(*vault_, ops, now_);
  }

  // Reopens from the disks and checks that the vault holds one of `allowed`.
  std::string reopen(const std::vector<Model>& allowed, bool survivors) {
    vault_.reset();
    // Fault-free disks holding what the power loss kept: the synced contents
    // and, of each block written since, all, nothing or a torn part (or
    // everything written).
    auto fate = [&](std::uint64_t) -> std::size_t {
      switch (rng_() % 3) {
        case 0: return 0;
        case 1: return kBlockSize;
        default: return rng_() % kBlockSize;
      }
    };
    for (auto* d : {&disks_.primary, &disks_.secondary}) {
      if (survivors) {
        *d = (*d)->survivor(fate);
      } else {
        auto fresh = std::make_shared<MemoryDisk>();
        fresh->data = std::move((*d)->data);
        *d = fresh;
      }
    }
    track();
    OpenReport report;
    const OpenMode mode = rng_() % 2 ? OpenMode::deferred : OpenMode::ordinary;
    auto v = open_like_opener(disks_, now_, &report, mode);
    if (!v) return "reopen: " + v.error().message();
    if (report.formatted) return "reopen formatted a vault";
    vault_.emplace(std::move(*v));
    vault_->set_one_sync_commits(one_sync_);
    Model seen;
    for (std::uint32_t k = 0; k < kKeys; ++k) {
      auto value = vault_->lookup(key_of(k));
      if (!value) return base::format("lookup of key {} after reopen: {}", k, value.error().message());
      if (*value) seen[k] = std::move(**value);
    }
    for (const Model& m : allowed) {
      if (m == seen) {
        committed_ = m;
        return {};
      }
    }
    return base::format("reopened state ({} keys) is none of the {} committed candidates ({} keys "
                        "last committed); repaired: {}, dangling: {}",
                        seen.size(), allowed.size(), committed_.size(), report.repaired,
                        report.repair.dangling.size());
  }

  // A batch is durable whole or not at all.
  std::vector<Model> before_or_after(const std::vector<Op>& batch) const {
    return {committed_, after(batch, batch.size())};
  }

  // Cuts one or both disks after a random number of further writes, or during
  // one of the next syncs, runs a batch into the cut and reopens what survived.
  std::string crash() {
    const int which = static_cast<int>(rng_() % 3);  // primary, secondary, both
    for (int side = 0; side < 2; ++side) {
      if (which != 2 && which != side) continue;
      auto& disk = side == 0 ? disks_.primary : disks_.secondary;
      if (rng_() % 3 == 0) {
        disk->cut_at_sync = disk->sync_calls + rng_() % 12;
      } else {
        disk->cut_after_writes = disk->writes + rng_() % 200;
        disk->torn_bytes = rng_() % 2 ? 0 : rng_() % kBlockSize;
      }
    }
    auto batch = make_batch();
    (void)apply(batch);
    return reopen(before_or_after(batch), rng_() % 4 != 0);
  }

  // One failed write or sync somewhere in the next batch, on one disk.
  std::string single_fault(bool write) {
    auto& disk = rng_() % 2 ? disks_.primary : disks_.secondary;
    if (write) {
      disk->fail_write_at = disk->writes + rng_() % 40;
    } else {
      disk->fail_sync_at = disk->sync_calls + rng_() % 20;
    }
    auto batch = make_batch();
    auto r = apply(batch);
    disk->fail_write_at.reset();
    disk->fail_sync_at.reset();
    if (r) {
      committed_ = after(batch, batch.size());
      return {};
    }
    // A failure ends the session: what is on the disks must be a committed state.
    return reopen(before_or_after(batch), rng_() % 2 != 0);
  }

  std::mt19937_64 rng_;
  VaultDisks disks_;
  bool one_sync_ = false;
  std::optional<Vault> vault_;
  Model committed_;
  std::int64_t now_ = 1'700'000'000;
};

std::uint64_t seeds_to_run(std::uint64_t fallback) {
  if (const char* env = std::getenv("QORVAT_SOAK_SEEDS")) {
    char* end = nullptr;
    auto n = std::strtoull(env, &end, 10);
    if (end != env && n > 0) return n;
  }
  return fallback;
}

void run_seed(std::uint64_t seed, int rounds, bool one_sync = false) {
  ModelRun run(seed, one_sync);
  ASSERT_TRUE(run.failure.empty()) << "seed " << seed << ": " << run.failure;
  for (int i = 0; i < rounds; ++i) {
    std::string broke = run.round();
    ASSERT_TRUE(broke.empty()) << "seed " << seed << " round " << i << " (tract " << run.tract_
                               << (run.banded_ ? ", banded" : ", legacy") << "): " << broke;
  }
}

TEST(VaultModel, RandomRoundsMatchTheCommittedState) {
  const std::uint64_t seeds = seeds_to_run(2);
  const std::uint64_t first = std::getenv("QORVAT_SOAK_FIRST_SEED")
                                  ? std::strtoull(std::getenv("QORVAT_SOAK_FIRST_SEED"), nullptr, 10)
                                  : 1;
  for (std::uint64_t seed = first; seed < first + seeds; ++seed) {
    run_seed(seed, 100);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// The same rounds with one sync of each file per commit: a crash during the
// two syncs, in either order or both at once, leaves a committed state too.
TEST(VaultModel, RandomRoundsWithOneSyncCommitsMatchTheCommittedState) {
  const std::uint64_t seeds = seeds_to_run(2);
  const std::uint64_t first = std::getenv("QORVAT_SOAK_FIRST_SEED")
                                  ? std::strtoull(std::getenv("QORVAT_SOAK_FIRST_SEED"), nullptr, 10)
                                  : 1;
  for (std::uint64_t seed = first; seed < first + seeds; ++seed) {
    run_seed(seed, 100, true);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace belmistrad
