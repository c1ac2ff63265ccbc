// A listing of join requests applied on the UI thread.

#include "qorvat/app/devices/bind_listing.hpp"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app::devices {
namespace {

std::optional<DeviceKey> copy_of(const std::optional<base::Secret<32>>& seed) {
  if (!seed) return std::nullopt;
  DeviceKey out{};
  std::copy_n(seed->span().begin(), out.size(), out.begin());
  return out;
}

}  // namespace

// Replaces the three request lists together, since they share one index per request. The words are
// matched last, against the new lists.
void apply_bind_requests(AppState& app, std::vector<JoinCandidate> requests, std::string_view words) {
  // Kept in a local because the inputs refer to the heard tags while the list is built.
  const std::vector<BeaconTag> heard = app.services->pairing().heard();
  // Pruning comes before the build, which reads on_network to set lan_seen; otherwise devices not
  // heard for a while would still count as present.
  prune_on_network(app.on_network, app.clock().monotonic_now());
  const BindListInputs inputs{copy_of(app.identity.user_identity_seed), identity_handle_proof(app), heard,
                              app.on_network};
  BindRequestList list = build_bind_request_list(std::move(requests), inputs);
  app.join_candidates = std::move(list.requests);
  app.join_words = std::move(list.words);
  app.nearby_devices = std::move(list.devices);
  match_typed_words(app, words);
}

}  // namespace qorvat::app::devices
