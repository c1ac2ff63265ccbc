/*
 * Keeps a bare index with its tract, live map and furrow set in one State, which put, lookup and
 * commit each borrow through a short-lived TractAccess, while commit_index brings the live map up
 * to date.
 */
#include "belmistrad/testing/tract_index.hpp"

#include "index_commit.hpp"
#include "tract.hpp"

namespace belmistrad::testing {

struct TractIndex::State {
  Mirror& mirror;
  TractState tract;
  LiveMap live;
  FurrowSet furrows;
  HamtIndex index;

  TractAccess access() { return TractAccess{mirror, tract, live, furrows}; }
};

TractIndex::TractIndex(Mirror& mirror, std::uint64_t start, std::uint64_t length)
    : state_(std::make_unique<State>(State{mirror, {}, {}, {}, {}})) {
  state_->tract.start = start;
  state_->tract.length = length;
}

TractIndex::~TractIndex() = default;

VaultResult<void> TractIndex::put(const Key& key, base::ByteView value) {
  auto a = state_->access();
  return state_->index.put(a, key, value);
}

VaultResult<std::optional<base::Bytes>> TractIndex::lookup(const Key& key) {
  auto a = state_->access();
  return state_->index.lookup(a, key);
}

VaultResult<void> commit_index(HamtIndex& index, TractAccess& access, LiveMap& live) {
  if (index.root.is_dirty()) {
    // A failed flush returns here, before the code below touches the live map or clears the lists.
    auto top = index.flush_node(access, index.root.at);
    if (!top) return std::unexpected(top.error());
    index.root = ChildSlot::stored(*top);
  }
  // Fresh blocks go in first, so that a block both written and retired in this transaction ends up
  // absent.
  for (const StoredPtr& p : index.fresh) live[p.pos] = p.seal;
  for (const StoredPtr& p : index.retired) {
    auto it = live.find(p.pos);
    // A position reused for another record carries another seal, and that entry must survive the
    // retirement of the old one.
    if (it != live.end() && it->second == p.seal) live.erase(it);
  }
  index.clear_transaction();
  return {};
}

VaultResult<void> TractIndex::commit() {
  auto a = state_->access();
  return commit_index(state_->index, a, state_->live);
}

void TractIndex::start_over() {
  state_->index = HamtIndex{};
  state_->tract.reap = state_->tract.plow;
}

}  // namespace belmistrad::testing
