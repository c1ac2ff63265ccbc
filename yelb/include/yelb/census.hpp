#pragma once
// The vault folder census: after an open the vault folders hold the vault's
// block files, its install secret and the log file. Anything else is removed
// (each removal logged), and the folder older releases used beside a vault
// folder is deleted. Files named like the vault files of a device are never
// removed, only logged: another vault of this process may be using them.
// Nothing here fails the open.

#include "yelb/vault_files.hpp"

namespace yelb {

void run_census(const VaultPaths& paths);

}  // namespace yelb
