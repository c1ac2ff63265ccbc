#pragma once
// The engine side of opening the device vault: the two block files are opened
// and reconciled, the vault is opened, formatted when blank, or opened by the
// pruning repair when the engine refuses it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>

#include "belmistrad/block_device.hpp"
#include "belmistrad/vault.hpp"
#include "yelb/error.hpp"
#include "yelb/vault_files.hpp"

namespace yelb {

struct OpenedVault {
  belmistrad::Vault vault;
  std::uint64_t values_lost = 0;  // values the open could not reach on either file
  bool mirror_diverged = false;   // reconciliation copied blocks
};

// Opens one of the two block files by its path.
using BlockDeviceOpener = std::function<belmistrad::VaultResult<std::unique_ptr<belmistrad::BlockDevice>>(
    const std::filesystem::path& file)>;

std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& paths);
// The same over block devices `open_device` makes (the program's: open_block_device).
std::expected<OpenedVault, YelbError> open_vault_engine(const VaultPaths& paths, const BlockDeviceOpener& open_device);

}  // namespace yelb
