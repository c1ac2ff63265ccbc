#pragma once
// The storage thread: one thread owns the open vault and serves the vault
// mailbox in passes. A pass takes every request already queued, answers its
// reads at once, applies its writes in queue order and makes them durable with
// one commit (group commit), then gives every writer of the pass the same
// outcome. Before the writes it pre-sizes the tract and makes room for the
// batch at the plow; a commit refused for want of room rescues (growing the
// tract once at most) and applies the batch again, so a batch is durable whole
// or not at all. Its writers hear as soon as the commit is durable; then it
// reaps the dead space the commit left, before the next pass, and reports
// slow commits.
// While the mailbox is quiet it reads what the open left of the index, then
// rebuilds a file the open found lost or behind (serving from the other
// meanwhile), then checks the mirror once, a few blocks at a time, and logs
// what it mended and what neither file holds.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "belmistrad/events.hpp"
#include "belmistrad/mirror_check.hpp"
#include "belmistrad/vault.hpp"
#include "yelb/repair_tally.hpp"
#include "yelb/request.hpp"

namespace yelb {

using belmistrad::VaultResult;

// What a pass needs of the vault it serves. The storage thread drives a
// belmistrad::Vault through it; tests drive a scripted double.
class PassVault {
 public:
  virtual ~PassVault() = default;
  virtual VaultResult<std::optional<base::Bytes>> lookup(const EntryKey& key) = 0;
  virtual VaultResult<bool> value_matches(const EntryKey& key, base::ByteView value) = 0;
  virtual VaultResult<belmistrad::PutOutcome> put(const EntryKey& key, base::ByteView value,
                                                  std::int64_t now) = 0;
  // False when the key held no value.
  virtual VaultResult<bool> remove(const EntryKey& key) = 0;
  virtual VaultResult<void> commit(std::int64_t now) = 0;
  virtual VaultResult<void> grow(std::uint64_t new_length, std::int64_t now) = 0;
  virtual VaultResult<void> rescue(std::int64_t now) = 0;
  // With nothing pending, makes room at the plow for `blocks` blocks.
  virtual VaultResult<void> reserve(std::uint64_t blocks, std::int64_t now) = 0;
  // With a pass's writes pending, relocates up to `positions` from the reap
  // cursor within the same transaction, as far as fits with `keep` blocks to
  // spare for the passes after it; commits nothing
  // (belmistrad::Vault::reap_pending). On an error the writes are as before.
  virtual VaultResult<void> reap_pending(std::uint64_t positions, std::uint64_t keep) = 0;
  // Puts the index back to the head spine's root (pending changes dropped).
  virtual VaultResult<void> discard_pending() = 0;
  virtual bool has_head() = 0;
  virtual bool degraded() = 0;
  // gen, tract length, plow, reap and the live count.
  virtual VaultStats stats() = 0;
  // One step of reading what an open left of the index unread
  // (belmistrad::Vault::settle); true once nothing is left.
  virtual VaultResult<bool> settle(std::uint64_t budget, std::int64_t now) {
    (void)budget;
    (void)now;
    return true;
  }
  // One step of rebuilding a file the open found lost or behind, while the
  // vault serves from the other (belmistrad::Vault::restore_step), copying up
  // to `budget` blocks; true once nothing is left to rebuild.
  virtual VaultResult<bool> restore(std::uint64_t budget, std::int64_t now) {
    (void)budget;
    (void)now;
    return true;
  }
  // One step of the mirror check (belmistrad::MirrorCheck); a vault without
  // a mirror to check is done at once.
  virtual VaultResult<belmistrad::MirrorCheckStep> check_mirror(std::uint64_t budget) {
    (void)budget;
    belmistrad::MirrorCheckStep done;
    done.done = true;
    return done;
  }
};

// How fast the storage thread checks the mirror while the mailbox is quiet:
// `blocks` blocks every `every` (about 2.5 MB/s by default).
struct MirrorCheckPace {
  std::uint64_t blocks = 32;
  std::chrono::milliseconds every{50};
};

// Hears the values that settling an open found lost on both files.
using SettledSink = std::function<void(std::uint64_t values_lost)>;

// A PassVault over an open engine vault, which it owns. What settling finds
// is logged, and told to `on_settled` when given.
std::unique_ptr<PassVault> engine_pass_vault(belmistrad::Vault vault, SettledSink on_settled = {});

// Whole seconds since the Unix epoch; 0 when the clock reads earlier.
std::int64_t unix_time_secs(base::Clock& clock);
std::int64_t unix_time_secs();

// Rounds of applying a batch whose puts had to make room.
inline constexpr std::uint32_t kMaxAttempts = 40;
inline constexpr std::uint64_t kSlowCommitMs = 200;

// The outcome every writer of a pass receives.
using PassOutcome = std::expected<void, std::string>;

// The whole write phase of one pass over `writes` (queue order): the writes
// applied, room for the passes to come reaped in the same transaction once
// the room ahead runs short, and one commit (more only when the tract had no
// room: the rescue's). What every writer hears; a pass that fails leaves
// nothing pending: its writes are all durable or none.
PassOutcome run_write_phase(PassVault& vault, const std::vector<VaultWrite>& writes,
                            base::Clock& clock);

// Serves passes until every sender of the mailbox is gone and it is empty,
// then drops the vault.
void vault_thread_main(std::unique_ptr<PassVault> vault, MailboxReceiver mailbox,
                       base::Clock& clock = base::system_clock(), MirrorCheckPace pace = {});

// Creates the mailbox and starts the detached thread "yelb-librarian" serving
// it; the mailbox's sending end comes back, or the platform's error text.
// `on_closed` runs on that thread once the vault is dropped (its files closed).
std::expected<Mailbox, std::string> start_vault_thread(std::unique_ptr<PassVault> vault,
                                                       std::function<void()> on_closed = {});

// The line that tells the repairs of one file made since the last such line.
std::string repair_line(belmistrad::VaultFile file, const belmistrad::RepairCounts& counts);

// The storage service's event sink: every engine event becomes a log line,
// and the repairs and rebuild progress told are kept in `repairs` when given.
void log_storage_event(const belmistrad::StorageEvent& event);
class LogEventSink final : public belmistrad::StorageEventSink {
 public:
  LogEventSink() = default;
  explicit LogEventSink(std::shared_ptr<RepairTally> repairs) : repairs_(std::move(repairs)) {}
  void on_event(const belmistrad::StorageEvent& event) override {
    if (repairs_ && event.kind == belmistrad::StorageEvent::Kind::Repaired) {
      repairs_->add(event.file, event.repairs);
    }
    if (repairs_ && event.kind == belmistrad::StorageEvent::Kind::Restoring) {
      repairs_->restoring({event.file, event.blocks, event.total});
    }
    // A pair that loses one file in a session serves from the other.
    if (repairs_ && event.kind == belmistrad::StorageEvent::Kind::PrimaryDropped) {
      repairs_->serving_alone(belmistrad::VaultFile::secondary);
    }
    if (repairs_ && event.kind == belmistrad::StorageEvent::Kind::MirrorDegraded) {
      repairs_->serving_alone(belmistrad::VaultFile::primary);
    }
    log_storage_event(event);
  }

 private:
  std::shared_ptr<RepairTally> repairs_;
};

}  // namespace yelb
