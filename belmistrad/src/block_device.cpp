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

VaultResult<void> BlockDevice::write_batch_unsynced(std::span<const BatchEntry> entries) {
  for (const BatchEntry& e : entries) {
    if (e.block >= length_) return std::unexpected(VaultError::out_of_bounds(e.block));
    if (auto r = write_block(e.block, *e.data); !r) return r;
  }
  Block back;
  for (const BatchEntry& e : entries) {
    if (auto r = read_exact_at(*file_, e.block * kBlockSize, back); !r) return r;
    if (back == *e.data) continue;
    if (auto r = write_block(e.block, *e.data); !r) return r;
    if (auto r = read_exact_at(*file_, e.block * kBlockSize, back); !r) return r;
    if (back != *e.data) return std::unexpected(VaultError::write_verification(e.block));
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
