#pragma once
// The launch flow's moves on the application state: the Launch screen shown,
// the session ended on this device, a request handed to the query worker.

#include <string>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/app/state/screen.hpp"

namespace qorvat::app {

struct AppState;

// The Launch screen in `status`; a text the previous screen carried is dropped.
void show_launch(AppState& app, LaunchStatus status, std::string text = {});

// Ends the session on this device: the session file goes, the session's keys
// are wiped and dropped. The vault stays; typing the handle brings it back.
void deattest(AppState& app);

// Sends a request to the query worker, which answers it on its result channel:
// until an answer is taken the reply is awaited (the event loop comes back
// every half second). Nothing without the worker.
void send_query_request(AppState& app, network::QueryRequest request);

}  // namespace qorvat::app
