#pragma once
// The end of an add-device attempt, however it ends: pressed away, reset by
// the Fleet page, or dropped with the identity.

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::devices {

// Stops the bind-request poller, forgets the offered requests, clears the
// bound, from-request, busy, typed-words and status states, drops the
// device-add channel (what its workers still send is lost) and tells the
// screens, which forget the words box and the focus.
void end_device_add(AppState& app);

}  // namespace qorvat::app::devices
