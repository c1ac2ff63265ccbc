/*
 * Runs two background jobs for a fleet, each ending in a send on the channel held by its state.
 * One pulls the shared fleet state and passes on every outcome, failure included. The other
 * fetches the folded fleet chain and reports a membership snapshot, but only when there is a chain
 * to report.
 */
#include "zemk/fleet_sync.hpp"

#include "logging/log.hpp"
#include "zemk/fstate_sync.hpp"

namespace zemk {

void pull_fleet_state_worker(FleetStatePullState state) {
  using logging::LogValue;
  FleetStatePull result;
  auto pulled = pull_fleet_state(state.endpoint, state.hp, state.fleet_key.span(), *state.clock);
  if (!pulled) {
    logging::log_record(logging::Level::info, "FLEET: state pull failed: {}", {LogValue::of_text(pulled.error().message)});
    // The log call above reads the message first, because the move empties the error.
    result = std::unexpected(std::move(pulled.error()));
  } else if (!*pulled) {
    logging::log_record(logging::Level::info, "FLEET: state pull — slot empty");
    result = FleetStateDocument{};
  } else {
    // Only a reference, so the sizes must be logged before the document is moved into the result.
    const FleetStateDocument& doc = **pulled;
    logging::log_record(logging::Level::info,
                        "FLEET: state pulled — {} roster entr(ies), {} global setting(s), {} device map(s)",
                        {LogValue::of_unsigned(doc.roster.size()), LogValue::of_unsigned(doc.globals.size()),
                         LogValue::of_unsigned(doc.devices.size())});
    result = std::move(**pulled);
  }
  (void)state.results.send(std::move(result));  // a gone receiver drops it
}

void refresh_fleet_membership(MembershipRefreshState state) {
  auto fetched = fetch_folded_fleet_chain(state.endpoint, state.hp, *state.clock);
  // A failed fetch and an absent chain both end here without a snapshot or a wake.
  if (!fetched || !*fetched) return;
  const FoldedFleetChain& chain = **fetched;

  MembershipSnapshot snapshot;
  for (const Key32& m : chain.fold.members) snapshot.members.push_back({m, fleet_device_schemes(chain.ops, m)});
  snapshot.locked = chain.fold.locked;
  snapshot.floor = chain.fold.floor;
  // Waking after a successful send means the snapshot is already queued when the woken side looks.
  if (state.results.send(std::move(snapshot)) && state.wake) (*state.wake)(kFleetWakeEvent);
}

}  // namespace zemk
