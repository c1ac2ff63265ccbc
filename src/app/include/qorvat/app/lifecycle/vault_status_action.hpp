#pragma once
// Starting the vault status job from the UI thread and picking up its answer on a tick.

namespace qorvat::app {

struct AppState;

// Starts the "vault-stats" thread on the signed-in identity's vault unless an
// earlier job's answer is still awaited.
// Returns whether a job was started.
bool spawn_vault_status_job(AppState& app);

// Polls the awaited answer without blocking. Once it arrives, or the job ended
// without one, the receiver is dropped; the status is kept unless its flag says
// nothing could be read. With no job awaited, a rebuild the status shows
// under way has its progress taken from the vault handle. Returns whether
// the receiver was dropped or the progress moved on.
bool poll_vault_status(AppState& app);

}  // namespace qorvat::app
