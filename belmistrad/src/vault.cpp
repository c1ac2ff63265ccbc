// The public vault forwards to the engine's core.

#include "belmistrad/vault.hpp"

#include "open_order.hpp"
#include "vault_core.hpp"
#include "vault_restore.hpp"

namespace belmistrad {

// The core lives on the heap, so moving a Vault hands over a pointer and the core's own address
// stays the same.
Vault VaultAccess::wrap(VaultCore core) {
  return Vault(std::make_unique<VaultCore>(std::move(core)));
}

Vault::Vault(std::unique_ptr<VaultCore> core) : core_(std::move(core)) {}
// A moved-from Vault has a null core_, and the forwarding calls below dereference it unchecked:
// only assign to it or destroy it.
Vault::Vault(Vault&&) noexcept = default;
Vault& Vault::operator=(Vault&& other) noexcept {
  restore_.reset();  // before the core whose file it reads
  core_ = std::move(other.core_);
  restore_ = std::move(other.restore_);
  return *this;
}
Vault::~Vault() = default;

VaultResult<Vault> Vault::format(Mirror mirror, std::int64_t now) {
  auto core = VaultCore::format(std::move(mirror), now);
  if (!core) return std::unexpected(core.error());
  return VaultAccess::wrap(std::move(*core));
}

VaultResult<std::pair<Vault, RepairReport>> Vault::repair_open(Mirror mirror, std::int64_t now) {
  auto opened = VaultCore::repair_open(std::move(mirror), now);
  if (!opened) return std::unexpected(opened.error());
  return std::pair{VaultAccess::wrap(std::move(opened->first)), std::move(opened->second)};
}

VaultResult<std::variant<Vault, Mirror>> open_existing(Mirror mirror, RepairReport* report,
                                                       OpenMode mode) {
  auto opened = open_core(std::move(mirror), report, mode);
  if (!opened) return std::unexpected(opened.error());
  // A mirror in place of a core means no vault was opened; ownership of it goes back to the
  // caller.
  if (auto* m = std::get_if<Mirror>(&*opened)) return std::variant<Vault, Mirror>{std::move(*m)};
  return std::variant<Vault, Mirror>{VaultAccess::wrap(std::move(std::get<VaultCore>(*opened)))};
}

// A failed sync drops the pending changes, while a spine that fails to append keeps them for the
// next commit. An error can also come after the new spine has landed, from refreshing the fence or
// rotating the band.
VaultResult<void> Vault::commit(std::int64_t now) { return core_->commit(now); }
VaultResult<PutOutcome> Vault::put(const Key& key, base::ByteView value, std::int64_t now) {
  return core_->put(key, value, now);
}
// False means the key was absent. The index change waits for a commit, but with zeroing on, the
// value's blocks are overwritten at once.
VaultResult<bool> Vault::delete_key(const Key& key) { return core_->delete_key(key); }
VaultResult<bool> Vault::value_matches(const Key& key, base::ByteView value) {
  return core_->value_matches(key, value);
}
VaultResult<std::optional<base::Bytes>> Vault::lookup(const Key& key) {
  return core_->lookup(key);
}
VaultResult<void> Vault::grow(std::uint64_t new_length, std::int64_t now) {
  return core_->grow(new_length, now);
}
VaultResult<bool> Vault::reap_step(std::int64_t now) { return core_->reap_step(now); }
VaultResult<std::uint64_t> Vault::reap(std::uint64_t positions, std::int64_t now) {
  return core_->reap(positions, now);
}
VaultResult<std::uint64_t> Vault::rescue(std::int64_t now) { return core_->rescue(now); }
VaultResult<std::uint64_t> Vault::reap_pending(std::uint64_t positions, std::uint64_t keep) {
  return core_->reap_pending(positions, keep);
}
VaultResult<void> Vault::reserve(std::uint64_t blocks, std::int64_t now) {
  return core_->reserve(blocks, now);
}
// Returns whether there was anything to drop. The index goes back to the head; the plow does not,
// so blocks already appended still take up tract space.
VaultResult<bool> Vault::discard_pending() { return core_->discard_pending(); }

VaultResult<SettleStep> Vault::settle(std::uint64_t budget, std::int64_t now) {
  return core_->settle(budget, now);
}
bool Vault::settled() const { return core_->settled(); }

void Vault::restore_beside(std::unique_ptr<BlockDevice> device, VaultFile file,
                           std::optional<std::uint64_t> found_blocks) {
  // The length has to be read here, before the next line moves the device away.
  const std::uint64_t blank_from = found_blocks.value_or(device->length_blocks());
  restore_ = std::make_unique<BackgroundRestore>(std::move(device), file, blank_from);
}

// True means nothing is left to do, also when no restore was set up. An error ends the restore as
// completion does, so the call after a failed one returns true.
VaultResult<bool> Vault::restore_step(std::uint64_t budget, std::int64_t now) {
  if (!restore_) return true;
  auto done = restore_->step(*core_, budget, now);
  if (!done || *done) restore_.reset();
  return done;
}

// The plow and reap are running counters, not positions, and include appends not yet committed,
// while the generation is that of the last spine. Without a head, head_gen keeps its default.
VaultShape Vault::shape() const {
  VaultShape s;
  if (const auto& head = core_->ring().head()) s.head_gen = head->gen;
  s.tract_length = core_->tract().length;
  s.plow = core_->tract().plow;
  s.reap = core_->tract().reap;
  s.degraded = core_->ring().mirror().degraded();
  return s;
}
// Counts blocks a deferred open has yet to scan: 10 live, 5 furrow and 3 unscanned give 18.
std::uint64_t Vault::live_count() const { return core_->live_count(); }
// Includes uncommitted changes: 5 committed keys and a pending delta of -2 give 3, and the result
// stops at zero.
std::uint64_t Vault::key_count() const { return core_->key_count(); }
bool Vault::zero_on_delete() const { return core_->zero_on_delete(); }
void Vault::set_zero_on_delete(bool on) { core_->set_zero_on_delete(on); }
// Only a permission: a commit still syncs the blocks before writing the spine if a zeroing delete
// ran since the last one or the appended seals do not reach the plow.
void Vault::set_one_sync_commits(bool on) { core_->set_one_sync_commits(on); }
bool Vault::has_pending() const { return core_->has_pending(); }

}  // namespace belmistrad
