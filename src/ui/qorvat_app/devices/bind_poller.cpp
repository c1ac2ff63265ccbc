#include "qorvat/ui/qorvat_app/devices/bind_poller.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "base/event_wake.hpp"
#include "base/fatal.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/ui/qorvat_app/launch/fleet_starters.hpp"
#include "qorvat/ui/qorvat_app/proxy_wake.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::ui::devices {

bool start_bind_request_poller(QorvatApp& app, zemk::WakeWaiter pause) {
  stop_bind_request_poller(app);
  base::EventWake wake = proxy_wake(app.event_proxy);
  auto [tx, rx] = base::channel<zemk::FleetDeviceEvent>([wake] { base::post_event(wake, kDeviceAddWake); });
  app.device_add_results = ResultChannel<zemk::FleetDeviceEvent>{std::move(tx), std::move(rx)};

  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  const auto& seed = app.identity.user_identity_seed;
  const auto clients = app.services->service_clients();
  if (!keys || !hp || !seed || !clients) return false;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  app.bind_poller_stop = stop;
  zemk::BindWatchState state{app.device_add_results.tx,
                             std::move(stop),
                             *hp,
                             keys->ed25519(),
                             *seed,
                             clients->endpoint([] { return network::process_time_base().now_ticks(); }),
                             app.bind_notices};
  state.wait = std::move(pause);
  state.clock = &app.services->clock();
  state.device_keys = *keys;
  auto body = std::make_shared<zemk::BindWatchState>(std::move(state));
  if (!app.thread_starter("", [body] { zemk::watch_bind_requests(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
  return true;
}

void stop_bind_request_poller(QorvatApp& app) {
  if (app.bind_poller_stop) app.bind_poller_stop->store(true);
  app.bind_poller_stop.reset();
}

}  // namespace qorvat::ui::devices
