/*
 * Turns what the network layer reports into contact and address state: beacons heard on the LAN,
 * our own public and LAN addresses, and paths proven to a device. install_path_arms registers the
 * handlers, which change AppState directly and leave follow-up work in the StatusCall, such as
 * contacts to ping, ceremonies to resume or a changed own address. A beacon passes through three
 * steps in order: own device, awaited off-grid friend, known friend. The LAN test at the end
 * decides whether a validated path may replace a public one.
 */
#include "qorvat/app/network_events/path_events.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/network/address/ip_scope.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/contact_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/devices/bind_requests.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/reach/contact_reach.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;
using logging::LogValue;
using network::SocketAddr;

constexpr std::chrono::seconds kSightingLife{120};

std::string ip_text(const network::Ipv4Octets& ip) { return network::IpAddr::v4(ip).to_text(); }

// A beacon is ours when its provenance equals the proof of our own handle. Without an identity
// seed, a device key in the beacon or a proof, the answer is no.
bool own_beacon(const AppState& app, const ns::LanPeerDiscovered& u) {
  if (!app.identity.user_identity_seed || !u.key_present) return false;
  const std::optional<network::Key32> ours = identity_handle_proof(app);
  return ours && *ours == u.provenance;
}

void heard_own_device(AppState& app, StatusCall& call, const ns::LanPeerDiscovered& u) {
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  // Pruning comes first, so a device that had dropped out counts as new and is logged again, while
  // one still listed only gets a new time.
  devices::prune_on_network(app.on_network, now);
  auto it = std::ranges::find(app.on_network, u.device_key, &devices::OnNetworkDevice::device);
  if (it != app.on_network.end()) {
    it->heard_at = now;
  } else {
    app.on_network.push_back({u.device_key, now});
    logging::info("LAN: own-handle device {} broadcasting on this network", {LogValue::of_text(short_id(u.device_key))});
  }
  if (!app.screen.is(ScreenTag::add_device)) return;
  for (std::size_t i = 0; i < app.nearby_devices.size(); ++i) {
    NearbyDevice& d = app.nearby_devices[i];
    // Only the first beacon sets the flag and asks for a redraw; repeated ones change nothing on
    // the screen.
    if (d.key == u.device_key && !d.lan_seen) {
      d.lan_seen = true;
      call.changed = true;
    }
  }
}

// The off-grid add's friend, heard nearby: a contact made from its beacon.
bool met_off_grid(AppState& app, StatusCall& call, const ns::LanPeerDiscovered& u) {
  if (!app.pending_offgrid || app.pending_offgrid->proof != u.provenance || !u.key_present) return false;
  // An existing contact with this proof is left to heard_friend, which updates its address instead
  // of adding a second entry.
  if (std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.identity_hash == u.provenance; })) {
    return false;
  }
  const OffGridAdd add = *app.pending_offgrid;
  logging::info("add-friend: {} found NEARBY (off-grid) \u2014 contact created from the beacon", {LogValue::of_text(add.handle)});
  types::Contact c = types::init_contact_record(add.handle, u.provenance, u.device_key, app.clock());
  const SocketAddr at = SocketAddr::v4(u.ip, u.port);
  if (in_wfd_group_subnet(u.ip)) {
    c.wfd_addr = at;
  } else {
    c.lan_ip = u.ip;
    c.lan_port = u.port;
  }
  app.contacts.push_back(std::move(c));
  if (app.storage) {
    // The contact is in the list before it is saved, and a failed save is only logged. It then
    // works for this session without being on disk.
    if (auto saved = storage::save_contact(app.contacts.back(), *app.storage); !saved) {
      logging::info("add-friend: woods contact save failed: {}", {LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  show_notice(app, text::ui_text(text::ui_key<335>(add.handle)).to_string());
  app.pending_offgrid.reset();
  // The add flow's hold on the open house ends with its proof channel; the stranded one stays.
  if (!app.open_house_armed) network::wfd_on_group(app.services->wfd(), true);
  // Pings are queued by index, and the contact just appended is the last one.
  call.lan_pings.push_back(app.contacts.size() - 1);
  call.last_lan_peer = at;
  call.changed = true;
  return true;
}

// Updates the first matching friend and stops. Beacons repeat, so an address that is already known
// leads to no ping and no redraw; only a new one does.
void heard_friend(AppState& app, StatusCall& call, const ns::LanPeerDiscovered& u) {
  const std::optional<types::Id32> ours = types::party_id(app.identity, false);
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    if (c.sibling || c.identity_hash != u.provenance) continue;
    // A contact with no participant other than ourselves has nobody to reach at this address.
    if (types::remote_participant_count(c, ours.value_or(types::Id32{})) == 0) continue;
    const SocketAddr at = SocketAddr::v4(u.ip, u.port);
    if (in_wfd_group_subnet(u.ip)) {
      if (c.wfd_addr == at) return;
      logging::info("WFD: {} on the group at {}", {LogValue::of_text(short_id(c.identity_hash)), LogValue::of_addr(at.to_log())});
      c.wfd_addr = at;
      call.lan_pings.push_back(i);
      call.last_lan_peer = at;
      call.changed = true;
      return;
    }
    // Compared before the two assignments, which would otherwise make the answer true every time.
    const bool same = c.lan_ip == u.ip && c.lan_port == u.port;
    c.lan_ip = u.ip;
    c.lan_port = u.port;
    if (same) return;
    logging::info("LAN: Discovered {} at local {}:{}", {LogValue::of_text(short_id(c.identity_hash)),
                                                        LogValue::of_text(ip_text(u.ip)), LogValue::of_unsigned(u.port)});
    call.lan_pings.push_back(i);
    call.changed = true;
    return;
  }
}

void lan_peer_discovered(AppState& app, StatusCall& call, const ns::LanPeerDiscovered& u) {
  if (own_beacon(app, u)) heard_own_device(app, call, u);
  // A beacon that created the contact ends here, since the contact already has its address and its
  // ping queued.
  if (met_off_grid(app, call, u)) return;
  heard_friend(app, call, u);
}

void reflexive_learned(AppState& app, StatusCall&, const ns::ReflexiveLearned& u) {
  const auto lan_scoped = [](const SocketAddr& a) { return network::is_private_ip(a.ip.normalized()); };
  // A private address may replace another private one or fill an empty slot, but not a public one:
  // peers outside our LAN could not use it.
  if (lan_scoped(u.addr) && app.reflexive_address && !lan_scoped(*app.reflexive_address)) {
    logging::info("TRAVERSE: LAN echo {} does not unseat our public reflexive", {LogValue::of_addr(u.addr.to_log())});
  } else if (app.reflexive_address != u.addr) {
    app.reflexive_address = u.addr;
    logging::info("TRAVERSE: our reflexive address = {}", {LogValue::of_addr(u.addr.to_log())});
  }
  // The question counts as answered even when the echo was turned down above.
  app.reflexive_wanted->store(false);
}

void our_lan_addr_observed(AppState& app, StatusCall& call, const ns::OurLanAddrObserved& u) {
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  auto it = std::ranges::find(app.lan_sightings, u.ip, &LanSighting::ip);
  if (it != app.lan_sightings.end()) {
    it->at = now;
  } else {
    app.lan_sightings.push_back({u.ip, now});
  }
  // An entry stamped later than now is kept and not subtracted. The sighting just recorded has age
  // zero and survives, so the list is never empty when the minimum is taken below.
  std::erase_if(app.lan_sightings, [&](const LanSighting& s) { return s.at <= now && now - s.at >= kSightingLife; });
  const std::optional<network::Ipv4Octets> before = app.our_lan_ip;
  // The current address stays as long as it has a live sighting, so a machine with two interfaces
  // does not flip between them. If A was last seen at 0 s and B keeps beaconing, B takes over with
  // its first beacon from 120 s on.
  if (before && std::ranges::any_of(app.lan_sightings, [&](const LanSighting& s) { return s.ip == *before; })) return;
  // The lowest address wins when several are alive, so the choice does not depend on which beacon
  // came last.
  const network::Ipv4Octets lowest = std::ranges::min(app.lan_sightings, {}, &LanSighting::ip).ip;
  app.our_lan_ip = lowest;
  logging::info("TRAVERSE: our LAN address = {} (from our own looped-back beacon)", {LogValue::of_text(ip_text(lowest))});
  app.published_addr.reset();
  // A move from one LAN address to another voids the public address learned on the old network. On
  // first learning ours there is nothing to void, and a reflexive address already held is kept.
  if (before) {
    app.reflexive_address.reset();
    app.reflexive_forgotten->raise();
    call.own_address_changed = true;
    app.reflexive_wanted->store(true);
  } else {
    if (!app.reflexive_address) call.own_address_changed = true;
    app.reflexive_wanted->store(true);
  }
}

// Waits for the peer's KEM response to an offer of ours that went out before a path existed.
bool parked_ceremony(const types::Contact& c) {
  if (c.sibling || c.clutch_state != types::ClutchState::Pending || !c.round.offer_sent) return false;
  if (c.round.queued_kem_response) return false;
  // Decapsulated secrets in the peer's slot mean that its response has already been processed, so
  // there is nothing left to wait for.
  return std::ranges::none_of(c.round.slots, [&](const types::ClutchSlot& s) {
    return s.party == c.identity_key && s.decap_secrets.has_value();
  });
}

void path_validated(AppState& app, StatusCall& call, const ns::PathValidated& u) {
  if (u.addr.is_unspecified()) return;
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  const network::IpAddr ip = u.addr.ip.normalized();
  std::optional<std::size_t> marked;
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    types::Contact& c = app.contacts[i];
    if (!contact_holds_device(c, u.device)) continue;
    // These resets apply to every contact that holds the device, even when the path itself is not
    // adopted below.
    c.traverse_cycles = 0;
    c.relay_only = false;
    c.last_pong = now;
    const bool local = network::ip_is_local(ip);
    const bool lan = local && on_our_lan(app, ip);
    // A path without a time counts as none, so whatever address was validated now takes its place.
    if (!c.validated_path || !c.validated_path->at) {
      logging::info("TRAVERSE: path validated to {} = {}", {LogValue::of_text(short_id(c.identity_hash)), LogValue::of_addr(u.addr.to_log())});
      c.validated_path = types::ValidatedPath{u.addr, now};
      c.same_lan = lan;
      if (parked_ceremony(c)) marked = i;
      continue;
    }
    if (c.validated_path->addr == u.addr) {
      c.validated_path->at = now;
      continue;
    }
    // A different address wins only when it is on our LAN and the pinned one is not local. A
    // public path arriving after a LAN path is therefore ignored, and so is a second public one.
    if (!lan || network::ip_is_local(c.validated_path->addr.ip.normalized())) continue;
    logging::info("TRAVERSE: {} LAN path {} supplants pinned public {}",
                  {LogValue::of_text(short_id(c.identity_hash)), LogValue::of_addr(u.addr.to_log()),
                   LogValue::of_addr(c.validated_path->addr.to_log())});
    c.validated_path = types::ValidatedPath{u.addr, now};
    c.same_lan = true;
  }
  // The index is queued once, even if several paths come up while the same StatusCall is being
  // filled.
  if (marked && std::ranges::find(call.parked_path_up, *marked) == call.parked_path_up.end()) {
    call.parked_path_up.push_back(*marked);
  }
}

void pt_received(AppState&, StatusCall&, const ns::PTReceived& u) {
  logging::info("PT: Received unknown {} bytes from {} (not CLUTCH)",
                {LogValue::of_unsigned(u.data.size()), LogValue::of_addr(u.from.to_log())});
}

void pt_send_complete(AppState&, StatusCall&, const ns::PTSendComplete& u) {
  logging::info("PT: Outbound transfer to {} completed", {LogValue::of_addr(u.peer.to_log())});
}

}  // namespace

// Compares the first three octets; the last one is free.
bool in_wfd_group_subnet(const network::Ipv4Octets& ip) { return ip[0] == 192 && ip[1] == 168 && ip[2] == 49; }

std::optional<network::Ipv4Octets> our_ipv4_toward(const AppState& app, const network::IpAddr& addr) {
  if (std::optional<network::Ipv4Octets> ours = sync::our_local_ip(app)) return ours;
  if (addr.is_v6) return std::nullopt;
  return network::local_ipv4_toward(addr.v4_octets());
}

// An address is on our LAN when it is local and lan_scope_of returns nothing for it against our
// own IPv4 address.
bool on_our_lan(const AppState& app, const network::IpAddr& addr) {
  const network::IpAddr ip = addr.normalized();
  if (!network::ip_is_local(ip)) return false;
  return !sync::lan_scope_of(ip, our_ipv4_toward(app, ip));
}

void install_path_arms(StatusHandlers& handlers) {
  add_status_arm(handlers, lan_peer_discovered);
  add_status_arm(handlers, reflexive_learned);
  add_status_arm(handlers, our_lan_addr_observed);
  add_status_arm(handlers, path_validated);
  add_status_arm(handlers, pt_received);
  add_status_arm(handlers, pt_send_complete);
}

}  // namespace qorvat::app
