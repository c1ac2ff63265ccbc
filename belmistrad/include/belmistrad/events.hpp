#pragma once
// What the engine reports besides its results: unusual conditions go to a sink
// that the vault's owner installs (the storage service logs them).

#include <cstdint>
#include <string>
#include <utility>

namespace belmistrad {

// One of the vault's two files.
enum class VaultFile : std::uint8_t { primary, secondary };

// What a block written again from the other file's good copy held.
enum class RepairedBlock : std::uint8_t { root, spine, node, leaf, furrow };

// Blocks of one file written again from the other file, by what they held.
struct RepairCounts {
  std::uint64_t roots = 0;    // root records
  std::uint64_t spines = 0;   // spine slots
  std::uint64_t nodes = 0;    // index nodes
  std::uint64_t leaves = 0;   // value leaves
  std::uint64_t furrows = 0;  // furrows of large values

  void add(RepairedBlock kind) {
    switch (kind) {
      case RepairedBlock::root: ++roots; return;
      case RepairedBlock::spine: ++spines; return;
      case RepairedBlock::node: ++nodes; return;
      case RepairedBlock::leaf: ++leaves; return;
      case RepairedBlock::furrow: ++furrows; return;
    }
  }
  RepairCounts& operator+=(const RepairCounts& o) {
    roots += o.roots;
    spines += o.spines;
    nodes += o.nodes;
    leaves += o.leaves;
    furrows += o.furrows;
    return *this;
  }
  std::uint64_t total() const { return roots + spines + nodes + leaves + furrows; }
  bool operator==(const RepairCounts&) const = default;
};

struct StorageEvent {
  enum class Kind : std::uint8_t {
    // The secondary was dropped for the session: it could not grow, or fell
    // too far behind.
    MirrorDegraded,
    LiveLapAverted,  // a tract append aimed at a live position was refused
    // Blocks of `file` found damaged and written again from the other file
    // since the last such event: once per open (when the open, or the index
    // read it left for later, is done), and once for the rest of the session
    // when the vault is closed.
    Repaired,
    // A write or sync of the secondary failed: the `blocks` it left in doubt
    // are copied again from the primary at the next commit that can, and
    // mirroring goes on. Told once until the secondary has caught up.
    MirrorBehind,
    // A write, sync, growth or read of the primary failed while the secondary
    // held everything: the primary is set aside for the rest of the session
    // and the secondary serves alone (degraded); `text` says what failed. The
    // next open that can write the primary rebuilds it from the secondary.
    PrimaryDropped,
    // `file` is being rebuilt from the other file: `blocks` of `total`
    // copied so far. Sent as the copy goes (about every sixteenth of it) and
    // once more when it is done (`blocks` == `total`).
    Restoring,
  };
  Kind kind = Kind::MirrorDegraded;
  std::uint64_t lba = 0;  // LiveLapAverted: the tract position aimed at
  VaultFile file = VaultFile::primary;  // Repaired, Restoring: the file written
  RepairCounts repairs{};               // Repaired: what was written
  std::uint64_t blocks = 0;             // MirrorBehind: blocks marked; Restoring: copied
  std::string text;                     // PrimaryDropped: the primary's error
  std::uint64_t total = 0;              // Restoring: blocks the rebuild copies

  static StorageEvent mirror_degraded() { return {Kind::MirrorDegraded, 0}; }
  static StorageEvent live_lap_averted(std::uint64_t lba) { return {Kind::LiveLapAverted, lba}; }
  static StorageEvent repaired(VaultFile file, const RepairCounts& counts) {
    return {Kind::Repaired, 0, file, counts};
  }
  static StorageEvent mirror_behind(std::uint64_t blocks) {
    return {Kind::MirrorBehind, 0, VaultFile::secondary, {}, blocks};
  }
  static StorageEvent primary_dropped(std::string error) {
    return {Kind::PrimaryDropped, 0, VaultFile::primary, {}, 0, std::move(error)};
  }
  static StorageEvent restoring(VaultFile file, std::uint64_t done, std::uint64_t total) {
    return {Kind::Restoring, 0, file, {}, done, {}, total};
  }
  bool operator==(const StorageEvent&) const = default;
};

class StorageEventSink {
 public:
  virtual ~StorageEventSink() = default;
  // Called on the thread that drives the vault.
  virtual void on_event(const StorageEvent& event) = 0;
};

// Drops every event; the mirror's sink until its owner installs one.
class NullEventSink final : public StorageEventSink {
 public:
  void on_event(const StorageEvent&) override {}
};

}  // namespace belmistrad
