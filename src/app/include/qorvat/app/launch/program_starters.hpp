#pragma once
// The program's own starters of the fleet's background work, put in where the
// application left them empty.

namespace qorvat::app {

struct AppState;

// Fills the launch starters whose work the program has and that are still
// empty: the key-bundle declaration (over the service's clients, on a thread of
// its own; nothing without clients), the roster pull's result and the join
// by pairing words (the join worker).
void fill_program_starters(AppState& app);

}  // namespace qorvat::app
