#pragma once
// The root record: written into the four root slots of a banded file, it says
// where the current spine band lies. Band rotation appends the next one.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "spine.hpp"

namespace belmistrad {

inline constexpr const char* kSchemaRoot = "belmistrad.root";

struct RootRecord {
  std::uint64_t gen = 0;
  Seal prev{};            // seal of the previous root record's block
  std::uint8_t ring = 0;  // ring exponent
  std::uint64_t at = 0;   // first block of the current spine band
  std::uint64_t was = 0;  // first block of the previous band
  std::uint64_t since = 0;
  std::uint64_t band = 0;  // number of spine bands
  std::uint64_t stay = 0;  // laps per band
  std::int64_t time = 0;   // whole seconds since the Unix epoch

  Block encode() const;
  bool operator==(const RootRecord&) const = default;
};

// The record in root slot `slot`, or why the slot holds none.
std::expected<RootRecord, std::string> read_root_slot(const Block& block, std::uint64_t slot);

// Moves the spine ring to the next band: zeroes it, appends the next root
// record and repoints the ring. Without a root record nothing happens; on any
// failure the old root and band stay in force.
VaultResult<void> rotate_band(std::optional<RootRecord>& root, SpineRing& ring, std::int64_t now);

}  // namespace belmistrad
