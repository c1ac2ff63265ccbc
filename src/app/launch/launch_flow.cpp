// The launch flow's moves on the application state.

#include "qorvat/app/launch/launch_flow.hpp"

#include <utility>

#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

void show_launch(AppState& app, LaunchStatus status, std::string text) {
  app.screen = Screen::launch(status, std::move(text));
}

void deattest(AppState& app) {
  if (app.session_file.forget) app.session_file.forget();
  // Each part wipes its bytes as it goes.
  app.live_session.reset();
  app.services->set_current_identity(std::nullopt);
}

void send_query_request(AppState& app, network::QueryRequest request) {
  if (!app.lookup.query) return;
  if (app.lookup.query->query_tx().send(std::move(request))) app.handle_reply_awaited = true;
}

}  // namespace qorvat::app
