#pragma once
// The contact fleet refresh: on a thread of its own, the fleet identity of each
// listed handle hash is fetched from the discovery service and handed back to
// the UI thread, one report per hash, the loop woken at the end.

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "qorvat/network/zemk/phonebook_client/fleet_identity.hpp"

namespace qorvat::ui {
class QorvatApp;
}

namespace qorvat::ui::sync {

using Key32 = std::array<std::uint8_t, 32>;

// One fetched fleet; a failed fetch reports an empty identity.
struct ContactFleetRefreshed {
  Key32 handle_hash{};
  network::FleetIdentity identity;
  bool failed = false;
  friend bool operator==(const ContactFleetRefreshed&, const ContactFleetRefreshed&) = default;
};

// What the fleet tasks report to the UI thread.
using FleetTaskReport = std::variant<ContactFleetRefreshed>;

using FleetFetch = std::function<std::expected<network::FleetIdentity, std::string>(const Key32& handle_hash)>;

// The thread's body: fetches each hash in order and reports it; a failure is
// logged ("FLEET: contact fleet refresh failed for {}: {}") and reported as
// failed; a send to a dropped receiver ends the run at once. Wakes the loop
// (code 4) at the end.
void contact_fleet_refresh(const std::vector<Key32>& handle_hashes, const FleetFetch& fetch,
                           base::Sender<FleetTaskReport> results, const base::EventWake& wake);

// Starts the refresh of `handle_hashes` over the discovery service's clients;
// nothing for an empty list, without them, without the result channels or when
// no thread starts (the next resume refreshes again).
void spawn_contact_fleet_refresh(QorvatApp& app, std::vector<Key32> handle_hashes);

}  // namespace qorvat::ui::sync
