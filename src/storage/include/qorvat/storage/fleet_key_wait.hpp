#pragma once
// The fleet key wait: a thread for a device that needs the fleet key but holds
// none yet. It polls the published fan-out every 2 seconds, at most 450 times
// (about 15 minutes), and hands the key back once its wrap appears.

#include <cstdint>
#include <functional>
#include <optional>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/secret.hpp"
#include "primitives/ed25519.hpp"
#include "zemk/fanout.hpp"

namespace qorvat::storage {

inline constexpr int kFleetKeyWaitAttempts = 450;
inline constexpr std::chrono::seconds kFleetKeyWaitPace{2};

struct FleetKeyArrived {
  base::Secret<96> identity;  // the job's identity block, handed back whole
  zemk::FleetKey key;
};

struct FleetKeyWaitJob {
  bool enabled = true;
  zemk::ZemkEndpoint endpoint;
  zemk::Key32 hp{};
  primitives::Ed25519KeyPair own;
  base::Secret<96> identity;  // begins with the handle seed
  base::Sender<FleetKeyArrived> results;
  std::function<void(std::uint32_t)> wake;  // called with 4 after a delivery
  base::Clock* clock = &base::system_clock();
};

// The thread's body. Errors of an attempt are dropped; the next attempt follows.
void wait_for_fleet_key(FleetKeyWaitJob job);

}  // namespace qorvat::storage
