// Keeping the tract writable: the put's recovery from a blocked or full tract,
// the reap step, the rescue and growth.

#include <algorithm>
#include <unordered_set>

#include "belmistrad/reap.hpp"
#include "belmistrad/vault.hpp"

namespace belmistrad {
namespace {

std::uint64_t floor_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t doubled(std::uint64_t n) { return n > UINT64_MAX / 2 ? UINT64_MAX : 2 * n; }

}  // namespace

VaultResult<PutOutcome> Vault::put(const Key& key, base::ByteView value, std::int64_t now) {
  bool grown = false;
  bool reset = false;
  const std::uint64_t drops = drops_;
  std::uint64_t bound = tract_.length / reap_quantum(tract_.length) + 14;
  std::uint64_t attempt = 0;
  // Drops the pending changes before a rescue or growth, remembering whether
  // there were any for the caller to apply again.
  auto drop_pending = [&]() -> VaultResult<void> {
    auto r = discard_pending();
    if (!r) return std::unexpected(r.error());
    reset = reset || *r;
    return {};
  };
  auto grow_twice = [&]() -> VaultResult<void> {
    if (auto r = drop_pending(); !r) return r;
    return grow(doubled(tract_.length), now);
  };
  for (;;) {
    auto a = access();
    auto stored = index_.put(a, key, value);
    if (stored) {
      return reset || drops_ != drops ? PutOutcome::stored_after_reset : PutOutcome::stored;
    }

    bool rescue_path = false;
    if (stored.error().kind == VaultErrorKind::RollbackFence) {
      auto c = commit(now);
      rescue_path = !c && c.error().kind == VaultErrorKind::RollbackFence;
    } else if (stored.error().kind == VaultErrorKind::TractFull) {
      auto room = reap_step(now);
      if (!room) return std::unexpected(room.error());
      rescue_path = !*room;
    } else {
      return std::unexpected(stored.error());
    }

    if (rescue_path) {
      if (!ring_.head()) return std::unexpected(VaultError::corrupt("rescue on pre-genesis vault"));
      if (auto r = drop_pending(); !r) return std::unexpected(r.error());
      auto rescued = rescue(now);
      if (!rescued) {
        if (rescued.error().kind != VaultErrorKind::TractFull || grown) {
          return std::unexpected(rescued.error());
        }
        if (auto r = grow_twice(); !r) return std::unexpected(r.error());
        grown = true;
      }
    }

    if (attempt == bound) {
      if (grown) return std::unexpected(VaultError::tract_full());
      if (auto r = grow_twice(); !r) return std::unexpected(r.error());
      grown = true;
      bound = tract_.length / reap_quantum(tract_.length) + 14;
      attempt = 0;
    } else {
      ++attempt;
    }
  }
}

VaultResult<bool> Vault::reap_step(std::int64_t now) {
  const std::uint64_t d = tract_.plow - tract_.reap;
  if (d == 0) return false;
  const std::uint64_t free = floor_sub(tract_.length, d);
  if (free <= 4) return false;
  std::uint64_t n = std::min({reap_quantum(tract_.length), d, free - 4});
  if (tract_.fence) {
    std::uint64_t room = floor_sub(*tract_.fence, tract_.plow);
    if (room < n + 4) {
      if (auto r = commit(now); !r) return std::unexpected(r.error());
      if (tract_.fence) room = floor_sub(*tract_.fence, tract_.plow);
    }
    if (tract_.fence) n = std::min(n, floor_sub(room, 4));
    if (n == 0) return false;
  }
  auto reaped = reap_fitting(n);
  if (!reaped) return std::unexpected(reaped.error());
  if (*reaped == 0) return false;
  if (auto r = commit(now); !r) return std::unexpected(r.error());
  return true;
}

VaultResult<std::uint64_t> Vault::reap_fitting(std::uint64_t n) {
  // Offsets in the window of blocks a reap may move.
  std::unordered_set<std::uint64_t> pending;
  for (const StoredPtr& p : index_.fresh) pending.insert(p.pos);
  std::vector<std::uint64_t> movers;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t p = (tract_.reap + i) % tract_.length;
    if (live_.contains(p) || furrows_.contains(p) || pending.contains(p)) movers.push_back(i);
  }
  const ChildSlot root = index_.root;
  const std::vector<HamtNode> nodes = index_.nodes;
  const std::vector<StoredPtr> fresh = index_.fresh;
  const std::vector<StoredPtr> retired = index_.retired;
  const std::uint64_t plow = tract_.plow;
  const std::uint64_t reap = tract_.reap;
  for (;;) {
    if (n == 0) return 0;
    auto a = access();
    auto r = reap_window(index_, a, n);
    if (r && room_at_plow(tract_, live_, furrows_, index_.flush_size())) return n;
    if (!r && r.error().kind != VaultErrorKind::TractFull &&
        r.error().kind != VaultErrorKind::RollbackFence) {
      return std::unexpected(r.error());
    }
    // Back to before the window: the blocks it wrote are dead space past the
    // plow that nothing names, and the next try writes over them.
    index_.root = root;
    index_.nodes = nodes;
    index_.fresh = fresh;
    index_.retired = retired;
    tract_.plow = plow;
    tract_.reap = reap;
    while (!movers.empty() && movers.back() >= n) movers.pop_back();
    n = movers.empty() ? 0 : movers.back();
  }
}

VaultResult<std::uint64_t> Vault::rescue(std::int64_t now) {
  std::uint64_t passes = tract_.length / 16 >= 9 ? tract_.length / 16 : 8;
  std::uint64_t done = 0;
  bool grown = false;
  for (;;) {
    const std::uint64_t length = tract_.length;
    const std::uint64_t q = reap_quantum(length);
    const std::uint64_t d = tract_.plow - tract_.reap;
    if (d == 0) break;
    if (done > 0 && (!tract_.fence || floor_sub(*tract_.fence, tract_.plow) >= q + 8)) break;
    std::uint64_t n = std::min(d, q);
    if (!live_.empty()) {
      const std::uint64_t free = floor_sub(length, d);
      std::uint64_t count = 0;
      for (std::uint64_t i = 0; i < n; ++i) {
        if (live_.contains((tract_.reap + i) % length)) ++count;
        if (count > 0 && count + 4 > free) {
          n = i;
          break;
        }
      }
    }
    if (n > 0) {
      tract_.fence.reset();
      auto reaped = reap_fitting(n);
      if (!reaped) return std::unexpected(reaped.error());
      n = *reaped;
    }
    if (n == 0) {
      if (grown) return std::unexpected(VaultError::tract_full());
      const std::uint64_t target =
          2 * live_count() > length ? doubled(length) : length + 4 * q;
      if (auto r = grow(target, now); !r) return std::unexpected(r.error());
      grown = true;
      if (done + 1 >= passes) break;
      --passes;
      continue;
    }
    if (auto r = commit(now); !r) return std::unexpected(r.error());
    if (++done == passes) break;
  }
  if (auto r = refresh_fence(); !r) return std::unexpected(r.error());
  return done;
}

VaultResult<void> Vault::grow(std::uint64_t new_length, std::int64_t now) {
  const std::uint64_t old_length = tract_.length;
  if (new_length <= old_length) return {};
  if (auto r = ring_.mirror().extend(tract_.start + new_length); !r) return r;
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("grow on pre-genesis vault"));
  const SpineBlock head = *ring_.head();
  // The committed index is walked before anything changes, so a failed walk
  // leaves the vault as it was.
  LiveMap live;
  if (head.hamt != Seal{}) {
    auto walk =
        collect_reachable(ring_.mirror(), tract_.start, old_length, {head.hamtat, head.hamt});
    if (!walk) return std::unexpected(walk.error());
    for (const StoredPtr& p : walk->reachable) live[p.pos] = p.seal;
  }
  index_.root = head_root();
  index_.clear_transaction();
  live_ = std::move(live);
  furrows_.clear();
  const std::uint64_t plow = head.plow;
  tract_.plow = plow + (old_length + new_length - plow % new_length) % new_length;
  tract_.reap = tract_.plow - old_length;
  tract_.length = new_length;
  return commit(now);
}

}  // namespace belmistrad
