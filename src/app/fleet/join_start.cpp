/*
 * Prepares the two background stages of a join from app state. start_join_worker fills a
 * JoinRequest with keys, endpoint, listener and callbacks and runs join_fleet_worker on it;
 * start_join_confirmation later waits for the sponsor, using the roots of the bound result. Both
 * report through a results sender and then wake the UI loop, so the UI side only has to drain its
 * receiver.
 */
#include "qorvat/app/fleet/join_start.hpp"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/event_wake.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/relay/notice_runtime.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/fleet/join_worker.hpp"
#include "service_client/service_clients.hpp"

namespace qorvat::app::sync {
namespace {

constexpr std::uint32_t kJoinWake = 4;

// The service's endpoint as the join's workers reach it.
service_client::ZemkEndpoint join_endpoint(service_client::ServiceClients& clients) {
  return clients.endpoint([] { return network::process_time_base().now_ticks(); });
}

// The join listener on the process runtime; without a notice socket the
// worker paces itself alone.
std::function<void(network::zemk::NoticeListenerState)> notice_listener(service_client::ServiceClients& clients) {
  // An unavailable runtime is logged and gives an empty function, which the worker takes as "no
  // listener".
  auto runtime = network::zemk::service_notice_runtime(clients);
  if (!runtime) {
    logging::info("JOIN: service notices unavailable: {}", {logging::LogValue::of_text(runtime.error())});
    return {};
  }
  // The returned function owns the runtime, which therefore lives as long as the request that
  // holds it.
  return [runtime = std::move(*runtime)](network::zemk::NoticeListenerState state) {
    network::zemk::join_notice_listener(runtime, std::move(state));
  };
}

}  // namespace

// Returns without starting a thread when the service clients or our identity are missing. No
// result is sent in that case.
void start_join_worker(AppState& app, network::HandleHasher hash, base::Sender<JoinResult> results,
                       std::shared_ptr<std::atomic<bool>> cancel, std::string handle,
                       std::optional<network::SessionRoots> hint) {
  const auto clients = app.services->service_clients();
  const std::optional<IdentitySnapshot> snapshot = snapshot_identity(app);
  if (!clients || !snapshot) return;

  JoinRequest request;
  const base::EventWake wake = app.event_wake;
  // Turns each event into a JoinResult and reports whether it could be sent. The wake is posted
  // either way.
  request.events = [tx = std::move(results), wake](JoinEvent event) mutable {
    const bool sent = tx.send(join_result_of(std::move(event))).has_value();
    base::post_event(wake, kJoinWake);
    return sent;
  };
  // Beacons stay unset while there are no network requests, and the worker then skips them.
  if (app.network_requests) request.beacons = app.network_requests->lan_beacons;
  request.handle = std::move(handle);
  request.keys = snapshot->keys;
  request.cancel = std::move(cancel);
  // The port of the running query if there is one, otherwise the default UDP port.
  request.port = app.lookup.query ? app.lookup.query->port() : network::kDefaultUdpPort;
  // A hint already carries the handle proof, which spares the worker from hashing the handle
  // again.
  if (hint) request.handle_hash = hint->handle_proof;
  request.env.endpoint = join_endpoint(*clients);
  request.env.clock = &app.services->clock();
  // Replaces the wait function only if the app supplies one; otherwise the request keeps its own.
  if (app.join_wait) request.env.wait = app.join_wait;
  request.env.listen = notice_listener(*clients);
  // Read when the worker calls it, not now. The function shares ownership of the services, so the
  // vault can still be reached from that thread.
  request.env.binding = [services = app.services] { return network::load_binding_party(services->device_vault()); };
  request.env.hash = std::move(hash);

  auto body = std::make_shared<JoinRequest>(std::move(request));
  // The request holds a plain pointer to the services' clock, so the thread keeps the services
  // alive next to it.
  if (!app.thread_starter("", [body, services = app.services] { join_fleet_worker(std::move(*body)); })) {
    base::fatal("failed to spawn thread");
  }
}

// Copies the seed and proof out of `bound`, then moves `bound` itself into the job, where it waits
// to become the final result. That copying has to come first, since the move leaves `bound`
// emptied.
void start_join_confirmation(AppState& app, base::Sender<JoinResult> results, JoinResult bound) {
  const auto clients = app.services->service_clients();
  const std::optional<IdentitySnapshot> snapshot = snapshot_identity(app);
  JoinConfirmWait wait;
  std::copy_n(bound.roots.party_seed.begin(), wait.handle_seed.size(), wait.handle_seed.begin());
  wait.handle_hash = bound.roots.handle_proof;
  // Without the service or our keys there is nothing to look at: the join ends at once.
  if (clients && snapshot) {
    wait.keys = snapshot->keys;
    wait.endpoint = join_endpoint(*clients);
  }
  wait.clock = &app.services->clock();
  // Keeps the wait's inputs, the bound result and the sender together until the thread is done
  // with them.
  struct Job {
    JoinConfirmWait wait;
    JoinResult bound;
    base::Sender<JoinResult> results;
  };
  auto job = std::make_shared<Job>(Job{std::move(wait), std::move(bound), std::move(results)});
  const base::EventWake wake = app.event_wake;
  // The lambda is const but reaches the job through a pointer, so it can still wipe the seed and
  // move the result out.
  const auto body = [job, wake] {
    std::optional<base::Secret<32>> key = wait_for_join_confirmation(job->wait);
    // The seed is wiped as soon as the wait is over, whether or not a key was found.
    base::wipe(job->wait.handle_seed.data(), job->wait.handle_seed.size());
    (void)job->results.send(confirmed_join(std::move(job->bound), std::move(key)));  // the UI side gone: nothing waits
    base::post_event(wake, kJoinWake);
  };
  if (!app.thread_starter("", body)) base::fatal("failed to spawn thread");
}

}  // namespace qorvat::app::sync
