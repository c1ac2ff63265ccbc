// A batch written through the storage thread's write phase on real files is
// durable whole or not at all, whenever the process stops.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "yelb/testing/vault_files.hpp"

namespace yelb {
namespace {

using testing::key_of;
using testing::value_of;

// Ends the process at once (as a kill would) the first time the head
// generation moves while a put runs: whatever that commit made durable is
// all the files will hold of the batch.
class StopWhenAPutCommits final : public PassVault {
 public:
  explicit StopWhenAPutCommits(std::unique_ptr<PassVault> inner) : inner_(std::move(inner)) {}
  bool armed = false;

  VaultResult<belmistrad::PutOutcome> put(const EntryKey& key, base::ByteView value,
                                          std::int64_t now) override {
    const std::uint64_t gen = inner_->stats().gen;
    auto r = inner_->put(key, value, now);
    if (armed && inner_->stats().gen != gen) ::_exit(3);
    return r;
  }
  VaultResult<std::optional<base::Bytes>> lookup(const EntryKey& k) override {
    return inner_->lookup(k);
  }
  VaultResult<bool> value_matches(const EntryKey& k, base::ByteView v) override {
    return inner_->value_matches(k, v);
  }
  VaultResult<bool> remove(const EntryKey& k) override { return inner_->remove(k); }
  VaultResult<void> commit(std::int64_t now) override { return inner_->commit(now); }
  VaultResult<void> grow(std::uint64_t n, std::int64_t now) override { return inner_->grow(n, now); }
  VaultResult<void> rescue(std::int64_t now) override { return inner_->rescue(now); }
  // Once armed, room for a tenth of the batch only: its puts run out of room
  // and make it themselves.
  VaultResult<void> reserve(std::uint64_t blocks, std::int64_t now) override {
    return inner_->reserve(armed ? blocks / 10 : blocks, now);
  }
  VaultResult<void> reap_pending(std::uint64_t positions, std::uint64_t keep) override {
    return inner_->reap_pending(positions, keep);
  }
  VaultResult<void> discard_pending() override { return inner_->discard_pending(); }
  bool has_head() override { return inner_->has_head(); }
  bool degraded() override { return inner_->degraded(); }
  VaultStats stats() override { return inner_->stats(); }

 private:
  std::unique_ptr<PassVault> inner_;
};

class VaultBatchTest : public testing::VaultFilesTest {};

constexpr std::uint32_t kFilled = 600;  // keys 0.., written three times in passes of 300
constexpr std::uint32_t kBatch = 1500;  // keys kFilled.. in one batch: more than the room left

// Overwritten values leave dead space, reaped after the passes, so the fence
// lags behind the reap cursor when the batch comes and meets it half way; the
// process stops when a put makes room with a commit. Reopened, the vault holds
// all of the batch or none of it.
TEST_F(VaultBatchTest, ABatchIsWholeOrAbsentWhenTheProcessStopsInsideAPut) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto v = open();
    if (!v) ::_exit(1);
    StopWhenAPutCommits vault(std::move(v->vault));
    for (std::uint32_t round : {2, 1, 0}) {
      for (std::uint32_t at = 0; at < kFilled; at += 300) {
        std::vector<VaultWrite> writes;
        for (std::uint32_t i = at; i < at + 300; ++i) {
          writes.push_back({key_of(i), value_of(i + round * 7777, 200)});
        }
        if (!run_write_phase(vault, writes, base::system_clock())) ::_exit(1);
      }
    }
    vault.armed = true;
    std::vector<VaultWrite> batch;
    for (std::uint32_t i = kFilled; i < kFilled + kBatch; ++i) {
      batch.push_back({key_of(i), value_of(i, 200)});
    }
    ::_exit(run_write_phase(vault, batch, base::system_clock()) ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 1) << "the child could not write the vault";
  ASSERT_EQ(WEXITSTATUS(status), 3) << "no put of the batch made room with a commit";

  auto v = open();
  ASSERT_TRUE(v);
  EXPECT_EQ(v->values_lost, 0u);
  std::uint32_t filled = 0, batched = 0;
  for (std::uint32_t i = 0; i < kFilled + kBatch; ++i) {
    auto got = v->vault->lookup(key_of(i));
    ASSERT_TRUE(got) << i;
    if (!*got) continue;
    EXPECT_EQ(**got, value_of(i, 200)) << i;
    (i < kFilled ? filled : batched) += 1;
  }
  EXPECT_EQ(filled, kFilled);
  EXPECT_TRUE(batched == 0 || batched == kBatch) << batched << " of the batch's " << kBatch;
}

}  // namespace
}  // namespace yelb
