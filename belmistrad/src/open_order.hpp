#pragma once
// The opener's steps over the engine's own types: the newest root record of a
// file, and the open order giving the engine's core.

#include <optional>
#include <variant>

#include "belmistrad/bootstrap.hpp"
#include "root_record.hpp"
#include "vault_core.hpp"

namespace belmistrad {

// The valid root record with the highest gen among the root slots; damaged
// slots, records in the wrong slot and records naming a ring exponent other
// than the engine's are skipped. Only read errors fail.
VaultResult<std::optional<RootRecord>> read_root(BlockDevice& device);

// open_existing, giving the core.
VaultResult<std::variant<VaultCore, Mirror>> open_core(Mirror mirror, RepairReport* report,
                                                      OpenMode mode = OpenMode::ordinary);

}  // namespace belmistrad
