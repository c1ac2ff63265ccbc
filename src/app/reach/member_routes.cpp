/*
 * Lists the routes to the members of one group, leaving ourselves out. Each member id taken from
 * the roster is looked up among the contacts, and among the folded peers if no contact matches.
 * Members without a usable route are left out, so the result can be shorter than the roster.
 */
#include "qorvat/app/reach/member_routes.hpp"

#include <algorithm>

#include "qorvat/groups/standing.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app::sync {
namespace {

// Needs a pubkey and then an address or at least one relay key; with relay keys alone the address
// fields keep their defaults.
std::optional<MemberRoute> friend_route(const types::Contact& c) {
  MemberRoute route;
  route.relay_keys = contact_device_keys(c);
  if (!c.pubkey) return std::nullopt;
  if (const std::optional<BestAddrs> best = contact_best_addrs(c)) {
    route.primary = best->primary;
    route.alternate = best->alternate;
  } else if (route.relay_keys.empty()) {
    return std::nullopt;
  }
  route.device_key = *c.pubkey;
  return route;
}

// No addresses are set here: the peer's keys serve as relay keys, and the first one becomes the
// device key.
std::optional<MemberRoute> folded_route(const AppState& app, const types::Id32& member) {
  const auto peer = std::ranges::find(app.folded_peers, member, &FoldedPeer::member_id);
  if (peer == app.folded_peers.end() || peer->members.empty()) return std::nullopt;
  MemberRoute route;
  route.relay_keys.assign(peer->members.begin(), peer->members.end());
  route.device_key = peer->members.front();
  return route;
}

}  // namespace

std::vector<MemberRoute> molecule_member_routes(AppState& app, const types::Id32& group_id) {
  std::vector<MemberRoute> routes;
  const auto roster = std::ranges::find(app.molecules, group_id, &groups::MoleculeRoster::molecule_id);
  if (roster == app.molecules.end()) return routes;
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  for (const types::Id32& member : groups::chain_ids_matching(roster->records)) {
    if (ours && member == *ours) continue;
    const auto contact = std::ranges::find_if(
        app.contacts, [&](const types::Contact& c) { return !c.sibling && c.identity_key == member; });
    // A matching contact decides alone: if it yields no route, the folded peers are not tried.
    std::optional<MemberRoute> route =
        contact != app.contacts.end() ? friend_route(*contact) : folded_route(app, member);
    if (!route) continue;
    route->member = member;
    routes.push_back(std::move(*route));
  }
  return routes;
}

}  // namespace qorvat::app::sync
