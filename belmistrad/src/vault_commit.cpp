// Commit, heartbeats and the fence; the single-key operations of the vault.

#include <algorithm>
#include <unordered_set>

#include "geometry.hpp"
#include "mirror_read.hpp"
#include "vault_core.hpp"

namespace belmistrad {
namespace {

constexpr int kMaxHeartbeats = 7;

// What applying a transaction's lists changed in the live map and furrow set,
// so that a commit whose spine did not land can put them back.
struct LiveUndo {
  std::vector<std::pair<std::uint64_t, std::optional<Seal>>> live;
  std::vector<std::uint64_t> furrows;

  void apply(LiveMap& map, FurrowSet& set, const std::vector<StoredPtr>& fresh,
             const std::vector<StoredPtr>& retired) {
    for (const StoredPtr& p : fresh) {
      if (set.erase(p.pos)) furrows.push_back(p.pos);
      auto it = map.find(p.pos);
      live.emplace_back(p.pos, it == map.end() ? std::nullopt : std::optional<Seal>(it->second));
      map[p.pos] = p.seal;
    }
    for (const StoredPtr& p : retired) {
      auto it = map.find(p.pos);
      if (it != map.end() && it->second == p.seal) {
        live.emplace_back(p.pos, it->second);
        map.erase(it);
      }
      if (set.erase(p.pos)) furrows.push_back(p.pos);
    }
  }

  void roll_back(LiveMap& map, FurrowSet& set) const {
    for (auto it = live.rbegin(); it != live.rend(); ++it) {
      if (it->second) {
        map[it->first] = *it->second;
      } else {
        map.erase(it->first);
      }
    }
    set.insert(furrows.begin(), furrows.end());
  }
};

}  // namespace

std::uint64_t reap_quantum(std::uint64_t tract_length) {
  const std::uint64_t q = tract_length / 64;
  return q >= 17 ? q : 16;
}

ChildSlot VaultCore::head_root() const {
  const SpineBlock& head = *ring_.head();
  if (head.hamt == Seal{}) return ChildSlot::empty();
  return ChildSlot::stored(head.hamtat, head.hamt);
}

bool VaultCore::has_pending() const {
  if (!index_.nodes.empty() || !index_.fresh.empty() || !index_.retired.empty()) return true;
  return ring_.head() && index_.root != head_root();
}

VaultResult<void> VaultCore::reset_index() {
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("rescue on pre-genesis vault"));
  index_.root = head_root();
  index_.clear_transaction();
  return {};
}

std::uint64_t VaultCore::reap_over_live(std::uint64_t plow, std::uint64_t length) const {
  const std::uint64_t d = length - plow % length;
  std::uint64_t m = length;
  for (const auto& [p, seal] : live_) m = std::min(m, (p + d) % length);
  for (std::uint64_t p : furrows_) m = std::min(m, (p + d) % length);
  for (const StoredPtr& p : index_.fresh) m = std::min(m, (p.pos + d) % length);
  return plow + m > length ? plow + m - length : 0;
}

void VaultCore::drop_unsynced() {
  if (has_pending()) ++drops_;
  if (ring_.head()) index_.root = head_root();
  index_.clear_transaction();
  tract_.reap = std::min(tract_.reap, reap_over_live(tract_.plow, tract_.length));
}

VaultResult<bool> VaultCore::discard_pending() {
  const bool pending = has_pending();
  if (auto r = reset_index(); !r) return std::unexpected(r.error());
  return pending;
}

std::uint64_t VaultCore::key_count() const {
  const std::int64_t d = index_.key_delta;
  if (d >= 0) return keys_ + static_cast<std::uint64_t>(d);
  const auto removed = static_cast<std::uint64_t>(-d);
  return removed > keys_ ? 0 : keys_ - removed;
}

SpineBlock VaultCore::next_spine(std::int64_t now) const {
  const SpineBlock& head = *ring_.head();
  SpineBlock s;
  s.reap = tract_.reap;
  s.gen = head.gen + 1;
  s.prev = spine_hash(head);
  s.tract = tract_.length;
  if (index_.root.is_stored()) {
    s.hamt = index_.root.seal;
    s.hamtat = index_.root.at;
  }
  s.plow = tract_.plow;
  s.live = live_count();
  s.time = now;
  s.ring = ring_.ring();
  s.keys = key_count();
  return s;
}

VaultResult<void> VaultCore::heartbeat(std::int64_t now) {
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("heartbeat on pre-genesis vault"));
  SpineBlock s = *ring_.head();
  s.gen += 1;
  s.prev = spine_hash(*ring_.head());
  s.live = live_count();
  s.time = now;
  s.ring = ring_.ring();
  // Written after every block it names is durable: it needs no digest.
  s.from.reset();
  s.appended.reset();
  s.wrote.reset();
  return ring_.append(s);
}

VaultResult<void> VaultCore::refresh_fence() {
  auto limits = ring_.recent_limits();
  if (!limits) return std::unexpected(limits.error());
  if (limits->size() >= 4) {
    tract_.fence = *std::min_element(limits->begin(), limits->end());
  } else {
    tract_.fence.reset();
  }
  return {};
}

VaultResult<void> VaultCore::flush_root(std::int64_t now) {
  if (!index_.root.is_dirty()) return {};
  for (int heartbeats = 0;; ++heartbeats) {
    auto a = access();
    auto top = index_.flush_node(a, index_.root.at);
    if (top) {
      index_.root = ChildSlot::stored(*top);
      return {};
    }
    if (top.error().kind != VaultErrorKind::RollbackFence || heartbeats == kMaxHeartbeats) {
      return std::unexpected(top.error());
    }
    if (auto r = heartbeat(now); !r) return r;
    if (auto r = refresh_fence(); !r) return r;
  }
}

VaultResult<void> VaultCore::commit(std::int64_t now) {
  Mirror& mirror = ring_.mirror();
  // A sync that failed outside a commit (growth, a restored block) leaves what
  // was written before it in doubt.
  if (mirror.take_sync_failure()) {
    drop_unsynced();
    return std::unexpected(VaultError::io(
        "an earlier sync failed; the changes since the last commit were dropped"));
  }
  if (auto r = apply_prunes(); !r) return r;
  if (auto r = flush_root(now); !r) {
    if (mirror.take_sync_failure()) drop_unsynced();
    return r;
  }
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("commit on pre-genesis vault"));
  std::vector<StoredPtr> fresh = std::move(index_.fresh);
  std::vector<StoredPtr> retired = std::move(index_.retired);
  index_.fresh.clear();
  index_.retired.clear();
  // Blocks of the head a deferred open has not read yet, retired now: the
  // scan must not book them live when it reaches them.
  std::vector<StoredPtr> unread;
  if (scan_) {
    std::unordered_set<std::uint64_t> written;
    for (const StoredPtr& p : fresh) written.insert(p.pos);
    for (const StoredPtr& p : retired) {
      auto it = live_.find(p.pos);
      if ((it == live_.end() || it->second != p.seal) && !written.contains(p.pos)) {
        unread.push_back(p);
      }
    }
  }
  LiveUndo undo;
  undo.apply(live_, furrows_, fresh, retired);
  // Until a spine names them the changes stay pending, and the live map keeps
  // describing the head: a later reset to the head must find it so.
  auto keep_pending = [&] {
    undo.roll_back(live_, furrows_);
    index_.fresh = std::move(fresh);
    index_.retired = std::move(retired);
  };
  // The spine goes out with the blocks it names, one sync of each file, when
  // it can name them all by their digest; else the blocks reach stable
  // storage first and the spine after them.
  SpineBlock spine = next_spine(now);
  // A zeroing delete overwrote committed blocks in place, which may be ones
  // the head's digest names: this spine then goes out after its blocks.
  const bool together = one_sync_ && !zeroed_ &&
                        tract_.since + tract_.appended.size() == tract_.plow;
  if (together) {
    spine.from = tract_.since;
    spine.appended = appended_digest(tract_.appended);
    spine.wrote = index_.key_changes;
    if (auto r = ring_.stage(spine); !r) {
      keep_pending();
      if (mirror.take_sync_failure()) drop_unsynced();
      return r;
    }
  }
  auto synced = mirror.sync_written();
  if (mirror.take_sync_failure() || !synced) {
    keep_pending();
    drop_unsynced();
    if (!synced) return synced;
    return std::unexpected(
        VaultError::io("a sync failed; the changes since the last commit were dropped"));
  }
  index_.nodes.clear();
  if (together) {
    ring_.adopt(spine);
  } else if (auto r = ring_.append(spine); !r) {
    // The blocks are durable; only the spine's slot is in doubt, and the next
    // commit writes it afresh.
    (void)mirror.take_sync_failure();
    keep_pending();
    return r;
  }
  tract_.since = tract_.plow;
  tract_.appended.clear();
  zeroed_ = false;
  keys_ = *spine.keys;
  index_.key_delta = 0;
  index_.key_changes = 0;
  prunes_.clear();
  if (scan_) {
    for (const StoredPtr& p : unread) {
      if (scan_->retired.insert_or_assign(p.pos, p.seal).second && scan_->unscanned > 0) {
        --scan_->unscanned;
      }
    }
  }
  if (auto r = refresh_fence(); !r) return r;
  if (root_) {
    const std::uint64_t gen = ring_.head()->gen;
    const std::uint64_t stayed = gen > root_->since ? gen - root_->since : 0;
    if (stayed / ring_slots(ring_.ring()) >= root_->stay) {
      if (auto r = rotate_band(root_, ring_, now); !r) {
        // The next commit writes the band afresh.
        (void)mirror.take_sync_failure();
        return r;
      }
    }
  }
  return {};
}

VaultResult<std::optional<base::Bytes>> VaultCore::lookup(const Key& key) {
  auto a = access();
  return index_.lookup(a, key);
}

VaultResult<bool> VaultCore::delete_key(const Key& key) {
  auto removed = delete_once(key);
  // Damage both files share is pruned by the deferred open's walk: finished
  // here, it cuts the lost pointer, and the delete goes again.
  if (!removed && scan_ && is_damage(removed.error())) {
    while (scan_) {
      auto step = settle(UINT64_MAX, ring_.head()->time);
      if (!step) return std::unexpected(step.error());
    }
    removed = delete_once(key);
  }
  return removed;
}

VaultResult<bool> VaultCore::delete_once(const Key& key) {
  auto a = access();
  auto where = index_.locate_leaf(a, key);
  if (!where) return std::unexpected(where.error());
  if (!*where) return false;
  const StoredPtr leaf = **where;
  if (auto r = index_.retire_leaf(a, leaf); !r) return std::unexpected(r.error());
  if (zero_on_delete_) {
    // Blocks the head's digest names are about to change in place: the head
    // is made one the open takes as it is first, by a spine written after
    // every block it names is durable.
    if (ring_.head() && ring_.head()->appended) {
      if (auto r = heartbeat(ring_.head()->time); !r) return std::unexpected(r.error());
    }
    zeroed_ = true;
    auto block = read_index_block(a, leaf);
    if (!block) return std::unexpected(block.error());
    if (*block) {
      std::vector<std::uint64_t> positions;
      if (auto* extent = std::get_if<ExtentLeaf>(&**block)) {
        auto p = extent_positions(extent->runs, extent->size, tract_.length);
        if (!p) return std::unexpected(VaultError::corrupt(p.error()));
        positions = std::move(*p);
      } else if (auto* direct = std::get_if<DirectLeaf>(&**block)) {
        positions = direct->positions;
      }
      positions.push_back(leaf.pos);
      const Block zero{};
      for (std::uint64_t p : positions) {
        if (p >= tract_.length) return std::unexpected(VaultError::out_of_bounds(p));
        index_.forget_block(p);
        if (auto w = ring_.mirror().write_block(tract_.start + p, zero); !w) {
          return std::unexpected(w.error());
        }
      }
    }
  }
  auto root = index_.unlink_at(a, index_.root, 0, key, leaf);
  if (!root) return std::unexpected(root.error());
  index_.root = *root;
  --index_.key_delta;
  ++index_.key_changes;
  return true;
}

VaultResult<bool> VaultCore::value_matches(const Key& key, base::ByteView value) {
  auto a = access();
  auto where = index_.locate_leaf(a, key);
  // A damaged path holds no value this one could match; the put that follows
  // meets the damage.
  if (!where) return is_damage(where.error()) ? VaultResult<bool>(false) : std::unexpected(where.error());
  if (!*where) return false;
  auto it = live_.find((*where)->pos);
  if (it == live_.end() || it->second != (*where)->seal) {
    // Before a deferred open is settled a committed leaf may be missing from
    // the live map; an uncommitted one is among the blocks written since.
    if (!scan_) return false;
    const StoredPtr leaf = **where;
    if (std::any_of(index_.fresh.begin(), index_.fresh.end(),
                    [&](const StoredPtr& p) { return p.pos == leaf.pos; })) {
      return false;
    }
  }
  // A value of another size differs: the leaf tells, and the furrows of a
  // large value are not read.
  auto leaf = read_index_block(a, **where);
  if (!leaf) {
    const auto kind = leaf.error().kind;
    if (kind == VaultErrorKind::Corrupt || kind == VaultErrorKind::SealVerification) return false;
    return std::unexpected(leaf.error());
  }
  if (!*leaf) return false;
  if (const auto* extent = std::get_if<ExtentLeaf>(&**leaf); extent && extent->size != value.size()) return false;
  if (const auto* direct = std::get_if<DirectLeaf>(&**leaf); direct && direct->size != value.size()) return false;
  if (const auto* lone = std::get_if<LoneLeaf>(&**leaf)) {
    return std::equal(value.begin(), value.end(), lone->value.begin(), lone->value.end());
  }
  auto stored = index_.lookup(a, key);
  if (!stored) {
    const auto kind = stored.error().kind;
    if (kind == VaultErrorKind::Corrupt || kind == VaultErrorKind::SealVerification) return false;
    return std::unexpected(stored.error());
  }
  if (!*stored) return false;
  return std::equal(value.begin(), value.end(), (*stored)->begin(), (*stored)->end());
}

}  // namespace belmistrad
