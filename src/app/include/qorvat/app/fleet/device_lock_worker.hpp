#pragma once
// Locking a device of our fleet out, and letting it back in: one run on a
// thread of its own that records the change at the discovery service (the
// worker lock, which a wipe does not undo) and on the fleet chain (the chain
// lock, which takes the device's authority over the chain away). Both steps
// always run; each outcome is logged, nothing is retried or returned.

#include <memory>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_op.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::app::sync {

struct DeviceLockJob {
  bool lock = true;  // false: unlock
  ::zemk::Key32 hp{};
  ::zemk::Key32 device{};  // the device locked or unlocked
  base::Secret<32> secret;  // wiped when the run ends
  std::shared_ptr<const ::zemk::DeviceSigner> keys;  // this device's, signing both steps
  ::zemk::ZemkEndpoint endpoint;
  base::Clock* clock = &base::system_clock();
};

void device_lock_push_worker(DeviceLockJob job);

}  // namespace qorvat::app::sync
