#include "qorvat/app/fleet/contact_fleet_refresh.hpp"

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::sync {

namespace {
constexpr std::uint32_t kWakeForResults = 4;
}  // namespace

ContactFleetRefreshed refreshed_of(const Key32& identity, const network::FleetIdentity& fetched) {
  return ContactFleetRefreshed{fetched.members, identity, fetched.ops, fetched.fleet_id, fetched.present};
}

void contact_fleet_refresh(const std::vector<Key32>& handle_hashes, const FleetFetch& fetch,
                           base::Sender<FleetTaskReport> results, const base::EventWake& wake) {
  for (const Key32& hash : handle_hashes) {
    ContactFleetRefreshed report;
    report.identity = hash;
    if (auto fetched = fetch(hash)) {
      report = refreshed_of(hash, *fetched);
    } else {
      logging::log_record(logging::Level::info, "FLEET: contact fleet refresh failed for {}: {}",
                          {logging::LogValue::of_text(base::to_hex(base::ByteView(hash).first(4))),
                           logging::LogValue::of_text(fetched.error())});
      report.tip = -1;
    }
    if (!results.send(std::move(report))) break;
  }
  base::post_event(wake, kWakeForResults);
}

void spawn_contact_fleet_refresh(AppState& app, std::vector<Key32> handle_hashes) {
  if (handle_hashes.empty()) return;
  auto clients = app.services->service_clients();
  if (!clients) return;
  if (!app.fleet_refresh_tx) {
    auto [tx, rx] = base::channel<FleetTaskReport>();
    app.fleet_refresh_tx.emplace(std::move(tx));
    app.fleet_refresh_rx.emplace(std::move(rx));
  }
  FleetFetch fetch = [clients, endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                      services = app.services](const Key32& hash) {
    return network::fetch_fleet_identity(endpoint, hash, services->clock());
  };
  const base::Clock::Monotonic now = app.clock().monotonic_now();
  const std::vector<Key32> asked = handle_hashes;
  std::function<void()> body = [hashes = std::move(handle_hashes), fetch = std::move(fetch),
                                tx = *app.fleet_refresh_tx, wake = app.event_wake]() mutable {
    contact_fleet_refresh(hashes, fetch, std::move(tx), wake);
  };
  if (!app.thread_starter("", std::move(body))) return;
  for (const Key32& hash : asked) app.folds_in_flight.emplace_back(hash, now);
}

}  // namespace qorvat::app::sync
