#include "zemk/fleet_sync.hpp"

namespace zemk {

void refresh_fleet_membership(MembershipRefreshState state) {
  auto fetched = fetch_folded_fleet_chain(state.endpoint, state.hp, *state.clock);
  if (!fetched || !*fetched) return;
  const FoldedFleetChain& chain = **fetched;

  MembershipSnapshot snapshot;
  for (const Key32& m : chain.fold.members) snapshot.members.push_back({m, fleet_device_schemes(chain.ops, m)});
  snapshot.locked = chain.fold.locked;
  snapshot.floor = chain.fold.floor;
  if (state.results.send(std::move(snapshot)) && state.wake) (*state.wake)(kFleetWakeEvent);
}

}  // namespace zemk
