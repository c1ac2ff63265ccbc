#pragma once
// Vaults on a pair of in-memory disks, opened the way the device vault opener
// does it: heal the mirror, open the newest committed state, fall back to the
// repair open on damage, format blank disks.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "belmistrad/bootstrap.hpp"
#include "belmistrad/heal.hpp"
#include "belmistrad/sealed_block.hpp"
#include "belmistrad/vault.hpp"
#include "fixtures.hpp"
#include "geometry.hpp"
#include "index_harness.hpp"
#include "open_order.hpp"
#include "vault_core.hpp"

namespace belmistrad::testing {

struct VaultDisks {
  explicit VaultDisks(std::uint64_t blocks)
      : primary(MemoryDisk::with_blocks(blocks)), secondary(MemoryDisk::with_blocks(blocks)) {}

  // Fresh devices over the disks, with a recording sink.
  Mirror mirror(bool with_secondary = true) {
    Mirror m(memory_device(primary), with_secondary ? memory_device(secondary) : nullptr);
    auto owned = std::make_unique<RecordingSink>();
    sink = owned.get();
    m.set_sink(std::move(owned));
    return m;
  }

  Block block_on(const std::shared_ptr<MemoryDisk>& disk, std::uint64_t n) const {
    Block b;
    std::copy_n(disk->data.begin() + static_cast<std::ptrdiff_t>(n * kBlockSize), kBlockSize,
                b.begin());
    return b;
  }
  void put_block(const std::shared_ptr<MemoryDisk>& disk, std::uint64_t n, const Block& b) {
    std::copy(b.begin(), b.end(), disk->data.begin() + static_cast<std::ptrdiff_t>(n * kBlockSize));
  }

  std::shared_ptr<MemoryDisk> primary;
  std::shared_ptr<MemoryDisk> secondary;
  RecordingSink* sink = nullptr;
};

// The engine behind a vault: its index, spine ring, tract and mirror.
inline VaultCore& core_of(Vault& v) { return VaultAccess::core(v); }
inline const VaultCore& core_of(const Vault& v) { return VaultAccess::core(v); }

// A vault around a core a test opened itself.
inline VaultResult<Vault> wrapped(VaultResult<VaultCore> core) {
  if (!core) return std::unexpected(core.error());
  return VaultAccess::wrap(std::move(*core));
}

struct OpenReport {
  HealOutcome heal;
  bool formatted = false;
  bool repaired = false;
  RepairReport repair;
};

inline bool holds_sealed_block(const MemoryDisk& disk) {
  for (std::size_t at = 0; at + kBlockSize <= disk.data.size(); at += kBlockSize) {
    Block b;
    std::copy_n(disk.data.begin() + static_cast<std::ptrdiff_t>(at), kBlockSize, b.begin());
    if (seal_of_block(b)) return true;
  }
  return false;
}

// The clock reading the vault tests start from.
inline constexpr std::int64_t kNow = 1'700'000'000;

// The vault on the disks as a plain open finds it (an error, or not a vault, is an error).
inline VaultResult<Vault> reopen(VaultDisks& disks, bool with_secondary = true) {
  auto opened = open_existing(disks.mirror(with_secondary), nullptr);
  if (!opened) return std::unexpected(opened.error());
  if (!std::holds_alternative<Vault>(*opened)) return std::unexpected(VaultError::corrupt("none"));
  return std::move(std::get<Vault>(*opened));
}

// The first tract position in `disk` (tract at `start`, `length` blocks long)
// whose sealed, decodable record `pick` takes; none when no block does.
template <class Pick>
std::optional<std::uint64_t> find_record(const VaultDisks& disks,
                                         const std::shared_ptr<MemoryDisk>& disk,
                                         std::uint64_t start, std::uint64_t length, Pick&& pick) {
  for (std::uint64_t pos = 0; pos < length; ++pos) {
    const Block b = disks.block_on(disk, start + pos);
    if (!seal_of_block(b)) continue;
    auto record = decode_record(b);
    if (record && pick(*record)) return pos;
  }
  return std::nullopt;
}

// Appends a spine of the caller's making after the head (for crafted states).
inline void append_crafted(Vault& v, SpineBlock s) {
  s.gen = core_of(v).ring().head()->gen + 1;
  s.prev = spine_hash(*core_of(v).ring().head());
  s.ring = kDefaultRing;
  ASSERT_TRUE(core_of(v).ring().append(s));
}

// Damage the repair open can cut around.
inline bool is_repairable(const VaultError& e) {
  return e.kind == VaultErrorKind::Corrupt || e.kind == VaultErrorKind::SealVerification;
}

inline VaultResult<Vault> open_like_opener(VaultDisks& disks, std::int64_t now,
                                           OpenReport* report = nullptr,
                                           OpenMode mode = OpenMode::ordinary) {
  OpenReport local;
  OpenReport& out = report ? *report : local;
  {
    Mirror m = disks.mirror();
    out.heal = heal_mirror(*m.primary(), *m.secondary());
  }
  auto opened = open_existing(disks.mirror(), nullptr, mode);
  if (opened && std::holds_alternative<Vault>(*opened)) return std::move(std::get<Vault>(*opened));
  if (opened) {
    if (!holds_sealed_block(*disks.primary)) {
      out.formatted = true;
      return Vault::format(std::move(std::get<Mirror>(*opened)), now);
    }
  } else if (!is_repairable(opened.error())) {
    return std::unexpected(opened.error());
  }
  out.repaired = true;
  auto repaired = Vault::repair_open(disks.mirror(), now);
  if (!repaired) return std::unexpected(repaired.error());
  out.repair = std::move(repaired->second);
  return std::move(repaired->first);
}

// A banded vault: root record gen 0 over `bands` bands with `stay` laps each,
// its genesis spine in the first band, and a tract of `tract` blocks.
inline void format_banded(VaultDisks& disks, std::uint64_t bands, std::uint64_t stay,
                          std::uint64_t tract, std::int64_t now) {
  const std::uint64_t start = banded_tract_start(bands, kDefaultRing);
  disks.primary->data.assign((start + tract) * kBlockSize, 0);
  disks.secondary->data.assign((start + tract) * kBlockSize, 0);
  RootRecord root;
  root.ring = kDefaultRing;
  root.at = band_base(0, kDefaultRing);
  root.was = root.at;
  root.since = 0;
  root.band = bands;
  root.stay = stay;
  root.time = now;
  Mirror m = disks.mirror();
  (void)m.write_block(0, root.encode());
  SpineRing ring(std::move(m), root.at, kDefaultRing);
  SpineBlock genesis;
  genesis.reap = 0;
  genesis.ring = kDefaultRing;
  genesis.tract = tract;
  genesis.time = now;
  (void)ring.append(genesis);
}

// An old vault: the legacy layout (a ring of 256 spine slots from block 0, the
// tract behind it) with its genesis spine, as earlier versions formatted it.
inline VaultResult<Vault> format_legacy(Mirror mirror, std::int64_t now) {
  const std::uint64_t start = legacy_tract_start(kDefaultRing);
  BlockDevice* device = mirror.primary() ? mirror.primary() : mirror.secondary();
  if (!device || device->length_blocks() <= start) {
    return std::unexpected(VaultError::corrupt("device too small for a legacy vault"));
  }
  const std::uint64_t tract = device->length_blocks() - start;
  if (auto r = mirror.blank_run(0, start); !r) return std::unexpected(r.error());
  SpineRing ring(std::move(mirror), 0, kDefaultRing);
  SpineBlock genesis;
  genesis.reap = 0;
  genesis.ring = kDefaultRing;
  genesis.tract = tract;
  genesis.time = now;
  if (auto r = ring.append(genesis); !r) return std::unexpected(r.error());
  return wrapped(VaultCore::open(std::move(ring), start, std::nullopt, nullptr));
}

struct BatchOp {
  Key key{};
  std::optional<base::Bytes> value;  // none: delete
};

// The storage thread's write phase: make room for the batch, apply every
// entry (a put that went back to the last commit makes the whole batch go
// again), commit, and on a full or fenced tract go back to the head, rescue
// and apply the whole batch again, growing the tract once at most; reap after
// a commit that left a quarter of the tract dead.
inline VaultResult<void> write_batch(Vault& vault, const std::vector<BatchOp>& batch,
                                     std::int64_t now) {
  std::uint64_t need = 16;
  for (const BatchOp& op : batch) {
    need += 2 + (op.value ? op.value->size() / kPayloadPerBlock + 2 : 0);
  }
  bool grew = false;
  for (int attempt = 0; attempt < 40; ++attempt) {
    if (auto r = vault.reserve(need, now); !r) return r;
    bool complete = true;
    VaultResult<void> r;
    for (const BatchOp& op : batch) {
      if (!op.value) {
        auto d = vault.delete_key(op.key);
        if (!d) {
          r = std::unexpected(d.error());
          break;
        }
        continue;
      }
      auto same = vault.value_matches(op.key, *op.value);
      if (!same) {
        r = std::unexpected(same.error());
        break;
      }
      if (*same) continue;
      auto p = vault.put(op.key, *op.value, now);
      if (!p) {
        r = std::unexpected(p.error());
        break;
      }
      if (*p == PutOutcome::stored_after_reset) {
        complete = false;
        break;
      }
    }
    if (!complete) {
      need *= 2;
      continue;
    }
    if (r) r = vault.commit(now);
    if (r) {
      // Reclaim, as the storage thread does, once a quarter of the tract is
      // dead and less than an eighth is free ahead of the plow: up to an
      // eighth of the tract in one commit.
      const TractState& t = core_of(vault).tract();
      const std::uint64_t window = std::min(t.plow - t.reap, t.length);
      const std::uint64_t dead = window > vault.live_count() ? window - vault.live_count() : 0;
      // The commit made the batch durable: a reap held up by the fence or a
      // full tract leaves its moves pending for a later commit (the storage
      // thread logs it and reports success); any other failure is returned.
      if (4 * dead > t.length && 8 * (t.length - window) < t.length) {
        auto reaped = vault.reap(t.length / 8, now);
        if (!reaped && reaped.error().kind != VaultErrorKind::RollbackFence &&
            reaped.error().kind != VaultErrorKind::TractFull) {
          return std::unexpected(reaped.error());
        }
      }
      return r;
    }
    if (r.error().kind != VaultErrorKind::RollbackFence &&
        r.error().kind != VaultErrorKind::TractFull) {
      return r;
    }
    if (auto d = vault.discard_pending(); !d) return std::unexpected(d.error());
    auto rescued = vault.rescue(now);
    if (rescued) continue;
    if (rescued.error().kind != VaultErrorKind::TractFull || grew) {
      return std::unexpected(rescued.error());
    }
    if (auto g = vault.grow(2 * core_of(vault).tract().length, now); !g) return g;
    grew = true;
  }
  return std::unexpected(VaultError::corrupt("batch kept resetting"));
}

}  // namespace belmistrad::testing
