#include "qorvat/app/avatars/avatar_grant.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/scoped_publish.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void start_avatar_grant(AppState& app, std::vector<std::array<std::uint8_t, 32>> readers) {
  const zemk::DeviceSigner* device = app.services->device_keys();
  auto clients = app.services->service_clients();
  // Our identity's public key (derived once from its seed and kept): no copy
  // of the seed leaves the UI thread.
  const std::optional<types::Id32> owner = types::party_id(app.identity, false);
  const std::optional<network::Key32> hp = identity_handle_proof(app);
  if (readers.empty() || !app.storage || device == nullptr || !clients || !owner || !hp || !app.thread_starter) return;
  // The signer shares this device's key set, which wipes itself when the last holder goes.
  auto job = std::make_shared<storage::ScopedGrantJob>(storage::ScopedGrantJob{
      std::move(readers), app.storage, *owner,
      storage::ScopedContext{clients->endpoint([] { return network::process_time_base().now_ticks(); }), *device, *hp,
                             &app.services->clock()}});
  (void)app.thread_starter("avatar-grant", [job] { (void)storage::grant_scoped_reader(*job); });
}

}  // namespace qorvat::app
