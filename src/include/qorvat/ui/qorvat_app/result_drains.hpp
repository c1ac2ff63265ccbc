#pragma once
// What the tick takes from the worker result channels and the query worker
// until the drain and the pump take them in themselves: each report is taken,
// what can be applied already is applied, the rest is logged at debug level, so
// no channel grows while the program runs.

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {

class QorvatApp;

// One answer of the query worker: it ends the wait for a reply, is logged at
// debug level and goes to on_query_result.
void apply_query_result(QorvatApp& app, network::QueryResult result);

// The query worker's answers, each applied in arrival order (on_query_result);
// whether any came (each counts as a change to draw).
bool take_query_results(QorvatApp& app);

// The clock and fleet reports (the drain takes avatars and the inbox); nothing
// taken here changes what is shown (false).
bool take_worker_results(QorvatApp& app);

}  // namespace qorvat::ui
