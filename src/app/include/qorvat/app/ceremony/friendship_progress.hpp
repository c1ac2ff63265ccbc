#pragma once
// The friendship progress list the screens show, kept from the state.

namespace qorvat::ui {

struct AppState;

// Rebuilds the friendship progress list from the friendships and conversations.
void friendship_progress_rows(AppState& app);

}  // namespace qorvat::ui
