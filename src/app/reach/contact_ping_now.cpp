/*
 * Pings one contact at once, without looking at any ping interval. The contact's main device gets
 * a request with its candidate addresses and relay keys, then each further device that is not
 * refused and has an address gets its own. Results of the sends are dropped, so a caller learns
 * nothing of a failure.
 */
#include <algorithm>
#include <utility>
#include <vector>

#include "qorvat/types/party.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_pings.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app::sync {

namespace {

using network::SocketAddr;
using network::status::PingRequest;

// A validated path replaces the whole candidate list; the list can be empty when nothing is known.
std::vector<SocketAddr> ranked_or_path(const types::Contact& c) {
  if (has_validated_path(c)) return {c.validated_path->addr};
  std::vector<SocketAddr> out;
  for (const RankedAddress& r : contact_ranked_addresses(c)) out.push_back(r.addr);
  return out;
}

// The caller must have checked `pubkey`, which is dereferenced here to skip the main device.
void ping_other_devices(const types::Contact& c, base::Sender<PingRequest>& pings) {
  for (const types::ContactDevice& d : c.devices) {
    if (d.device_key == *c.pubkey || std::ranges::find(c.refused_devices, d.device_key) != c.refused_devices.end()) {
      continue;
    }
    const std::optional<SocketAddr> target = d.lan_addr ? d.lan_addr : d.public_addr;
    if (!target) continue;
    std::vector<SocketAddr> addrs;
    if (d.lan_addr) addrs.push_back(*d.lan_addr);
    if (d.public_addr) addrs.push_back(*d.public_addr);
    (void)pings.send(PingRequest{std::move(addrs), {d.device_key}, *target, d.device_key, false});
  }
}

}  // namespace

void ping_contact_now(AppState& app, std::size_t contact) {
  if (!app.network_requests || contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (const std::optional<types::Id32> ours = types::party_id(app.identity, false); ours && *ours == c.identity_key) {
    return;
  }
  // A target is required: with neither `ip` nor both LAN fields set, the further devices are not
  // pinged either.
  std::optional<SocketAddr> target = c.ip;
  if (c.lan_ip && c.lan_port) target = SocketAddr::v4(*c.lan_ip, *c.lan_port);
  if (!target || !c.pubkey) return;
  base::Sender<PingRequest>& pings = app.network_requests->ping;
  (void)pings.send(PingRequest{ranked_or_path(c), contact_relay_keys(app, c), *target, *c.pubkey, false});
  ping_other_devices(c, pings);
}

}  // namespace qorvat::app::sync
