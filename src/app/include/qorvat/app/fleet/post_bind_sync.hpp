#pragma once
// The post-bind key sync: after a device was bound into the fleet, a thread of
// its own obtains the fleet key through the fleet's fan-out (or mints it),
// caches it in the vault and the shared holder, and pushes the fleet roster
// again under it. It logs and goes on; it never retries.

#include <memory>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "base/secret.hpp"
#include "service_client/zemk_calls.hpp"
#include "yelb/device_vault.hpp"
#include "zemk/device_signer.hpp"
#include "zemk/fleet_key_jobs.hpp"
#include "zemk/fstate.hpp"
#include "zemk/fstate_sync.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

struct PostBindSync {
  service_client::ZemkEndpoint endpoint;
  std::array<std::uint8_t, 32> hp{};
  std::shared_ptr<const ::zemk::DeviceSigner> keys;
  base::Secret<32> handle_seed;  // wiped as the worker ends
  std::vector<std::array<std::uint8_t, 32>> locked_out;
  std::shared_ptr<yelb::DeviceVault> vault;
  std::string entry_name = "fleet_key";
  std::shared_ptr<::zemk::FleetKeyHolder> holder;
  // What the mint carries across, and what is pushed again (no rows: no push).
  ::zemk::FleetStateDocument local_state;
  bool carry = false;
  std::optional<std::vector<::zemk::RosterRow>> roster;
  std::optional<::zemk::LocalSettings> settings;
  base::Clock* clock = &base::system_clock();
};

void post_bind_key_sync(PostBindSync job);

// The starter the finished device add calls with the roster rows it gathered:
// nothing without a live session, the vault, our handle proof, this device's
// keys and the service's clients.
void start_post_bind_key_sync(AppState& app, std::vector<::zemk::RosterRow> roster);

}  // namespace qorvat::app::sync
