#pragma once
// The engine side of opening the device vault: the two block files are opened
// and reconciled, the vault is opened, formatted when blank, or opened by the
// pruning repair when the engine refuses it.

#include <cstdint>
#include <expected>

#include "belmistrad/vault.hpp"
#include "yelb/error.hpp"
#include "yelb/vault_files.hpp"

namespace yelb {

struct OpenedVault {
  belmistrad::Vault vault;
  std::uint64_t values_lost = 0;  // values the open could not reach on either file
  bool mirror_diverged = false;   // reconciliation copied blocks
};

std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& paths);

}  // namespace yelb
