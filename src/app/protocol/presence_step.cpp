// The pump's presence step: the network tick while a presence screen shows,
// the LAN beacon elsewhere, and the instants the wake-up policy reads.

#include <chrono>
#include <optional>

#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/protocol/pump.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/state/screen.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"

namespace qorvat::app {
namespace {

using Monotonic = base::Clock::Monotonic;
using std::chrono::seconds;

constexpr seconds kNetworkTickEvery{30};
constexpr seconds kBeaconEvery{20};
constexpr seconds kWakeRefreshEvery{45};

std::optional<PresenceMode> presence_mode(const Screen& s) {
  if (s.is(ScreenTag::ready)) return PresenceMode::ready;
  if (s.is(ScreenTag::conversation)) return PresenceMode::conversation;
  if (s.is(ScreenTag::settings) && s.value == static_cast<std::uint8_t>(SettingsPage::fleet)) {
    return PresenceMode::fleet_page;
  }
  return std::nullopt;
}

// At least `every` since `last`; a `last` after `now` is not.
bool aged(const std::optional<Monotonic>& last, Monotonic now, seconds every) {
  return !last || (*last <= now && now - *last >= every);
}

// The 45 s refresh instant the wake-up policy wakes for, on Ready, Conversation and any Settings page.
void refresh_for_wake(AppState& app, Monotonic now) {
  const Screen& s = app.screen;
  if (!s.is(ScreenTag::ready) && !s.is(ScreenTag::conversation) && !s.is(ScreenTag::settings)) return;
  const auto& last = app.presence_refreshed_at;
  if (!last || now < *last || now - *last >= kWakeRefreshEvery) app.presence_refreshed_at = now;
}

void tick_network(AppState& app, PresenceMode mode, Monotonic now) {
  const bool fresh = !aged(app.last_network_tick, now, kNetworkTickEvery);
  if (app.presence_armed && app.presence_mode == mode && fresh) return;
  app.presence_armed = true;
  app.presence_mode = mode;
  app.last_network_tick = now;
  if (mode != PresenceMode::conversation) {
    run_network_tick(app, std::nullopt);
  } else if (const std::optional<std::size_t> index = current_contact_index(app)) {
    run_network_tick(app, index);
  }
}

// Announces this device on the LAN: no target, our device key and our bound port.
bool send_beacon(AppState& app) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (!app.lookup.query || !app.network_requests || keys == nullptr) return false;
  network::status::LanBeaconRequest beacon;
  beacon.provenance = keys->ed25519_public_key();
  beacon.port = app.lookup.query->port();
  (void)app.network_requests->lan_beacons.send(beacon);
  return true;
}

}  // namespace

void presence_step(AppState& app, Monotonic now) {
  app.presence_ran_at = now;
  refresh_for_wake(app, now);
  const std::optional<PresenceMode> mode = presence_mode(app.screen);
  if (mode) {
    tick_network(app, *mode, now);
  } else {
    app.presence_armed = false;
  }
  const bool due = app.online && aged(app.last_beacon, now, kBeaconEvery);
  if (mode) {
    // On a presence screen the network tick sends its own beacons.
    app.last_beacon = now;
  } else if (due && send_beacon(app)) {
    app.last_beacon = now;
  }
}

}  // namespace qorvat::app
