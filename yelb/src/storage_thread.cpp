#include "yelb/storage_thread.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <limits>
#include <thread>
#include <type_traits>

#include "base/format.hpp"
#include "base/thread.hpp"
#include "belmistrad/runs.hpp"
#include "logging/library_log.hpp"
#include "yelb/vault_open.hpp"
#include "yelb_log.hpp"

namespace yelb {
namespace {

using belmistrad::PutOutcome;
using belmistrad::VaultError;
using belmistrad::VaultErrorKind;
using logging::LibraryLevel;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kGrowLoopExhausted =
    "vault grow loop exhausted \xE2\x80\x94 growth is not sticking (batch)";

// A pass reaps once less than a 1/kReclaimBelow of the tract is free ahead of
// the plow: up to a 1/kReclaimStretch of it, and up to kPassesReaped times the
// blocks the pass may append, so that a small pass stays quick.
constexpr std::uint64_t kReclaimBelow = 8;
constexpr std::uint64_t kReclaimStretch = 8;
constexpr std::uint64_t kPassesReaped = 4;
// Index pointers one idle step of settling an open reads; right after a
// request was served, steps read one pointer, doubling with every
// idle step, so that the requests that follow wait little behind them.
constexpr std::uint64_t kSettleBudget = 128;
constexpr std::uint64_t kBusySettleBudget = 1;
// Blocks one step of rebuilding a file copies: a few milliseconds of disk, so
// that a request waits little behind it.
constexpr std::uint64_t kRestoreBudget = 256;
// How long a pass waits for the writers of the last commit that have not
// come back yet (each sends its next write once its reply reaches it).
constexpr std::chrono::microseconds kGroupGather{150};

bool is_write(const VaultRequest& r) {
  return std::holds_alternative<PutRequest>(r) || std::holds_alternative<DeleteRequest>(r) ||
         std::holds_alternative<BatchRequest>(r);
}

std::size_t writers_in(const std::deque<VaultRequest>& queue) {
  return static_cast<std::size_t>(std::count_if(queue.begin(), queue.end(), is_write));
}

// Takes every request waiting in the mailbox. When the queue holds writes
// but fewer writers than shared the last commit, the others are given a
// moment to come back, so that concurrent writers keep sharing one commit
// (one sync of each file) instead of taking turns; a lone writer never
// waits. Gives the writers the pass serves.
std::size_t gather(MailboxReceiver& mailbox, std::deque<VaultRequest>& queue,
                   std::size_t last_writers) {
  auto take = [&] {
    for (;;) {
      auto more = mailbox.try_recv();
      if (!more) return more.error() == base::RecvError::closed;
      queue.push_back(std::move(*more));
    }
  };
  bool closed = take();
  std::size_t writers = writers_in(queue);
  if (writers == 0 || writers >= last_writers) return writers;
  const auto until = std::chrono::steady_clock::now() + kGroupGather;
  while (!closed && writers < last_writers && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
    closed = take();
    writers = writers_in(queue);
  }
  return writers;
}

std::uint64_t doubled(std::uint64_t n) { return n > kMax / 2 ? kMax : 2 * n; }

std::string grow_failed(const VaultError& e) { return "vault grow: " + e.message(); }

// Blocks a batch is likely to append before its commit lands: each value's
// leaf and furrows, and two index nodes per write for the paths it changes,
// but no more nodes than about twice a full index over the `live` blocks
// has (a node holds up to 32 children): writes that rewrite stored values
// share most of their nodes. A batch that needs more makes its room as it
// goes (a put that makes room starts the round again with twice as much).
std::uint64_t batch_blocks(const std::vector<VaultWrite>& writes, std::uint64_t live) {
  std::uint64_t values = 0;
  for (const VaultWrite& w : writes) {
    if (!w.value) continue;
    const std::uint64_t size = w.value->size();
    values += size <= belmistrad::kPayloadPerBlock ? 1 : belmistrad::furrow_count(size) + 1;
  }
  const std::uint64_t nodes = std::min<std::uint64_t>(2 * writes.size(), live / 16 + 64);
  return 16 + values + nodes;
}

// Applies every write in order, after room for the whole batch was made at
// the plow. A put that had to go back to the last commit (it made room with
// a commit of its own) dropped the writes applied before it in this round, so
// the round starts over with room for twice as much; the rounds are bounded
// like the attempts. Gives whether anything changed.
VaultResult<bool> apply_writes(PassVault& v, const std::vector<VaultWrite>& writes,
                               std::int64_t now) {
  std::uint64_t need = batch_blocks(writes, v.stats().live);
  for (std::uint32_t round = 1;; ++round) {
    if (auto r = v.reserve(need, now); !r) return std::unexpected(r.error());
    bool changed = false;
    bool reset = false;
    for (const VaultWrite& w : writes) {
      if (!w.value) {
        auto removed = v.remove(w.key);
        if (!removed) return std::unexpected(removed.error());
        changed = changed || *removed;
        continue;
      }
      auto same = v.value_matches(w.key, *w.value);
      if (!same) return std::unexpected(same.error());
      if (*same) continue;
      auto put = v.put(w.key, *w.value, now);
      if (!put) return std::unexpected(put.error());
      changed = true;
      if (*put == PutOutcome::stored_after_reset) {
        reset = true;
        break;
      }
    }
    if (!reset) return changed;
    if (round == kMaxAttempts) return std::unexpected(VaultError::tract_full());
    need = doubled(need);
  }
}

// Makes room after a commit refused for want of it: back to the head, and the
// rescue (which grows the tract when it must); the caller then applies the
// writes again.
VaultResult<void> make_room(PassVault& v, const VaultError& refused, std::int64_t now) {
  if (refused.kind != VaultErrorKind::TractFull && refused.kind != VaultErrorKind::RollbackFence) {
    return std::unexpected(refused);
  }
  if (!v.has_head()) {
    return std::unexpected(VaultError::corrupt("rescue on pre-genesis vault"));
  }
  if (auto r = v.discard_pending(); !r) return r;
  return v.rescue(now);
}

// With the pass's writes applied, once the room ahead runs short and more
// than a quarter of the tract is dead: reaps within the pass's own
// transaction, so the room is free once its commit lands and no commit of its
// own is spent on it. It leaves room for a pass like this one, `need` blocks,
// under the rollback fence, which rises only with the commits after it: the
// next pass finds its room without lifting the fence with commits of its own.
// A failed reap leaves the writes as they were; it is only logged, and the
// space is reclaimed by a later pass.
void reap_within_pass(PassVault& v, std::uint64_t need) {
  const VaultStats s = v.stats();
  const std::uint64_t window = std::min(s.plow - s.reap, s.tract_len);
  const std::uint64_t dead = window > s.live ? window - s.live : 0;
  if (dead <= s.tract_len / 4) return;
  const std::uint64_t ahead = s.tract_len - window;
  if (ahead >= s.tract_len / kReclaimBelow) return;
  const std::uint64_t stretch = std::min(s.tract_len / kReclaimStretch, kPassesReaped * need);
  if (auto r = v.reap_pending(stretch, need); !r) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: reap within the pass failed ({}) \xE2\x80\x94 the pass's writes "
                          "go ahead, the space is reclaimed later",
                          r.error().message()));
  }
}

// One attempt: apply, reap, then commit (making room and applying again when
// refused). Gives whether a commit landed.
VaultResult<bool> attempt(PassVault& v, const std::vector<VaultWrite>& writes, std::int64_t now) {
  auto changed = apply_writes(v, writes, now);
  if (!changed) return std::unexpected(changed.error());
  if (!*changed) return false;
  reap_within_pass(v, batch_blocks(writes, v.stats().live));
  if (auto c = v.commit(now); !c) {
    if (auto r = make_room(v, c.error(), now); !r) return std::unexpected(r.error());
    if (auto again = apply_writes(v, writes, now); !again) {
      return std::unexpected(again.error());
    }
    if (auto c2 = v.commit(now); !c2) return std::unexpected(c2.error());
  }
  return true;
}

PassOutcome apply_pass(PassVault& v, const std::vector<VaultWrite>& writes, std::uint64_t bytes,
                       base::Clock& clock) {
  {
    const VaultStats s = v.stats();
    const std::uint64_t headroom = bytes / 3072 + 64;
    const std::uint64_t need = s.live > kMax - headroom ? kMax : s.live + headroom;
    if (s.tract_len < need) {
      std::uint64_t grown = s.tract_len == 0 ? 1 : s.tract_len;
      while (grown < need) grown = doubled(grown);
      yelb_log(LibraryLevel::info,
               base::format("yelb: pre-sizing tract for a {}-byte batch \xE2\x80\x94 growing {} -> "
                            "{} blocks",
                            bytes, s.tract_len, grown));
      if (auto r = v.grow(grown, unix_time_secs(clock)); !r) {
        return std::unexpected(grow_failed(r.error()));
      }
    }
  }
  // A batch that still finds the tract full grows it once, by doubling; the
  // room the data needs was made before the writes were applied, so a second
  // failure is no want of space that growing would cure.
  for (bool grew = false;; grew = true) {
    auto r = attempt(v, writes, unix_time_secs(clock));
    if (r) return {};
    if (r.error().kind != VaultErrorKind::TractFull) {
      return std::unexpected(r.error().message());
    }
    if (grew) return std::unexpected(std::string(kGrowLoopExhausted));
    const std::uint64_t old = v.stats().tract_len;
    const std::uint64_t grown = doubled(old);
    yelb_log(LibraryLevel::info,
             base::format("yelb: tract full of live data \xE2\x80\x94 growing {} -> {} blocks (batch)",
                          old, grown));
    if (auto g = v.grow(grown, unix_time_secs(clock)); !g) {
      return std::unexpected(grow_failed(g.error()));
    }
  }
}

// The first failed lookup answers the whole request.
GetManyReply lookup_many(PassVault& v, const std::vector<EntryKey>& keys) {
  std::vector<std::optional<base::Bytes>> values;
  values.reserve(keys.size());
  for (const EntryKey& key : keys) {
    auto found = v.lookup(key);
    if (!found) return std::unexpected(found.error().message());
    values.push_back(std::move(*found));
  }
  return values;
}

void serve_pass(PassVault& v, std::deque<VaultRequest>& queue, base::Clock& clock) {
  std::vector<VaultWrite> writes;
  std::vector<base::OneShotSender<WriteReply>> writers;
  for (VaultRequest& request : queue) {
    std::visit(
        [&](auto& r) {
          using R = std::decay_t<decltype(r)>;
          if constexpr (std::is_same_v<R, GetRequest>) {
            auto found = v.lookup(r.key);
            GetReply reply = found ? GetReply(std::move(*found))
                                   : GetReply(std::unexpected(found.error().message()));
            (void)std::move(r.reply).send(std::move(reply));
          } else if constexpr (std::is_same_v<R, GetManyRequest>) {
            (void)std::move(r.reply).send(lookup_many(v, r.keys));
          } else if constexpr (std::is_same_v<R, QueryFlagRequest>) {
            (void)std::move(r.reply).send(v.degraded());
          } else if constexpr (std::is_same_v<R, StatsRequest>) {
            (void)std::move(r.reply).send(v.stats());
          } else if constexpr (std::is_same_v<R, PutRequest>) {
            writes.push_back(VaultWrite{r.key, std::move(r.value)});
            writers.push_back(std::move(r.reply));
          } else if constexpr (std::is_same_v<R, DeleteRequest>) {
            writes.push_back(VaultWrite{r.key, std::nullopt});
            writers.push_back(std::move(r.reply));
          } else {
            static_assert(std::is_same_v<R, BatchRequest>);
            for (VaultWrite& w : r.writes) writes.push_back(std::move(w));
            writers.push_back(std::move(r.reply));
          }
        },
        request);
  }
  queue.clear();
  if (writes.empty()) return;
  const PassOutcome outcome = run_write_phase(v, writes, clock);
  for (auto& writer : writers) (void)std::move(writer).send(WriteReply(outcome));
}

class EnginePassVault final : public PassVault {
 public:
  EnginePassVault(belmistrad::Vault vault, SettledSink on_settled)
      : v_(std::move(vault)), on_settled_(std::move(on_settled)) {}

  VaultResult<bool> settle(std::uint64_t budget, std::int64_t now) override {
    auto step = v_.settle(budget, now);
    if (!step) return std::unexpected(step.error());
    if (step->found) {
      log_settled(*step->found);
      if (on_settled_) on_settled_(step->found->values_lost);
    }
    return step->done;
  }

  VaultResult<bool> restore(std::uint64_t budget, std::int64_t now) override {
    return v_.restore_step(budget, now);
  }

  VaultResult<std::optional<base::Bytes>> lookup(const EntryKey& key) override {
    return v_.lookup(key);
  }
  VaultResult<bool> value_matches(const EntryKey& key, base::ByteView value) override {
    return v_.value_matches(key, value);
  }
  VaultResult<PutOutcome> put(const EntryKey& key, base::ByteView value,
                              std::int64_t now) override {
    return v_.put(key, value, now);
  }
  VaultResult<bool> remove(const EntryKey& key) override { return v_.delete_key(key); }
  VaultResult<void> commit(std::int64_t now) override { return v_.commit(now); }
  VaultResult<void> grow(std::uint64_t new_length, std::int64_t now) override {
    return v_.grow(new_length, now);
  }
  VaultResult<void> rescue(std::int64_t now) override { return done(v_.rescue(now)); }
  VaultResult<void> reserve(std::uint64_t blocks, std::int64_t now) override {
    return v_.reserve(blocks, now);
  }
  VaultResult<void> reap_pending(std::uint64_t positions, std::uint64_t keep) override {
    return done(v_.reap_pending(positions, keep));
  }
  VaultResult<void> discard_pending() override { return done(v_.discard_pending()); }
  bool has_head() override { return v_.shape().head_gen.has_value(); }
  bool degraded() override { return v_.shape().degraded; }
  VaultStats stats() override {
    VaultStats s;
    const belmistrad::VaultShape shape = v_.shape();
    s.gen = shape.head_gen.value_or(0);
    s.tract_len = shape.tract_length;
    s.plow = shape.plow;
    s.reap = shape.reap;
    s.live = v_.live_count();
    s.live_total = s.live;
    return s;
  }
  VaultResult<belmistrad::MirrorCheckStep> check_mirror(std::uint64_t budget) override {
    // Only the committed state is compared.
    if (v_.has_pending()) return belmistrad::MirrorCheckStep{};
    return check_.step(v_, budget);
  }

 private:
  template <class T>
  static VaultResult<void> done(const VaultResult<T>& r) {
    if (!r) return std::unexpected(r.error());
    return {};
  }
  belmistrad::Vault v_;
  SettledSink on_settled_;
  belmistrad::MirrorCheck check_;
};

// What the mirror check found over its lap.
struct CheckTotals {
  std::uint64_t checked = 0;
  std::uint64_t repaired = 0;
  std::uint64_t unrepaired = 0;
  void add(const belmistrad::MirrorCheckStep& s) {
    checked += s.checked;
    repaired += s.repaired;
    unrepaired += s.unrepaired;
  }
};

void log_mirror_check(const CheckTotals& t, bool degraded) {
  if (t.unrepaired != 0) {
    yelb_log(LibraryLevel::error,
             base::format("yelb: mirror check \xE2\x80\x94 {} block(s) whole on neither vault file: "
                          "the mirror cannot be repaired there ({} compared, {} mended)",
                          t.unrepaired, t.checked, t.repaired));
  } else if (degraded) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: mirror check stopped \xE2\x80\x94 the mirror file failed ({} "
                          "block(s) compared, {} mended)",
                          t.checked, t.repaired));
  } else if (t.repaired != 0) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: mirror check \xE2\x80\x94 {} block(s) compared, {} mended from "
                          "the other vault file",
                          t.checked, t.repaired));
  } else {
    yelb_log(LibraryLevel::info,
             base::format("yelb: mirror check \xE2\x80\x94 {} block(s) compared, both vault files "
                          "agree",
                          t.checked));
  }
}

}  // namespace

std::unique_ptr<PassVault> engine_pass_vault(belmistrad::Vault vault, SettledSink on_settled) {
  return std::make_unique<EnginePassVault>(std::move(vault), std::move(on_settled));
}

std::int64_t unix_time_secs(base::Clock& clock) {
  const auto since = clock.wall_now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::int64_t>(secs);
}

std::int64_t unix_time_secs() { return unix_time_secs(base::system_clock()); }

PassOutcome run_write_phase(PassVault& v, const std::vector<VaultWrite>& writes,
                            base::Clock& clock) {
  const auto t0 = clock.monotonic_now();
  std::uint64_t bytes = 0;
  for (const VaultWrite& w : writes) bytes += w.value ? w.value->size() : 0;
  PassOutcome outcome = apply_pass(v, writes, bytes, clock);
  // A failed pass leaves none of its writes pending: a later pass's commit
  // would make part of a batch durable that its writers heard had failed.
  if (!outcome) (void)v.discard_pending();
  const auto elapsed = clock.monotonic_now() - t0;
  const auto ms = static_cast<std::uint64_t>(
      std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
  if (ms > kSlowCommitMs) {
    yelb_log(LibraryLevel::warn,
             base::format("yelb: SLOW commit \xE2\x80\x94 {} op(s), {} bytes in {}ms (every vault "
                          "caller blocked behind it)",
                          writes.size(), bytes, ms));
  } else if (writes.size() > 1) {
    yelb_log(LibraryLevel::info,
             base::format("yelb: group commit \xE2\x80\x94 {} op(s), {} bytes in {}ms", writes.size(),
                          bytes, ms));
  }
  return outcome;
}

void vault_thread_main(std::unique_ptr<PassVault> vault, MailboxReceiver mailbox,
                       base::Clock& clock, MirrorCheckPace pace) {
  std::deque<VaultRequest> queue;
  std::size_t last_writers = 0;
  std::uint64_t budget = kSettleBudget;
  bool settling = true;
  bool restoring = true;
  bool checking = true;
  CheckTotals totals;
  for (;;) {
    std::optional<VaultRequest> first;
    if (settling) {
      // What the open left of the index unread is read first, a step at a
      // time while no request waits: the mirror check needs the whole live map.
      auto got = mailbox.try_recv();
      if (got) {
        first = std::move(*got);
      } else if (got.error() == base::RecvError::closed) {
        break;
      } else {
        auto done = vault->settle(budget, unix_time_secs(clock));
        budget = std::min(kSettleBudget, 2 * budget);
        if (!done) {
          yelb_log(LibraryLevel::warn,
                   base::format("yelb: reading the index after the open stopped \xE2\x80\x94 {} "
                                "(it is read again before the next reap)",
                                done.error().message()));
          settling = false;
          checking = false;
        } else if (*done) {
          settling = false;
        }
        continue;
      }
    } else if (restoring) {
      // A file the open found lost or behind is rebuilt next, a step at a
      // time while no request waits; reads and writes go on meanwhile.
      auto got = mailbox.try_recv();
      if (got) {
        first = std::move(*got);
      } else if (got.error() == base::RecvError::closed) {
        break;
      } else {
        auto done = vault->restore(kRestoreBudget, unix_time_secs(clock));
        if (!done) {
          yelb_log(LibraryLevel::warn,
                   base::format("yelb: rebuilding a vault file stopped ({}) \xE2\x80\x94 running "
                                "from the other alone; the next open rebuilds it",
                                done.error().message()));
          restoring = false;
        } else if (*done) {
          restoring = false;
        }
        continue;
      }
    } else if (checking) {
      auto got = mailbox.recv_until(std::chrono::steady_clock::now() + pace.every);
      if (got) {
        first = std::move(*got);
      } else if (got.error() == base::RecvError::closed) {
        break;
      } else {
        auto step = vault->check_mirror(pace.blocks);
        if (!step) {
          yelb_log(LibraryLevel::warn,
                   base::format("yelb: mirror check stopped \xE2\x80\x94 {}", step.error().message()));
          checking = false;
        } else {
          totals.add(*step);
          if (step->done) {
            log_mirror_check(totals, vault->degraded());
            checking = false;
          }
        }
        continue;
      }
    } else {
      first = mailbox.recv();
      if (!first) break;
    }
    queue.push_back(std::move(*first));
    last_writers = gather(mailbox, queue, last_writers);
    serve_pass(*vault, queue, clock);
    budget = kBusySettleBudget;
  }
  vault.reset();
}

std::expected<Mailbox, std::string> start_vault_thread(std::unique_ptr<PassVault> vault,
                                                       std::function<void()> on_closed) {
  auto [tx, rx] = base::channel<VaultRequest>();
  try {
    std::thread t = base::spawn_named(
        "yelb-librarian",
        [v = std::move(vault), r = std::move(rx), done = std::move(on_closed)]() mutable {
          vault_thread_main(std::move(v), std::move(r));
          if (done) done();
        });
    t.detach();
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return std::move(tx);
}

void log_storage_event(const belmistrad::StorageEvent& event) {
  switch (event.kind) {
    case belmistrad::StorageEvent::Kind::LiveLapAverted:
      yelb_log(LibraryLevel::error,
               base::format("yelb: LIVE-LAP AVERTED at lba {} \xE2\x80\x94 an append targeted a "
                            "referenced block and was refused; the value survives, but the clean "
                            "invariant was broken upstream (report this log)",
                            event.lba));
      return;
    case belmistrad::StorageEvent::Kind::MirrorDegraded:
      yelb_log(LibraryLevel::warn,
               "yelb: mirror degraded \xE2\x80\x94 secondary dropped for the session, running "
               "unmirrored");
      return;
    case belmistrad::StorageEvent::Kind::MirrorBehind:
      yelb_log(LibraryLevel::warn,
               base::format("yelb: a write to the mirror file failed \xE2\x80\x94 {} block(s) "
                            "marked to be copied again from the primary; mirroring goes on",
                            event.blocks));
      return;
    case belmistrad::StorageEvent::Kind::Repaired:
      yelb_log(LibraryLevel::warn, repair_line(event.file, event.repairs));
      return;
    case belmistrad::StorageEvent::Kind::Restoring:
      yelb_log(LibraryLevel::info,
               base::format("yelb: rebuilding the {} vault file from the {} \xE2\x80\x94 {} of {} "
                            "blocks copied",
                            event.file == belmistrad::VaultFile::primary ? "primary" : "mirror",
                            event.file == belmistrad::VaultFile::primary ? "mirror file" : "primary",
                            event.blocks, event.total));
      return;
    case belmistrad::StorageEvent::Kind::PrimaryDropped:
      yelb_log(LibraryLevel::warn,
               base::format("yelb: the primary vault file failed ({}) \xE2\x80\x94 running from the "
                            "mirror file alone for the session, degraded; the primary is rebuilt "
                            "at the next open that can write it",
                            event.text));
      return;
  }
}

std::string repair_line(belmistrad::VaultFile file, const belmistrad::RepairCounts& counts) {
  std::string kinds;
  auto part = [&](std::uint64_t n, const char* one, const char* many) {
    if (n == 0) return;
    if (!kinds.empty()) kinds += ", ";
    kinds += base::format("{} {}", n, n == 1 ? one : many);
  };
  part(counts.roots, "root record", "root records");
  part(counts.spines, "spine", "spines");
  part(counts.nodes, "index node", "index nodes");
  part(counts.leaves, "value leaf", "value leaves");
  part(counts.furrows, "furrow", "furrows");
  const bool primary = file == belmistrad::VaultFile::primary;
  return base::format(
      "yelb: {} block(s) of the {} vault file found damaged and written again from the {} "
      "({}) \xE2\x80\x94 a count that grows from open to open means that file keeps failing",
      counts.total(), primary ? "primary" : "mirror", primary ? "mirror file" : "primary", kinds);
}

}  // namespace yelb
