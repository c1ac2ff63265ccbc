#pragma once
// Start-up: the drain's seams into the conversation code, filled where a
// test has not put its own.

namespace qorvat::app {

struct AppState;

void fill_conversation_seams(AppState& app);

}  // namespace qorvat::app
