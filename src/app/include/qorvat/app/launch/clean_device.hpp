#pragma once
// The clean wipe: the device forgets the identity and everything it kept of
// it (the contacts backup at the service, every file of the program's
// folders, the session, every in-memory trace), shows an empty, focused
// Launch screen and restarts itself, ready to attest afresh or join another
// fleet.

namespace qorvat::app {

struct AppState;

// Runs on the UI thread and never fails towards the caller: each failure is
// logged or ignored. The backup's removal runs on a thread of its own ("clean")
// the wipe does not wait for; the restart is the next tick's re-exec of
// /proc/self/exe (none when that path cannot be read: the program goes on
// blank).
void clean_device(AppState& app);

// Receives and drops every result waiting on the channels of the workers, the
// network thread and the service, so that nothing of an identity that is gone
// is applied later.
void discard_waiting_results(AppState& app);

// Drops the identity's in-memory state: session and its seeds, contacts,
// chains, conversations, groups, settings, the vault handle, the shared
// tables of the network thread (cleared under their locks), the join, the
// roster pull, a running call and the fleet's per-identity values.
void forget_identity_state(AppState& app);

}  // namespace qorvat::app
