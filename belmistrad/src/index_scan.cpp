#include "index_scan.hpp"

#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "belmistrad/sealed_block.hpp"

namespace belmistrad {
namespace {

struct Pending {
  StoredPtr ptr;
  std::uint32_t depth = 0;
  // A furrow's value: its key, and the furrow's index in it.
  Key owner{};
  std::uint64_t index = 0;
};

// Blocks read and judged together; their buffer is a few megabytes.
constexpr std::size_t kBatch = 512;
constexpr std::size_t kBufferBlocks = 1024;
// Blocks between two wanted ones that are read along rather than split the read.
constexpr std::uint64_t kGap = 8;
// Blocks one thread judges at a time: a multiple of the four a hash call takes.
constexpr std::size_t kGrain = 16;

class Scan {
 public:
  Scan(BlockDevice* device, std::uint64_t start, std::uint64_t length)
      : device_(device), start_(start), length_(length),
        // The spans one read takes are disjoint and inside the tract, so a small
        // tract never needs the whole buffer. Left unfilled: every block is read
        // before it is looked at, and pages no read reaches are never touched.
        capacity_(static_cast<std::size_t>(std::min<std::uint64_t>(kBufferBlocks, length))),
        buffer_(new Block[capacity_]), blocks_(kBatch),
        records_(kBatch) {}

  bool run(const StoredPtr& root) {
    std::vector<Pending> level{{root, 0}};
    std::vector<Pending> next;
    while (!level.empty()) {
      sort_by_position(level);
      next.clear();
      for (std::size_t at = 0; at < level.size();) {
        const std::size_t n = read(std::span<const Pending>(level).subspan(at));
        if (n == 0) return false;
        const std::span<const Pending> batch(level.data() + at, n);
        if (!judge(batch) || !take(batch, next)) return false;
        at += n;
      }
      std::swap(level, next);
    }
    // The furrows of large values: each must be a sealed furrow of its value's
    // key under its index.
    sort_by_position(furrows_);
    for (std::size_t at = 0; at < furrows_.size();) {
      const std::size_t n = read(std::span<const Pending>(furrows_).subspan(at));
      if (n == 0) return false;
      if (!judge_furrows(std::span<const Pending>(furrows_.data() + at, n))) return false;
      at += n;
    }
    return true;
  }

  WalkResult out;

 private:
  // Reads the blocks of the first pending entries, as many as fit the buffer,
  // neighbours (and short gaps between them) in one transfer; blocks_[k] points
  // at entry k's block. Returns how many entries were read, 0 on any failure.
  std::size_t read(std::span<const Pending> pending) {
    if (!device_) return 0;
    std::size_t used = 0;  // buffer blocks filled
    std::size_t k = 0;
    while (k < pending.size() && k < kBatch && used < capacity_) {
      const std::uint64_t first = pending[k].ptr.pos;
      if (first >= length_) return 0;
      // The span: later entries while the gap is short and the buffer has room.
      std::size_t end = k + 1;
      std::uint64_t last = first;
      while (end < pending.size() && end < kBatch) {
        const std::uint64_t pos = pending[end].ptr.pos;
        if (pos - last > kGap || pos - first >= capacity_ - used || pos >= length_) break;
        last = pos;
        ++end;
      }
      const std::uint64_t count = last - first + 1;
      const std::uint64_t block = start_ + first;
      if (block < start_ || block >= device_->length_blocks()) return 0;
      auto span = std::span<Block>(buffer_.get() + used, static_cast<std::size_t>(count));
      if (!device_->read_blocks_into(block, span)) return 0;
      for (std::size_t j = k; j < end; ++j) {
        blocks_[j] = &buffer_[used + static_cast<std::size_t>(pending[j].ptr.pos - first)];
      }
      used += static_cast<std::size_t>(count);
      k = end;
    }
    return k;
  }

  // Seal, pointer seal and decode of every block, on several threads.
  bool judge(std::span<const Pending> batch) {
    std::atomic<bool> clean = true;
    tbb::parallel_for(std::size_t{0}, (batch.size() + kGrain - 1) / kGrain, [&](std::size_t g) {
      const std::size_t first = g * kGrain;
      const std::size_t n = std::min(kGrain, batch.size() - first);
      const Block* blocks[kGrain];
      std::optional<Seal> seals[kGrain];
      for (std::size_t k = 0; k < n; ++k) blocks[k] = blocks_[first + k];
      seal_of_blocks(std::span<const Block* const>(blocks, n), std::span(seals, n));
      for (std::size_t k = 0; k < n; ++k) {
        // A blank block (a stale pointer) is never sealed.
        if (!seals[k] || *seals[k] != batch[first + k].ptr.seal) {
          clean = false;
          return;
        }
        auto record = decode_record(*blocks_[first + k]);
        if (!record) {
          clean = false;
          return;
        }
        records_[first + k] = std::move(*record);
      }
    });
    return clean;
  }

  // A furrow whose seal, owner and index hold joins the reachable blocks.
  bool judge_furrows(std::span<const Pending> batch) {
    std::vector<std::optional<Seal>> seals(batch.size());
    std::atomic<bool> clean = true;
    tbb::parallel_for(std::size_t{0}, (batch.size() + kGrain - 1) / kGrain, [&](std::size_t g) {
      const std::size_t first = g * kGrain;
      const std::size_t n = std::min(kGrain, batch.size() - first);
      seal_of_blocks(std::span<const Block* const>(blocks_.data() + first, n),
                     std::span(seals).subspan(first, n));
      for (std::size_t k = first; k < first + n; ++k) {
        if (!seals[k]) continue;
        auto record = decode_record(*blocks_[k]);
        auto* furrow = record ? std::get_if<FurrowLeaf>(&*record) : nullptr;
        if (!furrow || furrow->key != batch[k].owner || furrow->index != batch[k].index) {
          clean = false;
        }
      }
    });
    if (!clean) return false;
    for (std::size_t k = 0; k < batch.size(); ++k) {
      if (!seals[k]) return false;
      out.reachable.push_back({batch[k].ptr.pos, *seals[k]});
    }
    return true;
  }

  static void sort_by_position(std::vector<Pending>& v) {
    // Neighbouring blocks come in one transfer.
    std::sort(v.begin(), v.end(),
              [](const Pending& a, const Pending& b) { return a.ptr.pos < b.ptr.pos; });
  }

  void list_furrows(const Key& owner, std::span<const std::uint64_t> positions) {
    for (std::size_t i = 0; i < positions.size(); ++i) {
      furrows_.push_back({{positions[i], {}}, 0, owner, i});
    }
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
        ++out.leaves;
        list_furrows(extent->key, *positions);
      } else if (auto* direct = std::get_if<DirectLeaf>(&record)) {
        out.reachable.push_back(p.ptr);
        ++out.leaves;
        list_furrows(direct->key, direct->positions);
      } else {
        // A lone leaf, or a furrow in an index position (the open walk keeps it live).
        out.reachable.push_back(p.ptr);
        if (std::holds_alternative<LoneLeaf>(record)) ++out.leaves;
      }
      record = DecodedRecord{};
    }
    return true;
  }

  BlockDevice* device_;
  std::uint64_t start_;
  std::uint64_t length_;
  std::size_t capacity_;
  std::unique_ptr<Block[]> buffer_;
  std::vector<const Block*> blocks_;
  std::vector<DecodedRecord> records_;
  std::unordered_set<std::uint64_t> seen_nodes_;
  std::vector<Pending> furrows_;
};

}  // namespace

std::optional<WalkResult> scan_clean_index(BlockDevice* device, std::uint64_t tract_start,
                                           std::uint64_t tract_length, const StoredPtr& root) {
  Scan scan(device, tract_start, tract_length);
  if (!scan.run(root)) return std::nullopt;
  return std::move(scan.out);
}

}  // namespace belmistrad
