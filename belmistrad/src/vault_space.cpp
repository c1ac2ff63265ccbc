// Keeping the tract writable: the put's recovery from a blocked or full tract,
// the reap step, the rescue and growth.

#include <algorithm>
#include <unordered_set>

#include "mirror_read.hpp"
#include "reap.hpp"
#include "records.hpp"
#include "vault_core.hpp"

namespace belmistrad {
namespace {

std::uint64_t floor_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t doubled(std::uint64_t n) { return n > UINT64_MAX / 2 ? UINT64_MAX : 2 * n; }

// The open transaction as it stands, to go back to: what a reap that does not
// fit or fails changed is undone, and the blocks it wrote past the plow are
// dead space that nothing names.
class TransactionMark {
 public:
  TransactionMark(HamtIndex& index, TractState& tract)
      : index_(index),
        tract_(tract),
        root_(index.root),
        nodes_(index.nodes),
        fresh_(index.fresh),
        retired_(index.retired),
        plow_(tract.plow),
        reap_(tract.reap) {}

  void restore() {
    index_.root = root_;
    index_.nodes = nodes_;
    index_.fresh = fresh_;
    index_.retired = retired_;
    tract_.plow = plow_;
    tract_.reap = reap_;
    if (tract_.since <= plow_ && tract_.since + tract_.appended.size() >= plow_) {
      tract_.appended.resize(static_cast<std::size_t>(plow_ - tract_.since));
    }
  }

 private:
  HamtIndex& index_;
  TractState& tract_;
  ChildSlot root_;
  std::vector<HamtNode> nodes_;
  std::vector<StoredPtr> fresh_;
  std::vector<StoredPtr> retired_;
  std::uint64_t plow_;
  std::uint64_t reap_;
};

}  // namespace

namespace {

// Heartbeats a put may write to lift the fence: four push every older spine
// out of the fence's reckoning.
constexpr int kFenceHeartbeats = 4;

// Blocks a value's put appends: its leaf, and its furrows when it needs them.
std::uint64_t value_blocks(std::uint64_t size) {
  return size <= kPayloadPerBlock ? 1 : furrow_count(size) + 1;
}

}  // namespace

// A put never commits the changes pending before it: they belong to the
// caller's batch, which becomes durable whole or not at all. The fence is
// lifted with heartbeats (spines that repeat the head); room that needs a
// commit of its own (reaping, growth) is made after going back to the head,
// and the outcome tells the caller to apply its batch again.
VaultResult<PutOutcome> VaultCore::put(const Key& key, base::ByteView value, std::int64_t now) {
  const std::uint64_t drops = drops_;
  bool reset = false;
  bool lifted = false;
  bool roomed = false;
  for (;;) {
    auto a = access();
    auto stored = index_.put(a, key, value);
    if (stored) {
      return reset || drops_ != drops ? PutOutcome::stored_after_reset : PutOutcome::stored;
    }
    const VaultErrorKind kind = stored.error().kind;
    if (kind != VaultErrorKind::RollbackFence && kind != VaultErrorKind::TractFull) {
      // Damage both files share is pruned by the deferred open's walk:
      // finished here, it cuts the lost pointer, and the put goes again.
      if (scan_ && is_damage(stored.error())) {
        if (auto r = settle_all(now); !r) return std::unexpected(r.error());
        continue;
      }
      return std::unexpected(stored.error());
    }
    if (!ring_.head()) return std::unexpected(VaultError::corrupt("rescue on pre-genesis vault"));
    if (kind == VaultErrorKind::RollbackFence && !lifted) {
      lifted = true;
      for (int i = 0; i < kFenceHeartbeats && tract_.fence &&
                      *tract_.fence < tract_.plow + value_blocks(value.size());
           ++i) {
        if (auto r = heartbeat(now); !r) return std::unexpected(r.error());
        if (auto r = refresh_fence(); !r) return std::unexpected(r.error());
      }
      continue;
    }
    if (roomed) return std::unexpected(stored.error());
    roomed = true;
    auto dropped = discard_pending();
    if (!dropped) return std::unexpected(dropped.error());
    reset = reset || *dropped;
    const std::uint64_t room = value_blocks(value.size()) + reap_quantum(tract_.length) + 8;
    if (auto r = make_room(room, now); !r) return std::unexpected(r.error());
  }
}

VaultResult<void> VaultCore::reserve(std::uint64_t blocks, std::int64_t now) {
  if (has_pending()) return {};
  if (room_at_plow(tract_, live_, furrows_, blocks)) return {};
  return make_room(blocks, now);
}

VaultResult<bool> VaultCore::reap_step(std::int64_t now) {
  // A reap judges blocks by the live map, which must be whole.
  if (auto r = settle_all(now); !r) return std::unexpected(r.error());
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

VaultResult<std::uint64_t> VaultCore::reap(std::uint64_t positions, std::int64_t now) {
  if (has_pending() || positions == 0) return 0;
  if (auto r = settle_all(now); !r) return std::unexpected(r.error());
  // The first window as a reap step takes it: within the dead space ahead,
  // and within a fence that one spine lifted when it lagged.
  const std::uint64_t d = tract_.plow - tract_.reap;
  std::uint64_t first = std::min({reap_quantum(tract_.length), positions, d,
                                  floor_sub(floor_sub(tract_.length, d), 4)});
  if (tract_.fence) {
    if (floor_sub(*tract_.fence, tract_.plow) < first + 4) {
      if (auto r = commit(now); !r) return std::unexpected(r.error());
    }
    if (tract_.fence) first = std::min(first, floor_sub(floor_sub(*tract_.fence, tract_.plow), 4));
  }
  if (first == 0) return 0;
  auto reaped = reap_fitting_runs(positions, first);
  if (!reaped) return std::unexpected(reaped.error());
  if (*reaped == 0) return 0;
  if (auto r = commit(now); !r) return std::unexpected(r.error());
  return *reaped;
}

VaultResult<std::uint64_t> VaultCore::reap_pending(std::uint64_t positions, std::uint64_t keep) {
  // The late read of a deferred open must end first; the idle steps or the
  // next room-making finish it.
  if (scan_ || positions == 0 || !ring_.head()) return 0;
  const std::uint64_t first =
      std::min({reap_quantum(tract_.length), positions, tract_.plow - tract_.reap});
  if (first == 0) return 0;
  TransactionMark before(index_, tract_);
  auto reaped = reap_fitting_runs(positions, first, keep);
  // The batch stays as it was.
  if (!reaped) before.restore();
  return reaped;
}

VaultResult<std::uint64_t> VaultCore::reap_fitting_runs(std::uint64_t positions,
                                                        std::uint64_t first, std::uint64_t keep) {
  // What stays dead until the commit: up to a lap past the reap cursor the
  // transaction began at (the head's, or an earlier one open chose), and the
  // fence.
  std::uint64_t began = tract_.reap;
  if (ring_.head() && ring_.head()->reap) began = std::min(began, *ring_.head()->reap);
  std::uint64_t limit = began + tract_.length;
  if (tract_.fence) limit = std::min(limit, *tract_.fence);
  limit = floor_sub(limit, keep);
  std::uint64_t done = 0;
  while (done < positions) {
    std::uint64_t n =
        std::min({reap_quantum(tract_.length), tract_.plow - tract_.reap, positions - done});
    if (done == 0) n = std::min(n, first);
    if (n == 0) break;
    if (done != 0) {
      // A further window only when it fits even if every block in it moves
      // and dirties an index node besides.
      std::uint64_t movers = 0;
      for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t p = (tract_.reap + i) % tract_.length;
        if (live_.contains(p) || furrows_.contains(p)) ++movers;
      }
      const std::uint64_t need = index_.flush_size() + 2 * movers + 4;
      if (limit < tract_.plow || limit - tract_.plow < need) break;
    }
    auto r = reap_fitting(n, keep);
    if (!r) return std::unexpected(r.error());
    done += *r;
    if (*r < n) break;
  }
  return done;
}

VaultResult<std::uint64_t> VaultCore::reap_fitting(std::uint64_t n, std::uint64_t keep) {
  // Offsets in the window of blocks a reap may move.
  std::unordered_set<std::uint64_t> pending;
  for (const StoredPtr& p : index_.fresh) pending.insert(p.pos);
  std::vector<std::uint64_t> movers;
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t p = (tract_.reap + i) % tract_.length;
    if (live_.contains(p) || furrows_.contains(p) || pending.contains(p)) movers.push_back(i);
  }
  // Back to before the window: the next try writes over what it wrote.
  TransactionMark before(index_, tract_);
  // Reaps the first `len` positions and tells whether their moves and the
  // index nodes the commit writes fit; only a fitting window is kept, and only
  // when asked. A window that failed half way is never kept: its repoint walk
  // may have retired nodes the root still names.
  auto fits = [&](std::uint64_t len, bool hold) -> VaultResult<bool> {
    auto a = access();
    auto r = reap_window(index_, a, len);
    if (!r && r.error().kind != VaultErrorKind::TractFull &&
        r.error().kind != VaultErrorKind::RollbackFence) {
      before.restore();
      return std::unexpected(r.error());
    }
    const bool fit = r && room_at_plow(tract_, live_, furrows_, index_.flush_size() + keep);
    if (!fit || !hold) before.restore();
    return fit;
  };
  if (n == 0) return 0;
  auto whole = fits(n, true);
  if (!whole) return std::unexpected(whole.error());
  if (*whole) return n;
  // Cut before a mover: a longer prefix moves more, so the longest prefix
  // that fits is found by halving over the movers. The one before the first
  // mover moves nothing.
  std::size_t lo = 0, hi = movers.size();
  while (lo + 1 < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    auto f = fits(movers[mid], false);
    if (!f) return std::unexpected(f.error());
    (*f ? lo : hi) = mid;
  }
  const std::uint64_t len = movers.empty() ? 0 : movers[lo];
  if (len == 0) return 0;
  auto kept = fits(len, true);
  if (!kept) return std::unexpected(kept.error());
  return *kept ? len : 0;
}

VaultResult<std::uint64_t> VaultCore::rescue(std::int64_t now) {
  if (auto r = reset_index(); !r) return std::unexpected(r.error());
  auto passes = make_room_passes(reap_quantum(tract_.length) + 8, now);
  if (!passes) return std::unexpected(passes.error());
  return *passes;
}

VaultResult<void> VaultCore::make_room(std::uint64_t blocks, std::int64_t now) {
  auto passes = make_room_passes(blocks, now);
  if (!passes) return std::unexpected(passes.error());
  return {};
}

// Room for `blocks` at the plow, made without anything pending. A fence that
// lags behind the reap cursor is lifted by spines that record the cursor
// (they repeat the head). Dead space is won back by reaping, at most one lap
// in all and only while each pass wins something; a tract more than half
// live, or without that much dead space in a whole lap, grows instead, once.
VaultResult<std::uint64_t> VaultCore::make_room_passes(std::uint64_t blocks, std::int64_t now) {
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("rescue on pre-genesis vault"));
  if (auto r = settle_all(now); !r) return std::unexpected(r.error());
  std::uint64_t passes = 0;
  std::uint64_t reaped = 0;
  int lifts = 0;
  bool grown = false;
  bool stalled = false;
  for (;;) {
    if (room_at_plow(tract_, live_, furrows_, blocks)) return passes;
    const std::uint64_t length = tract_.length;
    const std::uint64_t q = reap_quantum(length);
    const std::uint64_t in_use = tract_.plow - tract_.reap;
    const std::uint64_t dead_ahead = floor_sub(length, in_use);
    const std::uint64_t live = live_count();
    if (dead_ahead >= blocks && tract_.fence && *tract_.fence < tract_.reap + length &&
        lifts < kFenceHeartbeats) {
      if (auto r = commit(now); !r) return std::unexpected(r.error());
      ++lifts;
      continue;
    }
    const bool reaping_pays = !stalled && reaped < length && 2 * live <= length &&
                              length - std::min(length, live) >= blocks + q && in_use > 0;
    if (!reaping_pays) {
      if (grown) return std::unexpected(VaultError::tract_full());
      // As much as the data needs: doubled while more than half would be
      // live, and new blocks enough for the blocks asked for and a quantum
      // besides (the growth lands ahead of the plow).
      std::uint64_t target = length;
      do {
        target = 2 * live > target ? doubled(target) : target + 4 * reap_quantum(target);
      } while (target < UINT64_MAX / 2 && target - length < blocks + reap_quantum(target));
      if (auto r = grow(target, now); !r) return std::unexpected(r.error());
      grown = true;
      lifts = 0;
      continue;
    }
    // One pass: the fence gives way while the window moves; the spines the
    // commit writes set it again.
    tract_.fence.reset();
    auto moved = reap_fitting_runs(std::max(q, 2 * blocks), std::min(q, in_use));
    if (!moved) return std::unexpected(moved.error());
    if (*moved == 0) {
      stalled = true;
      if (auto r = refresh_fence(); !r) return std::unexpected(r.error());
      continue;
    }
    if (auto r = commit(now); !r) return std::unexpected(r.error());
    ++passes;
    reaped += *moved;
    lifts = 0;
    if (floor_sub(length, tract_.plow - tract_.reap) <= dead_ahead) stalled = true;
  }
}

VaultResult<void> VaultCore::grow(std::uint64_t new_length, std::int64_t now) {
  const std::uint64_t old_length = tract_.length;
  if (new_length <= old_length) return {};
  if (auto r = ring_.mirror().extend(tract_.start + new_length); !r) return r;
  if (!ring_.head()) return std::unexpected(VaultError::corrupt("grow on pre-genesis vault"));
  const SpineBlock head = *ring_.head();
  // The live map describes the head: commits change it only once their spine
  // landed. What is pending goes.
  index_.root = head_root();
  index_.clear_transaction();
  const std::uint64_t plow = head.plow;
  tract_.plow = plow + (old_length + new_length - plow % new_length) % new_length;
  tract_.reap = tract_.plow - old_length;
  tract_.length = new_length;
  return commit(now);
}

}  // namespace belmistrad
