#pragma once
// Finding the newest committed state on a pair of block files: the root record,
// the legacy ring probe, and the order in which the opener tries them.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "belmistrad/vault.hpp"

namespace belmistrad {

// The ring exponent of the first spine among the first 16 blocks (read from the
// primary, else the secondary); spines of another exponent than the engine's
// are not taken. None without a device.
VaultResult<std::optional<std::uint8_t>> find_legacy_ring(Mirror& mirror);

// Whether the block is a sealed spine or root record, whatever its slot: what
// a format cut off before its genesis spine leaves behind.
bool is_spine_or_root(const Block& block);

// The first 8 bytes as 16 lower-case hex digits.
std::string short_hex(const Seal& value);

// The open order: the root record of the primary (else the secondary) and its
// ring at `at`, or at `was` when `at` holds no spine yet; without a root the
// legacy ring. The report (when given) tells what the open lost. The mirror
// comes back unopened when neither a root record with a spine in its bands
// nor a legacy ring is found.
VaultResult<std::variant<Vault, Mirror>> open_existing(Mirror mirror, RepairReport* report,
                                                       OpenMode mode = OpenMode::ordinary);

}  // namespace belmistrad
