#include "yelb/process_vault.hpp"

#include <mutex>

namespace yelb {
namespace {

struct VaultSlot {
  std::mutex mu;
  std::shared_ptr<DeviceVault> vault;
};

VaultSlot& slot() {
  static VaultSlot s;
  return s;
}

}  // namespace

std::shared_ptr<DeviceVault> open_device_vault() {
  std::lock_guard lock(slot().mu);
  return slot().vault;
}

void set_process_vault(std::shared_ptr<DeviceVault> vault) {
  std::lock_guard lock(slot().mu);
  slot().vault = std::move(vault);
}

}  // namespace yelb
