#pragma once
// The open vault: keyed values in the tract of a pair of block files, made
// durable by commits. One thread owns it; nothing here locks. Every `now` is
// whole seconds since the Unix epoch, read by the caller.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/bytes.hpp"
#include "belmistrad/error.hpp"
#include "belmistrad/mirror.hpp"
#include "belmistrad/repair.hpp"

namespace belmistrad {

// What a put did besides storing its value.
enum class PutOutcome : std::uint8_t {
  stored,
  // To make room the put went back to the last commit (reaping, rescue or
  // growth, which commit on their own): every change made since that commit
  // before this put is gone, and the caller must apply those writes again
  // before it commits. A put never commits the changes before it.
  stored_after_reset,
};

// Where the vault stands, for statistics and logs.
struct VaultShape {
  std::optional<std::uint64_t> head_gen;  // the head spine's; none without one
  std::uint64_t tract_length = 0;         // blocks
  std::uint64_t plow = 0;                 // blocks ever appended
  std::uint64_t reap = 0;                 // the reap cursor
  bool degraded = false;                  // the mirror runs on one file
};

// A step of settling a deferred open.
struct SettleStep {
  bool done = false;
  // On the step that finished: what the walk found lost on both files (the
  // pointers it pruned and the values they held).
  std::optional<RepairReport> found;
};

class VaultCore;
class BackgroundRestore;

class Vault {
 public:
  // A new vault in the banded layout: root slots, spine bands and the tract;
  // its root record and genesis spine.
  static VaultResult<Vault> format(Mirror mirror, std::int64_t now);
  // The open that prunes every pointer whose target is lost instead of
  // failing, with what it cut.
  static VaultResult<std::pair<Vault, RepairReport>> repair_open(Mirror mirror, std::int64_t now);

  Vault(Vault&&) noexcept;
  Vault& operator=(Vault&&) noexcept;
  ~Vault();

  // Makes every pending change durable with one spine.
  VaultResult<void> commit(std::int64_t now);
  VaultResult<PutOutcome> put(const Key& key, base::ByteView value, std::int64_t now);
  // Removes the key (pending until commit); false when it held no value.
  VaultResult<bool> delete_key(const Key& key);
  // True when the key's committed, unchanged leaf holds exactly these bytes.
  VaultResult<bool> value_matches(const Key& key, base::ByteView value);
  VaultResult<std::optional<base::Bytes>> lookup(const Key& key);
  // Enlarges the tract and commits the new geometry. Pending changes are dropped.
  VaultResult<void> grow(std::uint64_t new_length, std::int64_t now);
  // Relocates at most one reap quantum and commits; false when no room was made.
  VaultResult<bool> reap_step(std::int64_t now);
  // With nothing pending, relocates up to `positions` from the reap cursor in
  // windows of a quantum, as many as fit ahead of the plow with the index
  // nodes they change, and commits them once; gives the positions reaped
  // (none: no room was made). A fence that lags is first lifted with a spine,
  // as the reap step does.
  VaultResult<std::uint64_t> reap(std::uint64_t positions, std::int64_t now);
  // With a batch pending, relocates up to `positions` from the reap cursor
  // within the same transaction, window after window as far as the moves and
  // every index node the commit writes fit ahead of the plow with `keep`
  // blocks to spare there, within the fence: the fence rises only with the
  // spines after the commit, so what this reap takes under it the next
  // batches cannot have. Commits nothing; the room reaped is free once the
  // batch's commit lands. Gives the positions reaped; none before a deferred
  // open is settled. On an error the batch is as it was before the call.
  VaultResult<std::uint64_t> reap_pending(std::uint64_t positions, std::uint64_t keep);
  // Goes back to the head and makes room for a reap quantum and eight blocks
  // at the plow; gives the reap passes it committed.
  VaultResult<std::uint64_t> rescue(std::int64_t now);
  // With nothing pending, makes room for `blocks` at the plow before a batch
  // is applied; with changes pending it does nothing.
  VaultResult<void> reserve(std::uint64_t blocks, std::int64_t now);
  // Puts the index back to the head spine's root, dropping every pending change;
  // true when something was pending.
  VaultResult<bool> discard_pending();

  // Reads up to `budget` index pointers of what a deferred open left unread
  // (checking them as the repair open does, mending the primary from the
  // secondary): the live map is whole once it is done, and what is lost on
  // both files is pruned (committed at once when nothing else is pending).
  // Any reap, and a put or delete that meets damage, settles the rest first.
  VaultResult<SettleStep> settle(std::uint64_t budget, std::int64_t now);
  bool settled() const;

  // Rebuilds `file` of the pair onto `device` from the file the vault runs
  // on alone, in steps between the vault's other work, while it serves reads
  // and writes: restore_step copies up to `budget` blocks a step, telling
  // Restoring events as it goes, and gives true once the file is whole and
  // back in the mirror. A step that fails drops the rebuild (the vault runs
  // on alone, the next open rebuilds the file) and gives the error.
  // `found_blocks`, when given, is the length the file had when its opener
  // found it: past it the file is blank, and the copy writes there without
  // reading it first (as it does past the device's present length).
  void restore_beside(std::unique_ptr<BlockDevice> device, VaultFile file,
                      std::optional<std::uint64_t> found_blocks = std::nullopt);
  bool restoring() const { return restore_ != nullptr; }
  VaultResult<bool> restore_step(std::uint64_t budget, std::int64_t now);

  VaultShape shape() const;
  // Tract blocks in use: live values and their furrows.
  std::uint64_t live_count() const;
  // Values the committed index holds, with the pending changes.
  std::uint64_t key_count() const;
  bool zero_on_delete() const;
  void set_zero_on_delete(bool on);
  // Commits that send their spine out with the blocks it names, one sync of
  // each file (both at once), instead of syncing the blocks first and the
  // spine after them. The spine then carries the digest of those blocks and
  // the count of values the commit wrote, and an open takes it only when the
  // files hold those blocks whole; else the spine before it is the head, and
  // since the open cannot tell a commit cut off in its syncs from one whose
  // blocks were damaged on both files after it returned, the values it wrote
  // are counted lost. Off after open and format; commits that grew the
  // tract, and zeroing deletes, still sync twice.
  void set_one_sync_commits(bool on);
  // Whether the index differs from the head spine's root or holds unbooked work.
  bool has_pending() const;

 private:
  friend struct VaultAccess;
  explicit Vault(std::unique_ptr<VaultCore> core);

  std::unique_ptr<VaultCore> core_;
  std::unique_ptr<BackgroundRestore> restore_;  // dropped before the core
};

}  // namespace belmistrad
