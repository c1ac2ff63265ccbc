#include "qorvat/app/lifecycle/connectivity.hpp"

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool poll_connectivity(AppState& app) {
  if (!app.connectivity_rx) return false;
  const bool before = app.online;
  while (auto flag = app.connectivity_rx->try_recv()) app.online = *flag;
  // The service answers again: the relay pipe need not wait out its back-off.
  if (app.online && !before) app.services->relay_pipe_retry()->raise();
  return app.online != before;
}

}  // namespace qorvat::app
