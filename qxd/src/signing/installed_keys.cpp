/*
 * Holds one process-wide set of device keys: the first install wins under a mutex, and readers
 * take no lock.
 */
#include <atomic>
#include <mutex>

#include "qxd/signer.hpp"

namespace qxd {

namespace {

std::mutex install_mutex;
std::shared_ptr<const DeviceKeys> installed_keys;  // kept alive for the process
std::atomic<const DeviceKeys*> installed{nullptr};

}  // namespace

bool install_device_keys(std::shared_ptr<const DeviceKeys> keys) {
  if (!keys) return false;
  std::lock_guard lock(install_mutex);
  if (installed_keys) return false;
  installed_keys = std::move(keys);
  // Stored after installed_keys owns the object; release pairs with the acquire in
  // installed_device_keys().
  installed.store(installed_keys.get(), std::memory_order_release);
  return true;
}

const DeviceKeys* installed_device_keys() { return installed.load(std::memory_order_acquire); }

}  // namespace qxd
