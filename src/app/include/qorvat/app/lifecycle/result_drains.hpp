#pragma once
// What the tick takes from the worker result channels and the query worker
// until the drain and the pump take them in themselves: each report is taken,
// what can be applied already is applied, the rest is logged at debug level, so
// no channel grows while the program runs.

#include <functional>
#include <optional>
#include <string>

#include "qorvat/app/app_fwd.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"

namespace qorvat::app {

// The handle field's text as it is when an answer is applied; none without
// the field.
using HandleFieldReader = std::function<std::optional<std::string>()>;

// One answer of the query worker: it ends the wait for a reply, is logged at
// debug level and goes to on_query_result with the field's text.
void apply_query_result(AppState& app, network::QueryResult result, std::optional<std::string> field);

// The query worker's answers, each applied in arrival order with the field
// read just before it; whether any came (each counts as a change to draw).
bool take_query_results(AppState& app, const HandleFieldReader& field);

// The clock and fleet reports (the drain takes avatars and the inbox); nothing
// taken here changes what is shown (false).
bool take_worker_results(AppState& app);

}  // namespace qorvat::app
