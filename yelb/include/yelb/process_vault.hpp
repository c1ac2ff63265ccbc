#pragma once
// The process's device vault handle. The first call for a device id finds or
// creates the vault's block files, reconciles them, opens the vault (repairing
// it when the engine refuses it), starts the storage thread, builds the handle
// and tidies the vault folders; later calls return the same handle. A handle
// still referenced somewhere is found again for its files instead of a second
// one being built. Failures are logged, raise the vault trouble flag and give
// null.

#include <memory>

#include "yelb/device_vault.hpp"

namespace yelb {

// The process's handle, opened on first use; null when it cannot be had.
std::shared_ptr<DeviceVault> open_device_vault();

// Makes `vault` the process's handle without opening anything (null: no vault
// for later callers), until release_process_vault.
void set_process_vault(std::shared_ptr<DeviceVault> vault);

// Drops the process's reference (a handle held nowhere else closes its storage
// thread); the next open_device_vault opens again.
void release_process_vault();

}  // namespace yelb
