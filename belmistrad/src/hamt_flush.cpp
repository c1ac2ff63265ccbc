// The commit's flush: every dirty node below a root goes out in one tract
// append, children before parents, so each file is synced once for all of them.

#include <algorithm>
#include <unordered_map>

#include "base/fatal.hpp"
#include "hamt_index.hpp"
#include "belmistrad/sealed_block.hpp"

namespace belmistrad {
namespace {

constexpr std::uint64_t kNoParent = UINT64_MAX;

// A dirty node in write order and the slot that names it.
struct FlushEntry {
  std::uint64_t node = 0;
  std::uint64_t parent = kNoParent;
  std::uint32_t digit = 0;
};

// Depth first in digit order, each node after its children: the order in which
// a node-by-node flush would have written them.
void flush_order(const std::vector<HamtNode>& nodes, std::uint64_t k, std::uint64_t parent,
                 std::uint32_t digit, std::vector<FlushEntry>& out) {
  for (std::uint32_t i = 0; i < kFanout; ++i) {
    const ChildSlot& child = nodes[k].children[i];
    if (child.is_dirty()) flush_order(nodes, child.at, k, i, out);
  }
  out.push_back({k, parent, digit});
}

}  // namespace

VaultResult<StoredPtr> HamtIndex::flush_node(TractAccess& access, std::uint64_t k) {
  std::vector<FlushEntry> order;
  flush_order(nodes, k, kNoParent, 0, order);

  // The blocks of one run are encoded against the positions the append will
  // give them; the table learns of them only once the run is written, so a
  // failed run leaves it as it was and a retry starts from that run.
  std::unordered_map<std::uint64_t, StoredPtr> planned;
  std::vector<Block> blocks;
  std::vector<HamtNode> encoded;
  std::vector<StoredPtr> written;
  StoredPtr top;
  const std::size_t run = std::max<std::size_t>(flush_run, 1);
  for (std::size_t from = 0; from < order.size(); from += run) {
    const std::size_t to = std::min(order.size(), from + run);
    const TractState& tract = access.tract;
    blocks.clear();
    encoded.clear();
    written.clear();
    planned.clear();
    for (std::size_t i = from; i < to; ++i) {
      HamtNode node = nodes[order[i].node];
      for (ChildSlot& child : node.children) {
        if (child.is_dirty()) child = ChildSlot::stored(planned.at(child.at));
      }
      blocks.push_back(node.encode());
      encoded.push_back(std::move(node));
      const StoredPtr ptr{(tract.plow + (i - from)) % tract.length, written_seal(blocks.back())};
      planned.emplace(order[i].node, ptr);
      written.push_back(ptr);
    }
    auto positions =
        append_to_tract(access.tract, access.mirror, access.live, access.furrows, blocks);
    if (!positions) return std::unexpected(positions.error());
    for (std::size_t j = 0; j < written.size(); ++j) {
      base::ensure((*positions)[j] == written[j].pos, "flush landed off its planned position");
      const FlushEntry& e = order[from + j];
      if (e.parent != kNoParent) nodes[e.parent].children[e.digit] = ChildSlot::stored(written[j]);
      fresh.push_back(written[j]);
      node_cache.put(written[j], encoded[j]);
    }
    top = written.back();
  }
  return top;
}

std::uint64_t HamtIndex::flush_size() const {
  if (!root.is_dirty()) return 0;
  std::uint64_t count = 0;
  std::vector<std::uint64_t> todo{root.at};
  while (!todo.empty()) {
    const std::uint64_t k = todo.back();
    todo.pop_back();
    ++count;
    for (const ChildSlot& child : nodes[k].children) {
      if (child.is_dirty()) todo.push_back(child.at);
    }
  }
  return count;
}

}  // namespace belmistrad
