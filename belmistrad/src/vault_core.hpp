#pragma once
// The engine behind a Vault: the index over the tract, the spine ring that
// records each commit, and what keeps the tract writable (the rollback fence
// and heartbeat spines, reaping, rescue and growth). One thread owns it;
// nothing here locks. Every `now` is whole seconds since the Unix epoch, read
// by the caller.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "belmistrad/repair.hpp"
#include "belmistrad/vault.hpp"
#include "hamt_index.hpp"
#include "hamt_walk.hpp"
#include "root_record.hpp"
#include "spine.hpp"

namespace belmistrad {

// Blocks one reap step moves at most: L / 64, but at least 16 until that is 17.
std::uint64_t reap_quantum(std::uint64_t tract_length);

class VaultCore {
 public:
  // A new vault in the banded layout: root slots, kFormatBands spine bands of
  // kFormatStay laps each, and the tract; its root record and genesis spine.
  static VaultResult<VaultCore> format(Mirror mirror, std::int64_t now);
  // The committed state the ring's head names, with what was lost in `report`
  // (when given). The repair open prunes every pointer whose target is lost
  // instead of failing.
  static VaultResult<VaultCore> open(SpineRing ring, std::uint64_t tract_start,
                                 std::optional<RootRecord> root, RepairReport* report,
                                 OpenMode mode = OpenMode::ordinary);
  static VaultResult<std::pair<VaultCore, RepairReport>> repair_open(Mirror mirror, std::int64_t now);

  // The vault's operations, which the public Vault forwards (vault.hpp says
  // what each does).
  VaultResult<void> commit(std::int64_t now);
  VaultResult<PutOutcome> put(const Key& key, base::ByteView value, std::int64_t now);
  VaultResult<bool> delete_key(const Key& key);
  VaultResult<bool> value_matches(const Key& key, base::ByteView value);
  VaultResult<std::optional<base::Bytes>> lookup(const Key& key);
  VaultResult<void> grow(std::uint64_t new_length, std::int64_t now);
  VaultResult<bool> reap_step(std::int64_t now);
  VaultResult<std::uint64_t> reap(std::uint64_t positions, std::int64_t now);
  VaultResult<std::uint64_t> rescue(std::int64_t now);
  VaultResult<void> reserve(std::uint64_t blocks, std::int64_t now);
  VaultResult<std::uint64_t> reap_pending(std::uint64_t positions, std::uint64_t keep);
  VaultResult<bool> discard_pending();

  const TractState& tract() const { return tract_; }
  const std::optional<RootRecord>& root() const { return root_; }
  const HamtIndex& index() const { return index_; }
  SpineRing& ring() { return ring_; }
  const SpineRing& ring() const { return ring_; }
  Mirror& mirror() { return ring_.mirror(); }
  const LiveMap& live() const { return live_; }
  const FurrowSet& furrows() const { return furrows_; }
  std::uint64_t live_count() const {
    return live_.size() + furrows_.size() + (scan_ ? scan_->unscanned : 0);
  }
  VaultResult<SettleStep> settle(std::uint64_t budget, std::int64_t now);
  bool settled() const { return !scan_; }
  std::uint64_t key_count() const;
  bool zero_on_delete() const { return zero_on_delete_; }
  void set_zero_on_delete(bool on) { zero_on_delete_ = on; }
  void set_one_sync_commits(bool on) { one_sync_ = on; }
  bool has_pending() const;

 private:
  explicit VaultCore(SpineRing ring) : ring_(std::move(ring)) {}

  TractAccess access() { return TractAccess{ring_.mirror(), tract_, live_, furrows_}; }
  VaultResult<bool> delete_once(const Key& key);
  ChildSlot head_root() const;
  SpineBlock next_spine(std::int64_t now) const;
  VaultResult<void> heartbeat(std::int64_t now);
  // Room for `blocks` at the plow with nothing pending: the fence lifted by
  // spines, dead space reaped (a lap at most, while it pays), or the tract
  // grown as much as the data needs, once. Commits only the head's state and
  // the reap's moves.
  VaultResult<void> make_room(std::uint64_t blocks, std::int64_t now);
  VaultResult<std::uint64_t> make_room_passes(std::uint64_t blocks, std::int64_t now);
  VaultResult<void> refresh_fence();
  VaultResult<void> flush_root(std::int64_t now);
  VaultResult<void> reset_index();
  // Reaps the longest part of the next `n` positions whose moves, and the index
  // nodes the commit after them writes, fit ahead of the plow: within the fence
  // and a lap of the reap cursor, and onto no block that stays live until that
  // commit lands, with `keep` blocks to spare there. Returns the positions
  // reaped; with none, nothing changed.
  VaultResult<std::uint64_t> reap_fitting(std::uint64_t n, std::uint64_t keep = 0);
  // Reaps up to `positions`, window after window: the first of `first`
  // positions as reap_fitting takes it, each further one of a quantum only
  // while it fits whatever it moves. Stops at the first window cut short;
  // commits nothing.
  VaultResult<std::uint64_t> reap_fitting_runs(std::uint64_t positions, std::uint64_t first,
                                               std::uint64_t keep = 0);
  // After a failed sync: no spine may name a block written since the last
  // commit, so every pending change is dropped (the index goes back to the
  // head) and the reap cursor moves back to cover every block the head needs.
  void drop_unsynced();
  // The reap cursor that puts the oldest live block, in log order from the
  // plow back around the ring, first in the window.
  std::uint64_t reap_over_live(std::uint64_t plow, std::uint64_t length) const;
  // Open's hint to the read device to read the committed state's region ahead.
  void hint_live_region(const SpineBlock& head);
  // Values the pointers an open pruned held, for spines without a count of
  // values: one for a leaf the walk read; for a block lost whole, the values
  // under its route in the newest older spine whose index reaches another
  // whole block there (one when none does).
  std::uint64_t values_under_lost(const WalkResult& walk);
  // Open's fix-up when the repair pruned pointers: commit, else double the
  // tract in place and commit again.
  bool commit_fixups(std::int64_t t);
  // Open's removal of a head spine it passed over from the ring: its slot
  // blanked, or, where `wrapped` (every slot of the band has held a spine),
  // written over by a spine of the head's state.
  void forget_passed(const SpineBlock& passed, bool wrapped, std::int64_t t);
  // Open's rescue of a legacy tract whose fence leaves too little room.
  void relieve_legacy_fence(std::int64_t t);

  // What a deferred open left unread: the walk over the head's index, and
  // the blocks it will find that commits have retired since.
  struct OpenScan {
    SteppedRepairWalk walk;
    std::uint64_t keys = 0;       // values the head named
    std::uint64_t unscanned = 0;  // the head's live blocks not in the live map yet
    LiveMap retired;
    // The head's blocks lie between these plow positions; the platform is
    // told to read them ahead from `hinted` on, a stretch for every
    // kHintEvery pointers the steps may read (`credit` of them not spent).
    std::uint64_t hinted = 0;
    std::uint64_t end = 0;
    std::uint64_t credit = 0;
  };
  // Tells the read device to read the head's blocks ahead of a step that may
  // read `budget` pointers.
  void hint_scan_stretch(std::uint64_t budget);
  // Opens without reading the index below its top block, when the head says
  // where its blocks lie; false when it cannot (the caller walks).
  VaultResult<bool> open_deferred(const SpineBlock& head);
  // Settles what is left, then applies the prunes it found.
  VaultResult<void> settle_all(std::int64_t now);
  VaultResult<void> finish_scan(std::int64_t now, RepairReport& found);
  // Cuts the pointers the scan found lost out of the index (pending changes).
  VaultResult<void> apply_prunes();

  TractState tract_;
  std::optional<RootRecord> root_;
  HamtIndex index_;
  SpineRing ring_;
  LiveMap live_;
  FurrowSet furrows_;
  std::uint64_t keys_ = 0;  // values the head's index holds
  bool zero_on_delete_ = false;
  bool one_sync_ = false;
  bool zeroed_ = false;  // a zeroing delete wrote since the last spine
  std::uint64_t drops_ = 0;  // times drop_unsynced threw pending changes away
  std::optional<OpenScan> scan_;
  // Lost pointers the scan found: cut at every commit until one lands.
  std::vector<std::pair<Key, StoredPtr>> prunes_;
};

// The engine's way through the public Vault: the core it wraps, and a Vault
// around a core.
struct VaultAccess {
  static VaultCore& core(Vault& v) { return *v.core_; }
  static const VaultCore& core(const Vault& v) { return *v.core_; }
  static Vault wrap(VaultCore core);
};

}  // namespace belmistrad
