#pragma once
// Shared test helpers: in-memory device pairs with fault plans and a sink that
// remembers what it heard.

#include <memory>
#include <vector>

#include "belmistrad/memory_block_file.hpp"
#include "belmistrad/mirror.hpp"

namespace belmistrad::testing {

class RecordingSink final : public StorageEventSink {
 public:
  void on_event(const StorageEvent& event) override { events.push_back(event); }
  std::vector<StorageEvent> events;
};

inline std::unique_ptr<BlockDevice> memory_device(const std::shared_ptr<MemoryDisk>& disk) {
  auto device = BlockDevice::open(std::make_unique<MemoryBlockFile>(disk));
  return std::move(*device);
}

// A mirror over two in-memory disks of `blocks` blocks each (either may be left out).
struct MemoryPair {
  explicit MemoryPair(std::uint64_t blocks, bool with_primary = true, bool with_secondary = true)
      : primary(MemoryDisk::with_blocks(blocks)),
        secondary(MemoryDisk::with_blocks(blocks)),
        mirror(with_primary ? memory_device(primary) : nullptr,
               with_secondary ? memory_device(secondary) : nullptr) {
    auto owned = std::make_unique<RecordingSink>();
    sink = owned.get();
    mirror.set_sink(std::move(owned));
  }

  Block block_on(const std::shared_ptr<MemoryDisk>& disk, std::uint64_t n) const {
    Block b;
    std::copy_n(disk->data.begin() + static_cast<std::ptrdiff_t>(n * kBlockSize), kBlockSize,
                b.begin());
    return b;
  }

  std::shared_ptr<MemoryDisk> primary;
  std::shared_ptr<MemoryDisk> secondary;
  Mirror mirror;
  RecordingSink* sink = nullptr;
};

// A block whose bytes all derive from `seed`.
inline Block pattern_block(std::uint32_t seed) {
  Block b;
  for (std::size_t i = 0; i < b.size(); ++i) {
    b[i] = static_cast<std::uint8_t>((seed * 131u + i * 7u + (i >> 8)) & 0xFF);
  }
  return b;
}

}  // namespace belmistrad::testing
