#pragma once
// What the discovery service says of an identity's fleet: its member devices,
// the time of its last operation and its id, fetched and folded in one call
// that blocks for the round trip.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/fleet_op.hpp"

namespace qorvat::network {

struct FleetIdentity {
  std::vector<::zemk::Key32> members;  // in the fold's order
  std::int64_t last_op_time = 0;     // 0 without operations
  std::int64_t ops = 0;              // operations folded: the chain's tip
  ::zemk::Key32 fleet_id{};            // the first operation's hash; zero without one
  bool present = false;              // false when the service holds no fleet
  friend bool operator==(const FleetIdentity&, const FleetIdentity&) = default;
};

// The fleet stored under the handle proof. Errors are the fetch's texts, among
// them "stored fleet invalid: {}" for a chain that does not fold.
std::expected<FleetIdentity, std::string> fetch_fleet_identity(const service_client::ZemkEndpoint& endpoint,
                                                               const ::zemk::Key32& hp,
                                                               base::Clock& clock = base::system_clock());

}  // namespace qorvat::network
