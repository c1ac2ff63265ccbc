#pragma once
// The process's shared device vault handle: every caller that needs "the" vault
// asks here and gets the same handle, or nothing while no vault is open.

#include <memory>

#include "yelb/device_vault.hpp"

namespace yelb {

// The process's handle, or null when no vault is open.
std::shared_ptr<DeviceVault> open_device_vault();

// Makes `vault` the process's handle (null closes it for later callers).
void set_process_vault(std::shared_ptr<DeviceVault> vault);

}  // namespace yelb
