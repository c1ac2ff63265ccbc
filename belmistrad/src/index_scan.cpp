#include "index_scan.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <unordered_set>

#include "belmistrad/sealed_block.hpp"

namespace belmistrad {
namespace {

struct Pending {
  StoredPtr ptr;
  std::uint32_t depth = 0;
};

// Blocks read and judged together; their buffer is a few megabytes.
constexpr std::size_t kBatch = 512;
// Blocks one thread judges at a time: a multiple of the four a hash call takes.
constexpr std::size_t kGrain = 16;

class Scan {
 public:
  Scan(BlockDevice* device, std::uint64_t start, std::uint64_t length)
      : device_(device), start_(start), length_(length), blocks_(kBatch), records_(kBatch) {}

  bool run(const StoredPtr& root) {
    std::vector<Pending> level{{root, 0}};
    std::vector<Pending> next;
    while (!level.empty()) {
      // By position, so that neighbouring blocks come in one transfer.
      std::sort(level.begin(), level.end(),
                [](const Pending& a, const Pending& b) { return a.ptr.pos < b.ptr.pos; });
      next.clear();
      for (std::size_t at = 0; at < level.size(); at += kBatch) {
        const std::span<const Pending> batch(level.data() + at, std::min(kBatch, level.size() - at));
        if (!read(batch) || !judge(batch) || !take(batch, next)) return false;
      }
      std::swap(level, next);
    }
    return true;
  }

  WalkResult out;

 private:
  bool read(std::span<const Pending> batch) {
    if (!device_) return false;
    std::size_t i = 0;
    while (i < batch.size()) {
      std::size_t j = i + 1;
      while (j < batch.size() && batch[j].ptr.pos == batch[j - 1].ptr.pos + 1) ++j;
      const std::uint64_t pos = batch[i].ptr.pos;
      if (pos >= length_ || j - i > length_ - pos) return false;
      const std::uint64_t block = start_ + pos;
      if (block < start_ || block >= device_->length_blocks()) return false;
      if (!device_->read_blocks_into(block, std::span<Block>(blocks_).subspan(i, j - i))) return false;
      i = j;
    }
    return true;
  }

  // Seal, pointer seal and decode of every block, on several threads.
  bool judge(std::span<const Pending> batch) {
    std::atomic<bool> clean = true;
    tbb::parallel_for(std::size_t{0}, (batch.size() + kGrain - 1) / kGrain, [&](std::size_t g) {
      const std::size_t first = g * kGrain;
      const std::size_t n = std::min(kGrain, batch.size() - first);
      const Block* blocks[kGrain];
      std::optional<Seal> seals[kGrain];
      for (std::size_t k = 0; k < n; ++k) blocks[k] = &blocks_[first + k];
      seal_of_blocks(std::span<const Block* const>(blocks, n), std::span(seals, n));
      for (std::size_t k = 0; k < n; ++k) {
        // A blank block (a stale pointer) is never sealed.
        if (!seals[k] || *seals[k] != batch[first + k].ptr.seal) {
          clean = false;
          return;
        }
        auto record = decode_record(blocks_[first + k]);
        if (!record) {
          clean = false;
          return;
        }
        records_[first + k] = std::move(*record);
      }
    });
    return clean;
  }

  // What the walk does with each block, in the batch's order.
  bool take(std::span<const Pending> batch, std::vector<Pending>& next) {
    for (std::size_t k = 0; k < batch.size(); ++k) {
      const Pending& p = batch[k];
      DecodedRecord& record = records_[k];
      if (auto* node = std::get_if<HamtNode>(&record)) {
        if (!check_depth(p.depth) || !seen_nodes_.insert(p.ptr.pos).second) return false;
        out.reachable.push_back(p.ptr);
        for (const ChildSlot& child : node->children) {
          if (child.is_stored()) next.push_back({child.pointer(), p.depth + 1});
        }
      } else if (auto* extent = std::get_if<ExtentLeaf>(&record)) {
        auto positions = extent_positions(extent->runs, extent->size, length_);
        if (!positions) return false;
        out.reachable.push_back(p.ptr);
        out.furrow_positions.insert(out.furrow_positions.end(), positions->begin(), positions->end());
      } else if (auto* direct = std::get_if<DirectLeaf>(&record)) {
        out.reachable.push_back(p.ptr);
        out.furrow_positions.insert(out.furrow_positions.end(), direct->positions.begin(),
                                    direct->positions.end());
      } else {
        // A lone leaf, or a furrow in an index position (the open walk keeps it live).
        out.reachable.push_back(p.ptr);
      }
      record = DecodedRecord{};
    }
    return true;
  }

  BlockDevice* device_;
  std::uint64_t start_;
  std::uint64_t length_;
  std::vector<Block> blocks_;
  std::vector<DecodedRecord> records_;
  std::unordered_set<std::uint64_t> seen_nodes_;
};

}  // namespace

std::optional<WalkResult> scan_clean_index(BlockDevice* device, std::uint64_t tract_start,
                                           std::uint64_t tract_length, const StoredPtr& root) {
  Scan scan(device, tract_start, tract_length);
  if (!scan.run(root)) return std::nullopt;
  return std::move(scan.out);
}

}  // namespace belmistrad
