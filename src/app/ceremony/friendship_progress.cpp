/*
 * Passes the app's friendships and conversations to the storage routine; app.friendship_progress
 * is dereferenced, so it must be set.
 */
#include "qorvat/app/ceremony/friendship_progress.hpp"

#include "qorvat/app/app_state.hpp"
#include "qorvat/storage/friendship_progress.hpp"

namespace qorvat::ui {

void friendship_progress_rows(AppState& app) {
  storage::friendship_progress_rows(app.friendships, app.conversations, *app.friendship_progress);
}

}  // namespace qorvat::ui
