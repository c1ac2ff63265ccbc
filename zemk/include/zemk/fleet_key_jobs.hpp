#pragma once
// The fleet key jobs, each the body of a one-shot thread: the re-wrap action a
// user starts, the grow job that wraps the published key for members without a
// wrap, and the key sync job that brings this device's key up to date and mints
// a new key after a member left (the shrink heal). One in-flight flag shared by
// all of them lets only one publish at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/fanout.hpp"
#include "zemk/fleet_key.hpp"
#include "zemk/fstate.hpp"

namespace zemk {

// The fleet key the rest of the program reads; the program keeps one in its services value.
class FleetKeyHolder {
 public:
  void set(const FleetKey& key);
  std::optional<FleetKey> get() const;

 private:
  mutable std::mutex mu_;
  std::optional<FleetKey> key_;
};

using InFlightFlag = std::shared_ptr<std::atomic<bool>>;
inline InFlightFlag make_in_flight_flag() { return std::make_shared<std::atomic<bool>>(false); }

// What every job record carries.
struct FleetJobContext {
  ZemkEndpoint endpoint;
  Key32 hp{};
  primitives::Ed25519KeyPair own;
  Key32 handle_seed{};
  std::vector<Key32> locked_out;  // from this device's lock markers
  InFlightFlag in_flight;
  base::Clock* clock = &base::system_clock();
};

struct RewrapOutcome {
  bool done = false;
  std::string text;  // the failure's text
};

struct RewrapJob {
  FleetJobContext context;
  std::optional<FleetKey> fleet_key;
  // The interface text shown when this device holds no key (the caller looks it up
  // in the current language).
  std::string no_key_text;
  base::Sender<RewrapOutcome> done;
};

struct GrowJob {
  FleetJobContext context;
  std::optional<FleetKey> fleet_key;
};

// Posted after a shrink heal published a new key.
struct FleetKeyChanged {
  std::uint64_t revision = 0;
};
inline constexpr std::uint32_t kFleetWakeCode = 4;

struct KeySyncJob {
  FleetJobContext context;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::string entry_name = "fleet_key";
  FleetStateDocument local_state;
  bool carry = false;
  std::shared_ptr<FleetKeyHolder> holder;
  std::optional<base::Sender<FleetKeyChanged>> notify;
  std::function<void(std::uint32_t)> wake;
};

// The fleet's members less the locked-out devices; nothing published gives an
// empty list. "stored fleet invalid: {}" for a chain that does not fold, and the
// fetch's own errors.
std::expected<std::vector<Key32>, std::string> fetch_and_fold_fleet_chain(const ZemkEndpoint& endpoint,
                                                                          const Key32& hp,
                                                                          base::Clock& clock = base::system_clock());

// Re-publishes the held key for the current members and answers the requester.
// Runs inside the in-flight exclusion: while another job publishes it fails with
// "Another fleet key update is running — try again in a moment.".
void rewrap_fanout_for_members(RewrapJob job);
void grow_fanout_job(GrowJob job);
void fleet_key_sync_job(KeySyncJob job);

}  // namespace zemk
