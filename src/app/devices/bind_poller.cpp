/*
 * Starts and stops the background watcher that lists join requests. The app and the watcher share
 * a stop flag, and events come back over app.device_add_results. A start first stops the watcher
 * before it, so the app holds the flag of one watcher at a time.
 */
#include "qorvat/app/devices/bind_poller.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "base/event_wake.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "qorvat/network/zemk/relay/notice_runtime.hpp"
#include "service_client/service_clients.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"
#include "zemk/fleet_join.hpp"

namespace qorvat::app::devices {

namespace {

// The service's request notices, so the watcher lists as soon as a request
// comes instead of at its next pause; without them it polls alone.
std::shared_ptr<zemk::BindNotices> service_bind_notices(service_client::ServiceClients& clients) {
  auto runtime = network::zemk::service_notice_runtime(clients);
  if (!runtime) {
    logging::info("FLEET: request notices unavailable: {}", {logging::LogValue::of_text(runtime.error())});
    return nullptr;
  }
  return network::zemk::make_bind_notices(std::move(*runtime));
}

}  // namespace

bool start_bind_request_poller(AppState& app, zemk::WakeWaiter pause) {
  stop_bind_request_poller(app);
  base::EventWake wake = app.event_wake;
  // The new channel is made before the checks below, so even a start that returns false drops
  // events still queued from an earlier watcher. The callback holds its own copy of the wake and
  // does not touch app.
  auto [tx, rx] = base::channel<zemk::FleetDeviceEvent>([wake] { base::post_event(wake, kDeviceAddWake); });
  app.device_add_results = ResultChannel<zemk::FleetDeviceEvent>{std::move(tx), std::move(rx)};

  std::shared_ptr<const zemk::DeviceSigner> keys = app.services->device_keys_handle();
  const std::optional<zemk::Key32> hp = identity_handle_proof(app);
  const auto& seed = app.identity.user_identity_seed;
  const auto clients = app.services->service_clients();
  if (!keys || !hp || !seed || !clients) return false;
  // Notices are kept across restarts. When they could not be made the pointer stays null, and the
  // next start tries again.
  if (!app.bind_notices) app.bind_notices = service_bind_notices(*clients);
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
  // The watcher keeps this pointer, so app.services must outlive it.
  state.clock = &app.services->clock();
  state.device_keys = *keys;
  auto body = std::make_shared<zemk::BindWatchState>(std::move(state));
  if (!app.thread_starter("", [body] { zemk::watch_bind_requests(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
  return true;
}

// Sets the flag and lets go of the app's share without waiting for the thread; the watcher's own
// share keeps the flag alive. A call with no watcher running does nothing.
void stop_bind_request_poller(AppState& app) {
  if (app.bind_poller_stop) app.bind_poller_stop->store(true);
  app.bind_poller_stop.reset();
}

}  // namespace qorvat::app::devices
