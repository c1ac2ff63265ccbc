#include "qorvat/app/messaging/frame_sends.hpp"

#include <utility>

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool send_frame_now(AppState& app, network::status::PtSendRequest request) {
  if (!app.network_requests) return false;
  return app.network_requests->pt.send(std::move(request)).has_value();
}

}  // namespace qorvat::app
