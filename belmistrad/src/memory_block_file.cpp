/*
 * Keeps a block file's bytes in a shared MemoryDisk vector and fails, shortens or alters calls as
 * the disk's settings ask. Reads, writes and syncs are counted and journaled before a fault is
 * considered, so failed calls take a number too. Writes change data at once; with track_durable
 * their blocks also wait in unsynced until a successful sync copies them to durable. The survivor
 * methods then build the disk a power loss would leave from those two images.
 */
#include "belmistrad/memory_block_file.hpp"

#include <algorithm>
#include <cstring>

#include "belmistrad/error.hpp"

namespace belmistrad {

std::shared_ptr<MemoryDisk> MemoryDisk::with_blocks(std::uint64_t blocks) {
  auto disk = std::make_shared<MemoryDisk>();
  disk->data.assign(blocks * kBlockSize, 0);
  return disk;
}

std::shared_ptr<MemoryDisk> MemoryDisk::survivor() const {
  auto disk = std::make_shared<MemoryDisk>();
  // Without tracking there is no record of what was synced, so every landed write survives.
  disk->data = track_durable ? durable : data;
  return disk;
}

// Starts from the synced image and lays the first kept_bytes(b) bytes of each unsynced block over
// it. A result of 0 keeps the old block, kBlockSize or more takes the new one, and anything
// between leaves a torn block.
std::shared_ptr<MemoryDisk> MemoryDisk::survivor(
    const std::function<std::size_t(std::uint64_t block)>& kept_bytes) const {
  auto disk = survivor();
  for (std::uint64_t b : unsynced) {
    const std::uint64_t at = b * kBlockSize;
    // A block past the end of either image is left out, so the survivor never grows beyond its
    // synced length. The check also keeps the subtraction for room from wrapping.
    if (at >= disk->data.size() || at >= data.size()) continue;
    const std::uint64_t room = std::min(disk->data.size(), data.size()) - at;
    const std::uint64_t n = std::min<std::uint64_t>({kept_bytes(b), kBlockSize, room});
    std::memcpy(disk->data.data() + at, data.data() + at, n);
  }
  return disk;
}

std::expected<std::size_t, FileError> MemoryBlockFile::read_at(std::uint64_t offset,
                                                               std::span<std::uint8_t> out) {
  MemoryDisk& d = *disk_;
  ++d.reads;
  if (d.journaling) d.journal.push_back({MemoryDisk::Call::read, offset / kBlockSize});
  if (d.fail_reads) return std::unexpected(FileError("injected read failure"));
  // Reading at or past the end is a success of 0 bytes, and returning here keeps the size
  // subtraction below from wrapping.
  if (offset >= d.data.size()) return 0;
  std::size_t n = std::min<std::uint64_t>(out.size(), d.data.size() - offset);
  if (d.read_chunk != 0) n = std::min(n, d.read_chunk);
  std::memcpy(out.data(), d.data.data() + offset, n);
  // An altered read-back flips the first byte it returns of a planned block.
  for (auto it = d.garble_reads.begin(); it != d.garble_reads.end(); ++it) {
    std::uint64_t start = it->first * kBlockSize;
    // A block is altered only when its first byte is among the n bytes returned; a read starting
    // in the middle of it leaves its count untouched.
    if (it->second == 0 || start < offset || start >= offset + n) continue;
    out[start - offset] ^= 0xA5;
    // The erase invalidates the iterator, so the loop has to end right after it.
    if (--it->second == 0) d.garble_reads.erase(it);
    break;
  }
  return n;
}

std::expected<std::size_t, FileError> MemoryBlockFile::write_at(std::uint64_t offset,
                                                                base::ByteView data) {
  MemoryDisk& d = *disk_;
  // Numbers start at 0: with cut_after_writes at 3, writes 0 to 2 pass and write 3 is the one cut.
  std::uint64_t number = d.writes++;
  if (d.journaling) d.journal.push_back({MemoryDisk::Call::write, offset / kBlockSize});
  if (d.cut) return std::unexpected(FileError("device cut"));
  std::size_t land = data.size();
  bool cutting = d.cut_after_writes && number >= *d.cut_after_writes;
  if (cutting) {
    d.cut = true;
    // The cutting write still lands its first torn_bytes bytes, though the caller gets an error.
    land = std::min(land, d.torn_bytes);
  } else {
    if ((d.fail_writes_from && number >= *d.fail_writes_from) || d.fail_write_at == number) {
      return std::unexpected(FileError("injected write failure"));
    }
    std::uint64_t first = offset / kBlockSize;
    // Counting an empty write as one byte keeps the end from falling before the offset.
    std::uint64_t last = (offset + std::max<std::size_t>(data.size(), 1) - 1) / kBlockSize;
    for (std::uint64_t b = first; b <= last; ++b) {
      if (d.fail_write_blocks.contains(b)) {
        return std::unexpected(FileError("injected write failure"));
      }
    }
  }
  if (land > 0) {
    if (d.data.size() < offset + land) d.data.resize(offset + land, 0);
    std::memcpy(d.data.data() + offset, data.data(), land);
    if (d.track_durable) {
      for (std::uint64_t b = offset / kBlockSize; b <= (offset + land - 1) / kBlockSize; ++b) {
        d.unsynced.insert(b);
      }
    }
  }
  if (cutting) return std::unexpected(FileError("device cut"));
  return land;
}

std::expected<void, FileError> MemoryBlockFile::sync() {
  MemoryDisk& d = *disk_;
  const std::uint64_t number = d.sync_calls++;
  if (d.journaling) d.journal.push_back({MemoryDisk::Call::sync, 0});
  // The cut comes before any copying, so writes since the last good sync stay out of durable.
  if (d.cut_at_sync == number) d.cut = true;
  if (d.cut) return std::unexpected(FileError("device cut"));
  if (d.fail_sync || d.fail_sync_at == number) {
    return std::unexpected(FileError("injected sync failure"));
  }
  ++d.syncs;
  if (d.track_durable) {
    // Only what changed since the last sync is copied.
    d.durable.resize(d.data.size(), 0);
    for (std::uint64_t b : d.unsynced) {
      const std::uint64_t at = b * kBlockSize;
      if (at >= d.data.size()) continue;
      const std::uint64_t n = std::min<std::uint64_t>(kBlockSize, d.data.size() - at);
      std::memcpy(d.durable.data() + at, d.data.data() + at, n);
    }
    // Reached only on success; after a failed sync the blocks stay listed for the next one.
    d.unsynced.clear();
  }
  return {};
}

std::expected<void, FileError> MemoryBlockFile::set_length(std::uint64_t bytes) {
  MemoryDisk& d = *disk_;
  if (d.cut) return std::unexpected(FileError("device cut"));
  if (d.fail_set_length) return std::unexpected(FileError("injected resize failure"));
  d.data.resize(bytes, 0);
  return {};
}

std::expected<std::uint64_t, FileError> MemoryBlockFile::length() {
  return static_cast<std::uint64_t>(disk_->data.size());
}

}  // namespace belmistrad
