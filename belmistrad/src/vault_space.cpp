// Keeping the tract writable: the put's recovery from a blocked or full tract,
// the reap step, the rescue and growth.

#include <algorithm>
#include <unordered_set>

#include "reap.hpp"
#include "records.hpp"
#include "vault_core.hpp"

namespace belmistrad {
namespace {

std::uint64_t floor_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::uint64_t doubled(std::uint64_t n) { return n > UINT64_MAX / 2 ? UINT64_MAX : 2 * n; }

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

VaultResult<std::uint64_t> VaultCore::reap_fitting(std::uint64_t n) {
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
    auto moved = reap_fitting(std::min(q, in_use));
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
