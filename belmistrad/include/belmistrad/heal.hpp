#pragma once
// Bringing the two block files of a vault back together before it is opened:
// probe each for its newest spine and, when they differ, copy the newer file's
// root slots, spine band and reachable tract blocks onto the other. Works on
// single devices, not through the mirror.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "belmistrad/block_device.hpp"
#include "belmistrad/error.hpp"
#include "belmistrad/events.hpp"

namespace belmistrad {

struct ProbeResult {
  bool found = false;
  std::uint64_t gen = 0;
  std::uint64_t base = 0;  // first block of the band the spine lies in
  std::uint64_t tract_start = 0;
  bool has_root = false;
  std::uint64_t slot = 0;
  std::uint64_t needed = 0;  // blocks the newest spine's geometry needs
  bool operator==(const ProbeResult&) const = default;
};

struct ReplicationCounts {
  std::uint64_t spine_blocks = 0;  // root slots and ring slots copied
  std::uint64_t tract_blocks = 0;
  bool operator==(const ReplicationCounts&) const = default;
};

// The newest spine on one device: a linear scan of the root record's band (and
// of the band before it), or of the legacy ring.
VaultResult<ProbeResult> probe_device(BlockDevice& device);

// Copies what `dst` lacks of `src`'s newest state; only differing blocks are
// written. `progress`, when given, hears Restoring events for `dst_file`.
// `dst_found`, when given, is the length in blocks dst had when its opener
// found it: past it (and past dst's present length) dst is blank and is
// written without being read first.
VaultResult<ReplicationCounts> replicate_device(BlockDevice& src, BlockDevice& dst,
                                                StorageEventSink* progress = nullptr,
                                                VaultFile dst_file = VaultFile::secondary,
                                                std::optional<std::uint64_t> dst_found = std::nullopt);

enum class HealDirection : std::uint8_t { none, primary_to_secondary, secondary_to_primary };

// The lengths in blocks the two files had when their opener found them,
// before it grew a short one to a new file's size: a file cut short and
// grown back reads as blank where it was cut, and only these lengths still
// tell it from the whole one.
struct FoundLengths {
  std::uint64_t primary = 0;
  std::uint64_t secondary = 0;
};

// Which way the copy goes: nothing when both probes found the same newest
// spine in the same place on files of one length and the head blocks agree;
// secondary to primary when the primary found nothing or an older spine, or
// the same generation on a file too short for its geometry while the
// secondary holds it; primary to secondary otherwise. The lengths judged are
// `found` when given, else the devices' own.
VaultResult<HealDirection> heal_direction(BlockDevice& primary, const ProbeResult& p,
                                          BlockDevice& secondary, const ProbeResult& s,
                                          std::optional<FoundLengths> found = std::nullopt);

// Which way heal_mirror would copy, found by probing both files in every
// band either file's root records name; nothing is written. `found` as for
// heal_direction.
VaultResult<HealDirection> divergence(BlockDevice& primary, BlockDevice& secondary,
                                      std::optional<FoundLengths> found = std::nullopt);

// The divergence check the opener runs on both files before opening the vault.
struct HealOutcome {
  HealDirection direction = HealDirection::none;
  ReplicationCounts counts;
  std::optional<VaultError> error;  // the heal was skipped; the open decides
  // The log line the opener writes, when there is one.
  std::optional<std::string> log_line() const;
};
// `progress`, when given, hears how far the copy has gone (Restoring events
// of the file being rebuilt). `found`, when given, holds the lengths the
// files had before their opener grew them.
HealOutcome heal_mirror(BlockDevice& primary, BlockDevice& secondary,
                        StorageEventSink* progress = nullptr,
                        std::optional<FoundLengths> found = std::nullopt);

}  // namespace belmistrad
