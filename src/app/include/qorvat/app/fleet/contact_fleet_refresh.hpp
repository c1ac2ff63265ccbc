#pragma once
// The contact fleet refresh: on a thread of its own, the fleet chain of each
// listed handle hash is fetched and folded at the discovery service and handed
// back to the UI thread, one fold report per hash, the loop woken at the end.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "qorvat/network/zemk/phonebook_client/fleet_identity.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

using Key32 = std::array<std::uint8_t, 32>;

// One fetched and folded fleet chain of an identity (named by its handle
// proof): the fold report the flows step applies. A failed fetch has a
// negative tip and nothing else.
struct ContactFleetRefreshed {
  std::vector<Key32> members;  // device keys in join order
  Key32 identity{};
  std::int64_t tip = 0;  // chain entries folded; negative when the fetch failed
  Key32 genesis{};       // the hash of the chain's first entry
  bool present = false;  // clear when the service holds no chain
  friend bool operator==(const ContactFleetRefreshed&, const ContactFleetRefreshed&) = default;
};

// The report of a fetch: a service without a chain gives tip 0, not present.
ContactFleetRefreshed refreshed_of(const Key32& identity, const network::FleetIdentity& fetched);

// What the fleet tasks report to the UI thread.
using FleetTaskReport = std::variant<ContactFleetRefreshed>;

// The fleet refresh channel, made by the first refresh and kept in the
// application; the last refresh's start on the Settings screen's 45 s edge.
struct FleetRefreshFields {
  std::optional<base::Sender<FleetTaskReport>> fleet_refresh_tx;
  std::optional<base::Receiver<FleetTaskReport>> fleet_refresh_rx;
  std::optional<base::Clock::Monotonic> fleet_refreshed_at;
};

using FleetFetch = std::function<std::expected<network::FleetIdentity, std::string>(const Key32& handle_hash)>;

// The thread's body: fetches each hash in order and reports it; a failure is
// logged ("FLEET: contact fleet refresh failed for {}: {}") and reported
// with a negative tip; a send to a dropped receiver ends the run at once. Wakes the loop
// (code 4) at the end.
void contact_fleet_refresh(const std::vector<Key32>& handle_hashes, const FleetFetch& fetch,
                           base::Sender<FleetTaskReport> results, const base::EventWake& wake);

// Starts the refresh of `handle_hashes` over the discovery service's clients
// on one unnamed thread, reporting on the application's fleet refresh channel
// (made here when the application holds no sender); nothing for an empty list,
// without the clients or when no thread starts (the next edge refreshes again).
void spawn_contact_fleet_refresh(AppState& app, std::vector<Key32> handle_hashes);

}  // namespace qorvat::app::sync
