#pragma once
// The wire half of posted messages, run by the refold step: each queued chat
// send from the second tick after it was queued, once. It is sent, forwarded
// through the fleet (a friend without our own chain, while we have sibling
// devices), held as an undelivered row until the chain exists, or dropped
// with its removed contact.

namespace qorvat::app {

struct AppState;

// Runs the due chat sends; true when any was due (the refold step then asks
// for a redraw).
bool run_queued_sends(AppState& app);

// Whether the refold step runs on the screen shown: Ready, Conversation or
// Settings; elsewhere the queues wait.
bool refold_screen(const AppState& app);

}  // namespace qorvat::app
