#pragma once
// The one-line status notice: shown from the next frame, it lasts until the
// screen changes (the tick's screen upkeep drops it then).

#include <string>

namespace qorvat::app {

struct AppState;

// Shows `text` as the notice of the screen current at the next tick, replacing
// any notice before it.
void show_notice(AppState& app, std::string text);

}  // namespace qorvat::app
