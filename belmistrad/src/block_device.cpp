/*
 * Turns a byte-addressed file that may transfer less than asked into a device of whole blocks
 * whose writes are compared with what reads back. Verified writes go write, sync, read, compare,
 * with one more attempt when the bytes differ; the unsynced batch paths compare at once and leave
 * durability to a later sync. Consecutive blocks can also wait in memory as one staged run, which
 * has to reach the file before an overlapping read, another write, a sync or a resize. Blocks
 * written since the last sync are remembered, so that a failed sync or a failed staged write can
 * list them as in doubt.
 */
#include "belmistrad/block_device.hpp"

#include <algorithm>

namespace belmistrad {

VaultResult<void> read_exact_at(BlockFile& file, std::uint64_t offset,
                                std::span<std::uint8_t> out) {
  // Short transfers are resumed: if a file gives 1000 bytes at most, a 4096-byte request takes
  // five calls, the last for 96 bytes. An empty range succeeds without touching the file.
  std::size_t done = 0;
  while (done < out.size()) {
    auto n = file.read_at(offset + done, out.subspan(done));
    if (!n) return std::unexpected(VaultError::io(n.error()));
    // Zero bytes before the range is full counts as an error; going on would repeat the same call
    // forever.
    if (*n == 0) return std::unexpected(VaultError::io("failed to fill whole buffer"));
    done += *n;
  }
  return {};
}

VaultResult<void> write_all_at(BlockFile& file, std::uint64_t offset, base::ByteView data) {
  std::size_t done = 0;
  while (done < data.size()) {
    auto n = file.write_at(offset + done, data.subspan(done));
    if (!n) return std::unexpected(VaultError::io(n.error()));
    if (*n == 0) return std::unexpected(VaultError::io("failed to write whole buffer"));
    done += *n;
  }
  return {};
}

VaultResult<std::unique_ptr<BlockDevice>> BlockDevice::open(std::unique_ptr<BlockFile> file) {
  auto bytes = file->length();
  if (!bytes) return std::unexpected(VaultError::io(bytes.error()));
  // The division drops a partial block at the end: 10000 bytes give 2 blocks of 4096, and the
  // remaining 1808 bytes cannot be addressed.
  return std::unique_ptr<BlockDevice>(new BlockDevice(std::move(file), *bytes / kBlockSize));
}

void BlockDevice::will_read(std::uint64_t first, std::uint64_t count) {
  if (first >= length_) return;
  // Clamps the hint to the device: with length 10, first 8 and count 5, blocks 8 and 9 are
  // announced. The check above keeps the subtraction from wrapping.
  count = std::min(count, length_ - first);
  if (count != 0) file_->will_read(first * kBlockSize, count * kBlockSize);
}

VaultResult<Block> BlockDevice::read_block(std::uint64_t n) {
  Block out;
  auto r = read_block_into(n, out);
  if (!r) return std::unexpected(r.error());
  return out;
}

VaultResult<void> BlockDevice::read_block_into(std::uint64_t n, Block& out) {
  if (n >= length_) return std::unexpected(VaultError::out_of_bounds(n));
  // The file does not have the staged bytes yet, so an overlapping read must put them there first.
  // A read can therefore return the error of an earlier staged write.
  if (touches_staged(n, 1)) {
    if (auto r = write_staged(); !r) return r;
  }
  return read_exact_at(*file_, n * kBlockSize, out);
}

VaultResult<void> BlockDevice::read_blocks_into(std::uint64_t n, std::span<Block> out) {
  if (n >= length_) return std::unexpected(VaultError::out_of_bounds(n));
  // Compared by subtraction so that n + size cannot overflow. With length 10, n 8 and 3 blocks, 3
  // > 2 fails and block 10, the first one past the end, is reported.
  if (out.size() > length_ - n) return std::unexpected(VaultError::out_of_bounds(length_));
  static_assert(sizeof(Block) == kBlockSize);
  if (touches_staged(n, out.size())) {
    if (auto r = write_staged(); !r) return r;
  }
  return read_exact_at(*file_, n * kBlockSize,
                       std::span<std::uint8_t>(out.data()->data(), out.size() * kBlockSize));
}

// Does not check n against the length; write_verified and write_batch do so before they get here.
// Staged blocks go out first, which keeps writes in the order they were handed in.
VaultResult<void> BlockDevice::write_block(std::uint64_t n, const Block& data) {
  if (auto r = write_staged(); !r) return r;
  // Noted before the write is tried, since a failed write may still have changed part of the
  // block.
  unsynced_ = true;
  written_.push_back(n);
  if (tracking_) tracked_.push_back(n);
  return write_all_at(*file_, n * kBlockSize, data);
}

VaultResult<void> BlockDevice::sync() {
  if (auto w = write_staged(); !w) return w;
  auto r = file_->sync();
  if (!r) {
    sync_failed_ = true;
    // After a failed sync it is unknown which of these blocks are durable, and a later successful
    // sync would not settle it, so they move to the in-doubt list. unsynced_ stays set.
    in_doubt_.insert(in_doubt_.end(), written_.begin(), written_.end());
    written_.clear();
    return std::unexpected(VaultError::io(r.error()));
  }
  unsynced_ = false;
  written_.clear();
  return {};
}

VaultResult<void> BlockDevice::sync_written() {
  if (!has_unsynced()) return {};
  return sync();
}

// The second attempt of a verified write, after a read-back differed.
VaultResult<void> BlockDevice::rewrite_checked(std::uint64_t n, const Block& data) {
  if (auto r = write_block(n, data); !r) return r;
  if (auto r = sync(); !r) return r;
  auto back = read_block(n);
  if (!back) return std::unexpected(back.error());
  if (*back != data) return std::unexpected(VaultError::write_verification(n));
  return {};
}

VaultResult<void> BlockDevice::write_verified(std::uint64_t n, const Block& data,
                                              Block& scratch) {
  if (n >= length_) return std::unexpected(VaultError::out_of_bounds(n));
  return write_checked(n, data, scratch);
}

// `scratch` must not be the same object as `data`, or the read would overwrite what it is compared
// with. Reading the file directly is enough here, because write_block has already emptied the
// staged run.
VaultResult<void> BlockDevice::write_checked(std::uint64_t n, const Block& data, Block& scratch) {
  if (auto r = write_block(n, data); !r) return r;
  if (auto r = sync(); !r) return r;
  if (auto r = read_exact_at(*file_, n * kBlockSize, scratch); !r) return r;
  if (scratch == data) return {};
  return rewrite_checked(n, data);
}

// One sync covers the whole batch, and only then is each block read back. A block that differs
// goes through write_checked, with a sync of its own.
VaultResult<void> BlockDevice::write_batch(std::span<const BatchEntry> entries) {
  for (const BatchEntry& e : entries) {
    if (e.block >= length_) return std::unexpected(VaultError::out_of_bounds(e.block));
    if (auto r = write_block(e.block, *e.data); !r) return r;
  }
  if (auto r = sync(); !r) return r;
  Block back;
  for (const BatchEntry& e : entries) {
    if (e.block >= length_) return std::unexpected(VaultError::out_of_bounds(e.block));
    if (auto r = read_exact_at(*file_, e.block * kBlockSize, back); !r) return r;
    if (back == *e.data) continue;
    if (auto r = write_checked(e.block, *e.data, back); !r) return r;
  }
  return {};
}

namespace {

// Blocks read back with one call.
constexpr std::size_t kReadBackRun = 64;

// How many entries from `i` on name consecutive blocks whose bytes also lie
// one after the other in memory, so that one transfer moves them all.
std::size_t run_length(std::span<const BatchEntry> entries, std::size_t i) {
  // Both the block numbers and the addresses must be adjacent: entries for blocks 5, 6, 7 whose
  // data for 7 lies elsewhere give a run of 2, then a run of 1.
  std::size_t n = 1;
  while (i + n < entries.size() && entries[i + n].block == entries[i].block + n &&
         entries[i + n].data == entries[i].data + n) {
    ++n;
  }
  return n;
}

base::ByteView run_bytes(const BatchEntry& first, std::size_t n) {
  return {first.data->data(), n * kBlockSize};
}

}  // namespace

VaultResult<void> BlockDevice::write_batch_unsynced(std::span<const BatchEntry> entries) {
  if (staged_.empty()) return write_run(entries);
  // Blocks that go on where the staged run ends join it in one write and one
  // read-back; any others are written after the run.
  bool follows = true;
  for (std::size_t i = 0; i < entries.size() && follows; ++i) {
    // With 3 blocks staged at 100, the entries must be 103, 104 and so on. An empty batch also
    // counts as following and just writes the staged run out.
    follows = entries[i].block == staged_at_ + staged_.size() + i;
  }
  if (!follows) {
    if (auto r = write_staged(); !r) return r;
    return write_run(entries);
  }
  return write_staged_and(entries);
}

namespace {

// Blocks one staged run holds at most (1 MiB).
constexpr std::size_t kStagedRun = 256;

}  // namespace

// Success may mean only that the blocks were copied into memory, so the caller's buffers are free
// again, but a write error can surface in a later call.
VaultResult<void> BlockDevice::stage_batch(std::span<const BatchEntry> entries) {
  if (entries.empty()) return {};
  // Checking the last block alone is enough, since the loop below requires ascending consecutive
  // numbers. Anything that is not such a run goes to write_batch_unsynced, which also reports
  // blocks out of bounds.
  bool run = entries.size() <= kStagedRun && entries.back().block < length_;
  for (std::size_t i = 1; i < entries.size() && run; ++i) {
    run = entries[i].block == entries[0].block + i;
  }
  if (!run) return write_batch_unsynced(entries);
  // A gap or a full run starts a new one: with 250 blocks staged, 10 more would make 260, over
  // 256, so the 250 are written first.
  if (!staged_.empty() && (entries[0].block != staged_at_ + staged_.size() ||
                           staged_.size() + entries.size() > kStagedRun)) {
    if (auto r = write_staged(); !r) return r;
  }
  if (staged_.empty()) {
    staged_.reserve(kStagedRun);
    staged_at_ = entries[0].block;
  }
  for (const BatchEntry& e : entries) staged_.push_back(*e.data);
  return {};
}

VaultResult<void> BlockDevice::write_staged() {
  if (staged_.empty()) return {};
  return write_staged_and({});
}

VaultResult<void> BlockDevice::write_staged_and(std::span<const BatchEntry> more) {
  std::vector<BatchEntry> all;
  all.reserve(staged_.size() + more.size());
  for (std::size_t i = 0; i < staged_.size(); ++i) all.push_back({staged_at_ + i, &staged_[i]});
  all.insert(all.end(), more.begin(), more.end());
  // The entries point into staged_, so it may be cleared only after this returns. write_run uses
  // the file directly; going through read_block or write_block would come back here while staged_
  // is still filled.
  auto r = write_run(all);
  staged_.clear();
  if (!r) {
    // The staged run is dropped even on failure and not tried again, and the error may reach a
    // caller that staged nothing. The flag and the in-doubt list keep the loss on record for
    // whoever handles it.
    sync_failed_ = true;
    for (const BatchEntry& e : all) in_doubt_.push_back(e.block);
  }
  return r;
}

// Unlike write_batch_unsynced, this does not read the entries back.
VaultResult<void> BlockDevice::write_copy_unsynced(std::span<const BatchEntry> entries) {
  if (auto r = write_staged(); !r) return r;
  return write_entries(entries);
}

VaultResult<void> BlockDevice::write_run(std::span<const BatchEntry> entries) {
  if (auto r = write_entries(entries); !r) return r;
  return read_back(entries);
}

VaultResult<void> BlockDevice::write_entries(std::span<const BatchEntry> entries) {
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t n = run_length(entries, i);
    for (std::size_t j = 0; j < n; ++j) {
      // Cuts the run at the end of the device: with length 10 and a run of 8 to 11, blocks 8 and 9
      // are written, and the next pass finds n == 0 and reports block 10.
      if (entries[i + j].block >= length_) {
        n = j;
        break;
      }
    }
    if (n == 0) return std::unexpected(VaultError::out_of_bounds(entries[i].block));
    unsynced_ = true;
    for (std::size_t j = 0; j < n; ++j) written_.push_back(entries[i + j].block);
    if (tracking_) {
      for (std::size_t j = 0; j < n; ++j) tracked_.push_back(entries[i + j].block);
    }
    if (auto r = write_all_at(*file_, entries[i].block * kBlockSize, run_bytes(entries[i], n)); !r) {
      return r;
    }
    i += n;
  }
  return {};
}

VaultResult<void> BlockDevice::read_back(std::span<const BatchEntry> entries) {
  if (!read_back_) read_back_ = std::make_unique<Block[]>(kReadBackRun);
  for (std::size_t i = 0; i < entries.size();) {
    // The buffer holds 64 blocks, so a run of 200 is read back as 64, 64, 64 and 8.
    const std::size_t n = std::min(run_length(entries, i), kReadBackRun);
    std::span<std::uint8_t> back(read_back_[0].data(), n * kBlockSize);
    if (auto r = read_exact_at(*file_, entries[i].block * kBlockSize, back); !r) return r;
    for (std::size_t j = 0; j < n; ++j) {
      const BatchEntry& e = entries[i + j];
      if (read_back_[j] == *e.data) continue;
      // The rewrite needs a sync again. The block is already in written_ from write_entries, so it
      // is not added twice. It gets one further attempt before the write counts as failed.
      unsynced_ = true;
      if (auto r = write_all_at(*file_, e.block * kBlockSize, *e.data); !r) return r;
      if (auto r = read_exact_at(*file_, e.block * kBlockSize, read_back_[j]); !r) return r;
      if (read_back_[j] != *e.data) return std::unexpected(VaultError::write_verification(e.block));
    }
    i += n;
  }
  return {};
}

VaultResult<void> BlockDevice::extend(std::uint64_t blocks) {
  if (blocks <= length_) return {};
  if (auto r = write_staged(); !r) return r;
  // Guards the multiplication below, which would otherwise wrap to a small length.
  if (blocks > UINT64_MAX / kBlockSize) {
    return std::unexpected(VaultError::io("file length too large"));
  }
  if (auto r = file_->set_length(blocks * kBlockSize); !r) {
    return std::unexpected(VaultError::io(r.error()));
  }
  // Calls sync() rather than sync_written(), because a resize alone does not set unsynced_.
  // length_ rises only after it succeeds, so after a failure the new blocks stay out of bounds.
  if (auto r = sync(); !r) return r;
  length_ = blocks;
  return {};
}

}  // namespace belmistrad
