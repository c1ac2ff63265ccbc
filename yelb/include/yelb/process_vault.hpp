#pragma once
// Opening the device vault: finds or creates the vault's block files,
// reconciles them, opens the vault (repairing it when the engine refuses it),
// starts the storage thread, builds the handle and tidies the vault folders. A
// handle still referenced somewhere is found again for its files instead of a
// second one being built. Failures are logged, raise the vault trouble flag and
// give null. The handle is the caller's to keep (the program keeps it in its
// services value).

#include <expected>
#include <memory>

#include "base/secret.hpp"

#include "yelb/device_vault.hpp"

namespace yelb {

// The device vault of the cached device id; null when it cannot be had.
std::shared_ptr<DeviceVault> open_device_vault();

// The install secret kept beside the primary block file of the cached device
// id's vault, made once when it does not exist yet (its folder too). The same
// file the vault's device-scope values are sealed with: never a second one.
std::expected<base::Secret<32>, YelbError> process_install_secret();

}  // namespace yelb
