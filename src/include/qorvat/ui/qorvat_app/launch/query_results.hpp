#pragma once
// The query worker's answers taken in on the UI thread: probe verdicts move the
// Launch screen on, refusals forget the session, errors are shown or (off the
// Launch screen) only logged, and a success installs the identity.

#include "qorvat/network/handle_query/handle_query.hpp"

namespace qorvat::ui {

class QorvatApp;
struct AppState;

void on_query_result(QorvatApp& app, network::QueryResult result);

}  // namespace qorvat::ui
