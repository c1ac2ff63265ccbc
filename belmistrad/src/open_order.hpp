#pragma once
// The opener's steps over the engine's own types: the newest root record of a
// file, and the open order giving the engine's core.

#include <optional>
#include <variant>
#include <vector>

#include "belmistrad/bootstrap.hpp"
#include "root_record.hpp"
#include "vault_core.hpp"

namespace belmistrad {

// The valid root record with the highest gen among the root slots; damaged
// slots, records in the wrong slot and records naming a ring exponent other
// than the engine's are skipped. Only read errors fail.
VaultResult<std::optional<RootRecord>> read_root(BlockDevice& device);

// Every valid root record of a file, as read_root takes them.
VaultResult<std::vector<RootRecord>> read_roots(BlockDevice& device);

// The newest root record of either file of a pair: a root slot damaged on one
// file is read from the other, so the pair never falls back to an older
// record (and an older band) while one file still holds the newest.
VaultResult<std::optional<RootRecord>> newest_root(BlockDevice* a, BlockDevice* b);

// The root record the engine's format writes first: the ring in the first band.
RootRecord format_root();

// open_existing, giving the core.
VaultResult<std::variant<VaultCore, Mirror>> open_core(Mirror mirror, RepairReport* report,
                                                      OpenMode mode = OpenMode::ordinary);

}  // namespace belmistrad
