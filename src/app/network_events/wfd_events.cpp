#include "qorvat/app/network_events/wfd_events.hpp"

#include <algorithm>
#include <variant>

#include "logging/log.hpp"
#include "qorvat/network/wfd/wfd_state.hpp"
#include "qorvat/network/wfd/wfd_token.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/path_events.hpp"
#include "qorvat/app/reach/contact_reach.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

namespace ns = network::status;
using logging::LogValue;

constexpr std::uint16_t kGroupOwnerPort = 4383;

// The first provisioned friend device whose token for this hour or the one before was advertised.
std::optional<network::Key32> advertised_friend(const AppState& app, const network::WfdAdvertisements& heard,
                                                std::uint64_t hour) {
  const auto matches = [&](const types::Contact& c, const network::Key32& key) {
    for (const std::uint64_t h : {hour, hour - 1}) {
      const network::WfdTokenBytes t = network::wfd_token(c.seed->span(), key, h);
      if (std::ranges::find(heard.tokens, t) != heard.tokens.end()) return true;
    }
    return false;
  };
  for (const types::Contact& c : app.contacts) {
    if (c.sibling || !c.wfd || !c.seed) continue;
    for (const network::Key32& key : c.fleet_members) {
      if (matches(c, key)) return key;
    }
    if (c.pubkey && matches(c, *c.pubkey)) return *c.pubkey;
  }
  return std::nullopt;
}

void friend_nearby(AppState& app, StatusCall&, const ns::WfdFriendNearby& u) {
  logging::info("WFD: provisioned friend device {} heard nearby", {LogValue::of_text(short_id(u.device))});
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr) return;
  const auto it = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
    return !c.sibling && contact_holds_device(c, u.device);
  });
  if (it == app.contacts.end() || sync::has_validated_path(*it) || !it->wfd) return;
  network::wfd_friend_nearby(app.services->wfd(), keys->ed25519_public_key(), *it->wfd);
}

void group_up(AppState& app, StatusCall&, const ns::WfdGroupUp& u) {
  const bool owner = u.role == ns::WfdRole::group_owner;
  logging::info("WFD: group up \u2014 we are {} (our {} / GO {})",
                {LogValue::of_text(owner ? "GO" : "client"), LogValue::of_text(u.own.to_text()),
                 LogValue::of_text(u.owner.to_text())});
  network::WfdState& wfd = app.services->wfd();
  network::wfd_mark_group_up(wfd);
  network::wfd_set_status(wfd, network::WfdStatus{static_cast<std::uint8_t>(u.role), u.own.v4_octets(), u.owner.v4_octets()});
  if (owner || !app.lookup.query || app.peer_port == 0 || !app.network_requests || !app.identity.user_identity_seed) return;
  const std::optional<network::Key32> proof = identity_handle_proof(app);
  if (!proof || u.owner.is_v6) return;
  (void)app.network_requests->lan_beacons.send(ns::LanBeaconRequest{
      network::SocketAddr::v4(u.owner.v4_octets(), kGroupOwnerPort), *proof, app.lookup.query->port()});
}

void group_down(AppState& app, StatusCall&, const ns::WfdGroupDown&) {
  network::WfdState& wfd = app.services->wfd();
  network::wfd_reset_group(wfd);
  network::wfd_set_status(wfd, network::WfdStatus{});
  std::uint64_t cleared = 0;
  for (types::Contact& c : app.contacts) {
    if (c.wfd_addr) {
      c.wfd_addr.reset();
      ++cleared;
    }
    if (c.validated_path && !c.validated_path->addr.is_v6() && in_wfd_group_subnet(c.validated_path->addr.ip.v4_octets())) {
      c.validated_path.reset();
    }
  }
  if (cleared > 0) logging::info("WFD: group down \u2014 cleared {} p2p address(es)", {LogValue::of_unsigned(cleared)});
}

void cred_received(AppState&, StatusCall&, const ns::WfdCredReceived&) {
  logging::info("WFD: per-pair cred frame from an old build \u2014 retired, dropped");
}

}  // namespace

void take_wfd_events(AppState& app, StatusCall& call) {
  network::WfdState& wfd = app.services->wfd();
  std::vector<network::WfdEvent> events = network::wfd_take_events(wfd);
  if (events.empty()) return;
  const std::uint64_t hour = static_cast<std::uint64_t>(qxd::OrvenTime::now(app.clock()) / network::kWfdHourTicks);
  for (const network::WfdEvent& e : events) {
    if (const auto* changed = std::get_if<network::WfdGroupChanged>(&e)) {
      if (!changed->up) {
        call.pass_queue.emplace_back(ns::WfdGroupDown{});
        continue;
      }
      call.pass_queue.emplace_back(ns::WfdGroupUp{changed->up->we_own ? ns::WfdRole::group_owner : ns::WfdRole::client,
                                                  network::IpAddr::v4(changed->up->ours),
                                                  network::IpAddr::v4(changed->up->owner)});
    } else if (const auto* heard = std::get_if<network::WfdAdvertisements>(&e)) {
      if (std::optional<network::Key32> device = advertised_friend(app, *heard, hour)) {
        call.pass_queue.emplace_back(ns::WfdFriendNearby{*device});
      }
    } else if (const auto* seen = std::get_if<network::WfdOpenHouseSeen>(&e)) {
      (void)network::wfd_settle_open_houses(wfd, *seen);
    }
  }
}

void install_wfd_arms(StatusHandlers& handlers) {
  add_status_arm(handlers, friend_nearby);
  add_status_arm(handlers, group_up);
  add_status_arm(handlers, group_down);
  add_status_arm(handlers, cred_received);
}

}  // namespace qorvat::app
