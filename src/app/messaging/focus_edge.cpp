// The focus edge: a message that would alert us on a conversation whose focus
// this device still claims shows the claim is stale.

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/reach/attention.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {

void drop_stale_focus(AppState& app, const types::Id32& token) {
  const std::optional<HeldFocusClaim>& held = app.held_focus_claim;
  if (!held || held->token != token) return;
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || held->clearer != keys->ed25519_public_key()) return;
  logging::info("FOCUS: stale holder \u2014 dropping the ball at the message edge");
  const std::int64_t osc = std::max(qxd::OrvenTime::now(app.clock()), held->osc + 1);
  app.held_focus_claim.reset();
  // A retraction that cannot be built is dropped.
  if (auto frame = sync::build_focus_frame(app, token, osc, false)) sync::broadcast_to_siblings(app, *frame);
}

}  // namespace qorvat::app
