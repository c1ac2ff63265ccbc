#pragma once
// A block file held in memory, with a plan of faults to inject: failing writes,
// short and failing reads, read-backs that differ from what was written, and a
// cut after the N-th write or at the N-th sync that stands for a power loss.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "belmistrad/block_file.hpp"

namespace belmistrad {

// The contents, fault plan and counters of one in-memory file. Shared between the
// file and the test, so the test can look at (or reopen) the bytes after the
// device that wrote them was dropped.
struct MemoryDisk {
  base::Bytes data;  // what reads see; its size is the file's length

  // While tracked, `durable` follows `data` at every successful sync, so a test
  // can reopen exactly what a power loss would have kept.
  bool track_durable = false;
  base::Bytes durable;
  std::set<std::uint64_t> unsynced;  // blocks written since the last sync
  void start_tracking_durable() {
    track_durable = true;
    durable = data;
    unsynced.clear();
  }

  // Faults.
  std::optional<std::uint64_t> fail_writes_from;  // write calls numbered >= this fail (from 0)
  std::optional<std::uint64_t> fail_write_at;     // only the write call of this number fails
  std::optional<std::uint64_t> fail_sync_at;      // only the sync call of this number fails
  std::set<std::uint64_t> fail_write_blocks;      // writes touching these blocks fail
  std::optional<std::uint64_t> cut_after_writes;  // the device dies after this many writes...
  std::size_t torn_bytes = 0;                     // ...the next write landing only this many bytes
  std::optional<std::uint64_t> cut_at_sync;       // the device dies during the sync call of this number
  std::size_t read_chunk = 0;                     // nonzero: reads return at most this many bytes
  bool fail_reads = false;
  bool fail_sync = false;
  bool fail_set_length = false;
  std::map<std::uint64_t, std::uint32_t> garble_reads;  // block -> reads still returned altered

  // Counters.
  std::uint64_t writes = 0;  // write calls, failed ones included
  std::uint64_t syncs = 0;       // successful syncs
  std::uint64_t sync_calls = 0;  // sync calls, failed ones included
  std::uint64_t reads = 0;
  bool cut = false;  // the cut happened: every later write, sync and resize fails

  // Optional record of every write, read and sync call, in order.
  enum class Call : std::uint8_t { write, read, sync };
  struct Event {
    Call call;
    std::uint64_t block;  // first block touched (0 for a sync)
  };
  bool journaling = false;
  std::vector<Event> journal;

  static std::shared_ptr<MemoryDisk> with_blocks(std::uint64_t blocks);
  // A fault-free disk holding what survives a power loss now: the synced
  // contents while tracked, else everything written.
  std::shared_ptr<MemoryDisk> survivor() const;
  // The same, with a disk that may have written back any of the blocks written
  // since the last sync, in any order: `kept_bytes` tells for each such block
  // how much of its newest contents reached the platter (0: none, 4096: all,
  // anything between: a torn block). Needs tracking.
  std::shared_ptr<MemoryDisk> survivor(
      const std::function<std::size_t(std::uint64_t block)>& kept_bytes) const;
};

class MemoryBlockFile final : public BlockFile {
 public:
  explicit MemoryBlockFile(std::shared_ptr<MemoryDisk> disk) : disk_(std::move(disk)) {}

  std::expected<std::size_t, FileError> read_at(std::uint64_t offset,
                                                std::span<std::uint8_t> out) override;
  std::expected<std::size_t, FileError> write_at(std::uint64_t offset,
                                                 base::ByteView data) override;
  std::expected<void, FileError> sync() override;
  std::expected<void, FileError> set_length(std::uint64_t bytes) override;
  std::expected<std::uint64_t, FileError> length() override;

  MemoryDisk& disk() { return *disk_; }

 private:
  std::shared_ptr<MemoryDisk> disk_;
};

}  // namespace belmistrad
