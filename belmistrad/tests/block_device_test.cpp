/*
 * Tests BlockDevice over an in-memory disk that counts calls and injects faults, then that disk's
 * own model of a cut, and last PosixBlockFile on real files. The device and the test share one
 * disk object, so a test can set a fault, make a device call and compare the result with the
 * disk's counters. This pins how often the device writes, reads and syncs, not only what it
 * returns. Where contents matter, a separate MemoryPair view often reads them, so that looking
 * does not go through the device under test.
 */
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

#include "base/testing/sandbox.hpp"
#include "belmistrad/block_device.hpp"
#include "fixtures.hpp"

namespace belmistrad {
namespace {

using testing::memory_device;
using testing::pattern_block;

TEST(BlockDevice, ShortReadsAreJoinedAndAMissingTailIsAnIoError) {
  auto disk = MemoryDisk::with_blocks(4);
  auto device = memory_device(disk);
  Block b = pattern_block(3);
  std::copy(b.begin(), b.end(), disk->data.begin() + 2 * kBlockSize);
  // The disk now hands out at most 100 bytes a read, so the device has to loop until the block is
  // full.
  disk->read_chunk = 100;
  auto got = device->read_block(2);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, b);
  // At 100 bytes a read, a block of 4096 bytes takes 41 calls.
  EXPECT_GT(disk->reads, 40u);

  // Ten bytes of block 2 remain. The device still counts four blocks, so the read passes the
  // bounds check and fails only when the file ends early.
  disk->data.resize(2 * kBlockSize + 10);  // the file lost its tail behind the device's back
  auto cut = device->read_block(2);
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().message(), "I/O: failed to fill whole buffer");
}

TEST(BlockDevice, BoundsAreCheckedAtTheDeviceLength) {
  auto disk = MemoryDisk::with_blocks(4);
  auto device = memory_device(disk);
  Block scratch;
  // Four blocks are numbered 0 to 3, so 4 is the first number outside.
  auto r = device->read_block(4);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), VaultError::out_of_bounds(4));
  EXPECT_EQ(r.error().message(), "block 4 out of device bounds");
  EXPECT_EQ(device->write_verified(4, pattern_block(1), scratch).error(),
            VaultError::out_of_bounds(4));
  // The refused write must be stopped before it reaches the disk.
  EXPECT_EQ(disk->writes, 0u);
}

TEST(BlockDevice, VerifiedWriteRewritesOnceThenGivesUp) {
  struct Case {
    std::uint32_t garbled_reads;
    bool ok;
    std::uint64_t writes;
  };
  // One altered read-back is cured by the second write. Two altered read-backs use up both
  // attempts, so the call fails after two writes and does not try a third.
  for (Case c : {Case{0, true, 1}, Case{1, true, 2}, Case{2, false, 2}}) {
    auto disk = MemoryDisk::with_blocks(8);
    auto device = memory_device(disk);
    if (c.garbled_reads) disk->garble_reads[5] = c.garbled_reads;
    Block scratch;
    auto r = device->write_verified(5, pattern_block(9), scratch);
    EXPECT_EQ(r.has_value(), c.ok) << c.garbled_reads;
    if (!c.ok) {
      EXPECT_EQ(r.error(), VaultError::write_verification(5));
      EXPECT_EQ(r.error().message(), "write verification failed at block 5");
    }
    EXPECT_EQ(disk->writes, c.writes);
    // Each attempt carries its own sync, so a rewrite costs one more.
    EXPECT_EQ(disk->syncs, c.writes);
  }
}

TEST(BlockDevice, BatchSyncsOnceAndStopsAtTheFirstBadEntry) {
  auto disk = MemoryDisk::with_blocks(8);
  auto device = memory_device(disk);
  Block a = pattern_block(1), b = pattern_block(2), c = pattern_block(3);
  std::vector<BatchEntry> ok{{1, &a}, {2, &b}, {3, &c}};
  // Only the first read-back of block 2 is altered, so the batch recovers by rewriting that one
  // block.
  disk->garble_reads[2] = 1;
  ASSERT_TRUE(device->write_batch(ok));
  EXPECT_EQ(disk->syncs, 2u);  // the batch's sync and the rewrite's
  // Three entries and the one rewrite make four writes.
  EXPECT_EQ(disk->writes, 4u);

  // Block 8 is the first outside the device. Block 7 is valid but stands after it, which shows
  // that entries are taken in the order given and not by block number.
  std::vector<BatchEntry> bad{{6, &a}, {8, &b}, {7, &c}};
  auto r = device->write_batch(bad);
  EXPECT_EQ(r.error(), VaultError::out_of_bounds(8));
  testing::MemoryPair view(1);
  EXPECT_EQ(view.block_on(disk, 6), a);  // entries before the bad one stay written
  // Still zeros: the batch ended before it came to this entry.
  EXPECT_EQ(view.block_on(disk, 7), Block{});

  EXPECT_TRUE(device->write_batch({}));  // an empty batch still syncs
  // Two syncs come from the first batch and one from the empty batch; the refused batch added
  // none.
  EXPECT_EQ(disk->syncs, 3u);

  disk->fail_write_blocks = {2};
  EXPECT_EQ(device->write_batch(ok).error().message(), "I/O: injected write failure");
}

TEST(BlockDevice, UnsyncedBatchVerifiesWithoutSyncingAndTheNextSyncCoversIt) {
  struct Case {
    bool one_run;                 // consecutive blocks, consecutive in memory
    std::uint32_t garbled_reads;  // read-backs of block 2 returned altered
    bool ok;
    std::uint64_t writes;
    std::uint64_t reads;
  };
  // Three blocks in one run cost one write and one read-back, and a bad read-back repeats both,
  // giving 2 and 2. Apart, they cost three of each, and a bad block 2 repeats only itself, giving
  // 4 and 4.
  for (Case c : {Case{true, 0, true, 1, 1}, Case{true, 1, true, 2, 2}, Case{true, 2, false, 2, 2},
                 Case{false, 0, true, 3, 3}, Case{false, 1, true, 4, 4}}) {
    auto disk = MemoryDisk::with_blocks(8);
    disk->start_tracking_durable();
    auto device = memory_device(disk);
    // A vector keeps the blocks side by side in memory, which the one-run cases need besides
    // consecutive block numbers.
    const std::vector<Block> blocks{pattern_block(1), pattern_block(2), pattern_block(3)};
    std::vector<BatchEntry> entries{{1, &blocks[0]}, {2, &blocks[1]}, {3, &blocks[2]}};
    // Descending order breaks the run, as no entry goes on where the one before it ends.
    if (!c.one_run) entries = {{3, &blocks[2]}, {2, &blocks[1]}, {1, &blocks[0]}};
    if (c.garbled_reads) disk->garble_reads[2] = c.garbled_reads;
    EXPECT_FALSE(device->has_unsynced());
    auto r = device->write_batch_unsynced(entries);
    EXPECT_EQ(r.has_value(), c.ok) << c.garbled_reads;
    if (!c.ok) {
      EXPECT_EQ(r.error(), VaultError::write_verification(2));
    }
    EXPECT_EQ(disk->writes, c.writes);
    EXPECT_EQ(disk->reads, c.reads);
    EXPECT_EQ(disk->sync_calls, 0u);
    // This holds for the failed case too: its bytes went to the file even though they did not
    // verify.
    EXPECT_TRUE(device->has_unsynced());
    EXPECT_EQ(disk->unsynced, (std::set<std::uint64_t>{1, 2, 3}));
    testing::MemoryPair view(1);
    // When the batch failed, the contents are not checked.
    for (std::uint64_t b = 1; b <= 3 && c.ok; ++b) EXPECT_EQ(view.block_on(disk, b), blocks[b - 1]);

    ASSERT_TRUE(device->sync_written());
    EXPECT_EQ(disk->syncs, 1u);
    EXPECT_FALSE(device->has_unsynced());
    ASSERT_TRUE(device->sync_written());  // nothing written since
    // The count stays at one because a sync with nothing new to cover does not reach the disk.
    EXPECT_EQ(disk->sync_calls, 1u);
  }
  // A run stops at the device's end: what lies before it is written.
  auto disk = MemoryDisk::with_blocks(4);
  auto device = memory_device(disk);
  const std::vector<Block> blocks{pattern_block(1), pattern_block(2)};
  // The two entries would form one run, but the device ends after block 3, so only the first half
  // may go out.
  std::vector<BatchEntry> over{{3, &blocks[0]}, {4, &blocks[1]}};
  EXPECT_EQ(device->write_batch_unsynced(over).error(), VaultError::out_of_bounds(4));
  testing::MemoryPair view(1);
  EXPECT_EQ(view.block_on(disk, 3), blocks[0]);
}

// Staged blocks stay off the file until something needs them there: a read
// that touches them, a batch written at once that goes on where they end (one
// write pass, then one read-back pass), or a sync. A read elsewhere leaves them.
TEST(BlockDevice, StagedBlocksReachTheFileInOneRunWhenNeeded) {
  auto disk = MemoryDisk::with_blocks(16);
  disk->journaling = true;
  auto device = memory_device(disk);
  std::vector<Block> blocks;
  for (std::uint32_t i = 0; i < 6; ++i) blocks.push_back(pattern_block(i + 1));
  // The entry lives only for this call, but the block it points to belongs to the vector, which is
  // already full and no longer moves its elements.
  auto stage = [&](std::uint64_t n, const Block& b) {
    const BatchEntry e{n, &b};
    return device->stage_batch(std::span<const BatchEntry>(&e, 1));
  };
  // Hands over the journal and empties it, so each comparison sees only the calls made since the
  // one before.
  auto calls = [&] {
    std::vector<std::pair<MemoryDisk::Call, std::uint64_t>> out;
    for (const auto& e : disk->journal) out.emplace_back(e.call, e.block);
    disk->journal.clear();
    return out;
  };
  using C = MemoryDisk::Call;
  testing::MemoryPair view(1);

  ASSERT_TRUE(stage(4, blocks[0]));
  ASSERT_TRUE(stage(5, blocks[1]));
  EXPECT_TRUE(device->has_unsynced());
  ASSERT_TRUE(device->read_block(9));
  // Block 9 lies outside the staged run, so no write shows up here.
  EXPECT_EQ(calls(), (decltype(calls()){{C::read, 9}}));
  auto got = device->read_block(5);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, blocks[1]);
  // The run goes out as one write at block 4 and is read back there before the read that was asked
  // for, of block 5, takes place.
  EXPECT_EQ(calls(), (decltype(calls()){{C::write, 4}, {C::read, 4}, {C::read, 5}}));

  ASSERT_TRUE(stage(6, blocks[2]));
  const BatchEntry next{7, &blocks[3]};
  ASSERT_TRUE(device->write_batch_unsynced(std::span<const BatchEntry>(&next, 1)));
  // Block 6 was only staged and block 7 was written at once, yet both writes come before both
  // read-backs.
  EXPECT_EQ(calls(), (decltype(calls()){{C::write, 6}, {C::write, 7}, {C::read, 6}, {C::read, 7}}));

  // A block that does not go on where the run ends sends the run out first.
  ASSERT_TRUE(stage(8, blocks[4]));
  ASSERT_TRUE(stage(2, blocks[5]));
  // Block 2 itself is missing here: it starts a new run that is still staged.
  EXPECT_EQ(calls(), (decltype(calls()){{C::write, 8}, {C::read, 8}}));
  ASSERT_TRUE(device->sync_written());
  // The sync first writes and verifies what is staged, since otherwise it would not cover block 2.
  EXPECT_EQ(calls(), (decltype(calls()){{C::write, 2}, {C::read, 2}, {C::sync, 0}}));
  EXPECT_FALSE(device->has_unsynced());
  for (std::uint64_t b : {4, 5, 6, 7, 8}) EXPECT_EQ(view.block_on(disk, b), blocks[b - 4]) << b;
  EXPECT_EQ(view.block_on(disk, 2), blocks[5]);
}

// A staged run whose write fails, or whose read-back differs twice, is dropped
// and reported as a sync failure: what was written since the last sync is in doubt.
TEST(BlockDevice, AStagedRunThatFailsIsDroppedAsASyncFailure) {
  // The first pass fails the write itself, the second fails the verification.
  for (bool garble : {false, true}) {
    auto disk = MemoryDisk::with_blocks(8);
    auto device = memory_device(disk);
    const Block a = pattern_block(1);
    const BatchEntry e{3, &a};
    ASSERT_TRUE(device->stage_batch(std::span<const BatchEntry>(&e, 1)));
    if (garble) {
      // Two altered read-backs are needed, as a single one would be repaired by the rewrite.
      disk->garble_reads[3] = 2;
    } else {
      disk->fail_writes_from = 0;
    }
    auto r = device->sync_written();
    ASSERT_FALSE(r);
    if (garble) {
      EXPECT_EQ(r.error(), VaultError::write_verification(3));
    }
    // A run that could not be written and verified keeps the disk from being synced at all.
    EXPECT_EQ(disk->syncs, 0u);
    EXPECT_TRUE(device->take_sync_failure());
    // Writes work again from here, so the fault cannot be what stops a later write.
    disk->fail_writes_from.reset();
    ASSERT_TRUE(device->sync_written());
    const std::uint64_t writes = disk->writes;
    ASSERT_TRUE(device->sync_written());
    EXPECT_EQ(disk->writes, writes);  // the run is not written again
  }
}

TEST(BlockDevice, AFailedSyncIsRememberedUntilTaken) {
  auto disk = MemoryDisk::with_blocks(8);
  auto device = memory_device(disk);
  Block a = pattern_block(1);
  std::vector<BatchEntry> entries{{1, &a}};
  ASSERT_TRUE(device->write_batch_unsynced(entries));
  // The first sync to reach the disk fails.
  disk->fail_sync_at = 0;
  EXPECT_EQ(device->sync_written().error().message(), "I/O: injected sync failure");
  // The failed sync must not clear this mark, or the retry would find nothing to do.
  EXPECT_TRUE(device->has_unsynced());
  ASSERT_TRUE(device->sync_written());  // a retry may succeed...
  EXPECT_TRUE(device->take_sync_failure());  // ...but the failure stays known
  // Taking the failure clears it, so it is reported once.
  EXPECT_FALSE(device->take_sync_failure());
}

TEST(BlockDevice, ExtendOnlyGrows) {
  auto disk = MemoryDisk::with_blocks(8);
  auto device = memory_device(disk);
  // Asking for fewer blocks than there are succeeds and changes nothing; the file is neither cut
  // nor synced.
  ASSERT_TRUE(device->extend(4));
  EXPECT_EQ(device->length_blocks(), 8u);
  EXPECT_EQ(disk->data.size(), 8 * kBlockSize);
  EXPECT_EQ(disk->syncs, 0u);
  ASSERT_TRUE(device->extend(12));
  EXPECT_EQ(device->length_blocks(), 12u);
  EXPECT_EQ(disk->data.size(), 12 * kBlockSize);
  EXPECT_EQ(disk->syncs, 1u);
  disk->fail_set_length = true;
  EXPECT_EQ(device->extend(20).error().kind, VaultErrorKind::Io);
  // The length may grow only after the file has, or the bounds check would admit blocks 12 to 19,
  // which do not exist.
  EXPECT_EQ(device->length_blocks(), 12u);
}

TEST(MemoryDisk, CutAfterTheNthWriteTearsTheNextAndKeepsOnlySyncedData) {
  auto disk = MemoryDisk::with_blocks(4);
  disk->start_tracking_durable();
  // Two writes go through whole; the third leaves only its first 100 bytes and cuts the disk.
  disk->cut_after_writes = 2;
  disk->torn_bytes = 100;
  auto device = memory_device(disk);
  Block scratch;
  ASSERT_TRUE(device->write_verified(0, pattern_block(1), scratch));
  Block b = pattern_block(2);
  // This file works on the same disk but bypasses the device, which makes a write without the sync
  // that write_verified adds.
  MemoryBlockFile file(disk);
  ASSERT_TRUE(file.write_at(kBlockSize, b));  // second write, not synced
  auto torn = device->write_verified(2, pattern_block(3), scratch);
  ASSERT_FALSE(torn);
  EXPECT_TRUE(disk->cut);
  // After the cut the disk takes neither writes nor syncs.
  EXPECT_FALSE(device->write_verified(3, pattern_block(4), scratch));
  EXPECT_FALSE(file.sync());

  testing::MemoryPair view(1);
  EXPECT_EQ(view.block_on(disk, 0), pattern_block(1));
  Block third = view.block_on(disk, 2);
  // The torn block holds 100 new bytes and then the zeros that were there before.
  EXPECT_TRUE(std::equal(third.begin(), third.begin() + 100, pattern_block(3).begin()));
  EXPECT_TRUE(std::all_of(third.begin() + 100, third.end(), [](auto x) { return x == 0; }));
  // Only the first block reached stable storage before the cut.
  ASSERT_EQ(disk->durable.size(), 4 * kBlockSize);
  EXPECT_TRUE(std::equal(disk->durable.begin(), disk->durable.begin() + kBlockSize,
                         pattern_block(1).begin()));
  // Block 1 was written whole but never synced, so it is missing here just like the torn block 2.
  EXPECT_TRUE(std::all_of(disk->durable.begin() + kBlockSize, disk->durable.end(),
                          [](auto x) { return x == 0; }));

  // What a reopen after the cut sees: a working disk with the synced bytes.
  auto after = memory_device(disk->survivor());
  EXPECT_EQ(*after->read_block(0), pattern_block(1));
  EXPECT_EQ(*after->read_block(1), Block{});
  // The survivor does not inherit the cut, so it can be written to.
  EXPECT_TRUE(after->write_verified(3, pattern_block(4), scratch));
}

class PosixBlockFileTest : public base::testing::SandboxTest {};

TEST_F(PosixBlockFileTest, CreatesPrivateFilesAndMovesWholeBlocks) {
  auto path = root() / "tmp" / "vault.qxd";
  // Without permission to create, a missing file is an error that carries the system's own
  // message.
  auto missing = PosixBlockFile::open(path, PosixBlockFile::Create::no);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("os error"), std::string::npos);

  auto file = PosixBlockFile::open(path, PosixBlockFile::Create::if_missing);
  ASSERT_TRUE(file) << file.error();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask keeps the permission bits only: the owner may read and write, nobody else has access.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto device = BlockDevice::open(std::move(*file));
  ASSERT_TRUE(device);
  EXPECT_EQ((*device)->length_blocks(), 0u);
  ASSERT_TRUE((*device)->extend(6));
  Block scratch;
  ASSERT_TRUE((*device)->write_verified(5, pattern_block(7), scratch));
  Block a = pattern_block(1);
  std::vector<BatchEntry> batch{{0, &a}};
  ASSERT_TRUE((*device)->write_batch(batch));
  // The reset acts on the owning pointer inside the result and destroys the device, so the file is
  // opened anew below and the length has to come from the file.
  device->reset();

  auto again = BlockDevice::open(*PosixBlockFile::open(path, PosixBlockFile::Create::no));
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)->length_blocks(), 6u);
  EXPECT_EQ(*(*again)->read_block(5), pattern_block(7));
  EXPECT_EQ(*(*again)->read_block(0), pattern_block(1));
  // Block 3 was never written and reads as zeros.
  EXPECT_EQ(*(*again)->read_block(3), Block{});
}

// A file grown for the vault has its new blocks allocated at once (written
// as zeros), so that a later write there and its data sync change no file
// system records; cutting it back keeps what lies before the cut.
TEST_F(PosixBlockFileTest, GrowthIsAllocatedAndReadsAsZeros) {
  auto path = root() / "tmp" / "grown.qxd";
  auto file = PosixBlockFile::open(path, PosixBlockFile::Create::if_missing);
  ASSERT_TRUE(file) << file.error();
  const Block kept = pattern_block(3);
  ASSERT_TRUE((*file)->set_length(kBlockSize));
  // Written before the growth, so the test can tell whether growing disturbs old contents.
  ASSERT_EQ((*file)->write_at(0, kept), kBlockSize);
  constexpr std::uint64_t kGrown = 600 * kBlockSize;
  ASSERT_TRUE((*file)->set_length(kGrown));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), kGrown);
  // st_blocks counts units of 512 bytes; a sparse file would have the full st_size but fewer of
  // these.
  EXPECT_GE(static_cast<std::uint64_t>(st.st_blocks) * 512, kGrown) << "the growth is sparse";
  Block got;
  // The old block, the first new one, one in the middle and the last.
  for (std::uint64_t b : {0, 1, 300, 599}) {
    ASSERT_EQ((*file)->read_at(b * kBlockSize, got), kBlockSize);
    EXPECT_EQ(got, b == 0 ? kept : Block{}) << b;
  }
  // The cut falls behind block 1, so block 0 has to come through unchanged.
  ASSERT_TRUE((*file)->set_length(2 * kBlockSize));
  EXPECT_EQ(*(*file)->length(), 2 * kBlockSize);
  ASSERT_EQ((*file)->read_at(0, got), kBlockSize);
  EXPECT_EQ(got, kept);
}

}  // namespace
}  // namespace belmistrad
