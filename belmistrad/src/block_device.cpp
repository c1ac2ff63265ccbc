#include "belmistrad/block_device.hpp"

namespace belmistrad {

VaultResult<void> read_exact_at(BlockFile& file, std::uint64_t offset,
                                std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    auto n = file.read_at(offset + done, out.subspan(done));
    if (!n) return std::unexpected(VaultError::io(n.error()));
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
  return std::unique_ptr<BlockDevice>(new BlockDevice(std::move(file), *bytes / kBlockSize));
}

VaultResult<Block> BlockDevice::read_block(std::uint64_t n) {
  Block out;
  auto r = read_block_into(n, out);
  if (!r) return std::unexpected(r.error());
  return out;
}

VaultResult<void> BlockDevice::read_block_into(std::uint64_t n, Block& out) {
  if (n >= length_) return std::unexpected(VaultError::out_of_bounds(n));
  return read_exact_at(*file_, n * kBlockSize, out);
}

VaultResult<void> BlockDevice::read_blocks_into(std::uint64_t n, std::span<Block> out) {
  if (n >= length_) return std::unexpected(VaultError::out_of_bounds(n));
  if (out.size() > length_ - n) return std::unexpected(VaultError::out_of_bounds(length_));
  static_assert(sizeof(Block) == kBlockSize);
  return read_exact_at(*file_, n * kBlockSize,
                       std::span<std::uint8_t>(out.data()->data(), out.size() * kBlockSize));
}

VaultResult<void> BlockDevice::write_block(std::uint64_t n, const Block& data) {
  unsynced_ = true;
  return write_all_at(*file_, n * kBlockSize, data);
}

VaultResult<void> BlockDevice::sync() {
  auto r = file_->sync();
  if (!r) {
    sync_failed_ = true;
    return std::unexpected(VaultError::io(r.error()));
  }
  unsynced_ = false;
  return {};
}

VaultResult<void> BlockDevice::sync_written() {
  if (!unsynced_) return {};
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

VaultResult<void> BlockDevice::write_checked(std::uint64_t n, const Block& data, Block& scratch) {
  if (auto r = write_block(n, data); !r) return r;
  if (auto r = sync(); !r) return r;
  if (auto r = read_exact_at(*file_, n * kBlockSize, scratch); !r) return r;
  if (scratch == data) return {};
  return rewrite_checked(n, data);
}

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
  for (std::size_t i = 0; i < entries.size();) {
    std::size_t n = run_length(entries, i);
    for (std::size_t j = 0; j < n; ++j) {
      if (entries[i + j].block >= length_) {
        n = j;
        break;
      }
    }
    if (n == 0) return std::unexpected(VaultError::out_of_bounds(entries[i].block));
    unsynced_ = true;
    if (auto r = write_all_at(*file_, entries[i].block * kBlockSize, run_bytes(entries[i], n)); !r) {
      return r;
    }
    i += n;
  }
  if (!read_back_) read_back_ = std::make_unique<Block[]>(kReadBackRun);
  for (std::size_t i = 0; i < entries.size();) {
    const std::size_t n = std::min(run_length(entries, i), kReadBackRun);
    std::span<std::uint8_t> back(read_back_[0].data(), n * kBlockSize);
    if (auto r = read_exact_at(*file_, entries[i].block * kBlockSize, back); !r) return r;
    for (std::size_t j = 0; j < n; ++j) {
      const BatchEntry& e = entries[i + j];
      if (read_back_[j] == *e.data) continue;
      if (auto r = write_block(e.block, *e.data); !r) return r;
      if (auto r = read_exact_at(*file_, e.block * kBlockSize, read_back_[j]); !r) return r;
      if (read_back_[j] != *e.data) return std::unexpected(VaultError::write_verification(e.block));
    }
    i += n;
  }
  return {};
}

VaultResult<void> BlockDevice::extend(std::uint64_t blocks) {
  if (blocks <= length_) return {};
  if (blocks > UINT64_MAX / kBlockSize) {
    return std::unexpected(VaultError::io("file length too large"));
  }
  if (auto r = file_->set_length(blocks * kBlockSize); !r) {
    return std::unexpected(VaultError::io(r.error()));
  }
  if (auto r = sync(); !r) return r;
  length_ = blocks;
  return {};
}

}  // namespace belmistrad
