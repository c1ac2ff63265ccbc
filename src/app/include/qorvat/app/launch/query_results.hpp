#pragma once
// The query worker's answers taken in on the UI thread: probe verdicts move the
// Launch screen on, refusals forget the session, errors are shown or (off the
// Launch screen) only logged, and a success installs the identity.

#include <optional>
#include <string>

#include "qorvat/network/handle_query/handle_query.hpp"

namespace qorvat::app {

struct AppState;

// `field`: the handle field's text when the answer is taken; none without the field.
void on_query_result(AppState& app, network::QueryResult result, std::optional<std::string> field);

}  // namespace qorvat::app
