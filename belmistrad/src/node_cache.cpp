#include "node_cache.hpp"

namespace belmistrad {

std::size_t NodeCache::slot_of(std::uint64_t pos) {
  return static_cast<std::size_t>((pos * 0x9E3779B97F4A7C15ull) >> 52) % kSlots;
}

const HamtNode* NodeCache::find(const StoredPtr& ptr) const {
  const Slot* s = slots_.find(slot_of(ptr.pos));
  return s && s->used && s->ptr == ptr ? &s->node : nullptr;
}

void NodeCache::put(const StoredPtr& ptr, const HamtNode& node) {
  Slot& s = slots_.at(slot_of(ptr.pos));
  // A deeper node takes a shallower one's place one time in eight, so that nodes
  // of an old index version do not hold their places for ever.
  if (s.used && node.depth > s.node.depth && (++collisions_ & 7) != 0) return;
  s.used = true;
  s.ptr = ptr;
  s.node = node;
}

const Key* LeafKeyCache::find(const StoredPtr& ptr) const {
  const Slot* s = slots_.find(ptr.pos % kSlots);
  return s && s->used && s->ptr == ptr ? &s->key : nullptr;
}

void LeafKeyCache::put(const StoredPtr& ptr, const Key& key) {
  slots_.at(ptr.pos % kSlots) = {true, ptr, key};
}

void LeafKeyCache::forget(std::uint64_t pos) {
  if (Slot* s = slots_.find_mut(pos % kSlots)) s->used = false;
}

}  // namespace belmistrad
