/*
 * Collects the device key's seed, the proof and a service endpoint, then moves them into a thread
 * that rings the doorbell. The thread's closure does not capture `app`.
 */
#include "logging/log.hpp"
#include "qorvat/network/doorbell/doorbell.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/contact_pings.hpp"

namespace qorvat::app::sync {

void spawn_doorbell(AppState& app, const std::array<std::uint8_t, 32>& handle_proof) {
  const zemk::DeviceSigner* keys = app.services->device_keys();
  auto clients = app.services->service_clients();
  // Without a device key, service clients or a thread starter nothing is rung, and the caller is
  // not told.
  if (keys == nullptr || !clients || !app.thread_starter) return;
  network::DoorbellRing ring{base::Secret<32>(keys->ed25519().seed()), handle_proof};
  service_client::ZemkEndpoint endpoint = clients->endpoint([] { return network::process_time_base().now_ticks(); });
  // The ring owns its copies; the secret is wiped when it ends.
  (void)app.thread_starter("doorbell", [endpoint = std::move(endpoint), ring = std::move(ring)]() mutable {
    network::ring_doorbell(endpoint, std::move(ring));
  });
}

}  // namespace qorvat::app::sync
